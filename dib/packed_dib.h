// CPackedDib: a DIB kept in one movable global memory block laid out as a packed DIB (header,
// colour table, pixels, back to back), which is also the clipboard's format.
#pragma once

#include "dib/dib.h"
#include "platform/win32/global_memory.h"

class CPackedDib : public CDib {
    DECLARE_DYNAMIC(CPackedDib)
public:
    CPackedDib();
    ~CPackedDib() override;

    void Create(int width, int height, int bitCount, int colorsUsed) override;
    void Destroy() override;
    BOOL IsValid() const override { return m_hMem != NULL ? TRUE : FALSE; }
    int GetColorTable(int first, int count, CRgbQuadArray& colors) const override;
    int SetColorTable(int first, int count, const CRgbQuadArray& colors) override;

    HGLOBAL GetHandle() const { return m_hMem; }
    // Takes over a packed-DIB block. A block that cannot be locked, or whose header, colour table
    // or pixels would reach past its end, is refused: the DIB stays empty (IsValid is FALSE) and
    // the block stays the caller's.
    void Attach(HGLOBAL hMem);
    // Gives the block up, unlocked and not freed.
    void Detach();

    HGLOBAL m_hMem;
    RGBQUAD* m_pColors;

private:
    void Release(BOOL bFree);
};
