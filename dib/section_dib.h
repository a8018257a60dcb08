// CSectionDib: a DIB kept in a GDI DIB section, whose pixel memory the program addresses directly
// and which a memory device context can select and blit. The header is a copy of what the system
// reports for the section; the colour table lives in the section.
#pragma once

#include "dib/dib.h"
#include "platform/win32/gdi.h"

class CSectionDib : public CDib {
    DECLARE_DYNAMIC(CSectionDib)
public:
    CSectionDib();
    ~CSectionDib() override;

    void Create(int width, int height, int bitCount, int colorsUsed) override;
    void Destroy() override;
    BOOL IsValid() const override { return m_hBitmap != NULL ? TRUE : FALSE; }
    int GetColorTable(int first, int count, CRgbQuadArray& colors) const override;
    int SetColorTable(int first, int count, const CRgbQuadArray& colors) override;

    HBITMAP GetBitmapHandle() const { return m_hBitmap; }

    HBITMAP m_hBitmap;
    BITMAPINFOHEADER m_header;
};
