// CDib: a device-independent bitmap. It owns the rules that every bitmap follows (scan-line length,
// colour count, row order) and the .BMP file format; where the header, colour table and pixels live
// is left to the storage classes behind five virtual operations.
#pragma once

#include "platform/afx/carray.h"
#include "platform/afx/cstring.h"
#include "platform/afx/geometry.h"
#include "platform/afx/object.h"
#include "platform/win32/types.h"

class CDC;
class CPalette;

using CRgbQuadArray = CArray<RGBQUAD, const RGBQUAD&>;
using CRowArray = CArray<BYTE*, BYTE*>;

// Bytes in a scan line of `width` pixels at `bitCount` bits: the bits rounded up to 32-bit words.
int CalcBytesPerLine(int width, int bitCount);
class CDib : public CObject {
    DECLARE_DYNAMIC(CDib)
public:
    CDib();
    ~CDib() override;

    // Storage operations. Create raises CMemoryException when the storage cannot be had, and also
    // for a negative size or one that does not fit in 32 bits; the DIB is then empty.
    virtual void Create(int width, int height, int bitCount, int colorsUsed) = 0;
    virtual void Destroy() = 0;
    virtual BOOL IsValid() const = 0;
    virtual int GetColorTable(int first, int count, CRgbQuadArray& colors) const = 0;
    virtual int SetColorTable(int first, int count, const CRgbQuadArray& colors) = 0;

    // Accessors of a valid DIB.
    int GetWidth() const { return m_pHeader->biWidth; }
    int GetHeight() const { return m_pHeader->biHeight; }
    CSize GetSize() const { return CSize(GetWidth(), GetHeight()); }
    CRect GetRect() const { return CRect(0, 0, GetWidth(), GetHeight()); }
    int GetBitCount() const { return m_pHeader->biBitCount; }
    int GetBytesPerLine() const { return CalcBytesPerLine(GetWidth(), GetBitCount()); }
    int GetNumColors() const;

    // Create with the source's geometry and colour count, in this DIB's own storage class.
    void CreateLike(const CDib& source);
    // Makes this DIB a copy of the source. An empty source, or the DIB itself, is refused and
    // changes nothing.
    void CopyFrom(const CDib& source);

    // A logical palette from the colour table into pPalette, which loses any palette it held; FALSE
    // for a DIB without colours.
    BOOL CreatePalette(CPalette* pPalette);
    // The header and the colour information that StretchDIBits takes, for DIB_RGB_COLORS or
    // DIB_PAL_COLORS; any other mode leaves info as it was.
    void BuildBitmapInfo(int nColorUse, CByteArray& info) const;
    // Copies rcSrc (y downward from the top line) into rcDest, stretched; both rectangles are
    // normalised first, so reversed edges do not mirror.
    void Draw(CDC* pDC, CRect rcDest, CRect rcSrc, int nColorUse, DWORD dwRop);

    // The clipboard, as CF_DIB. Both tell the user what failed before they return FALSE; a failed
    // allocation raises CMemoryException with the clipboard closed. A failed paste leaves this DIB
    // as it was, except when re-creating it raised: it is then empty.
    BOOL CopyToClipboard() const;
    BOOL PasteFromClipboard();

    // .BMP files. FALSE with the reason in errorText; Read may also succeed with a warning there.
    BOOL Read(LPCTSTR fileName, CString& errorText);
    BOOL Save(LPCTSTR fileName, CString& errorText) const;
    // Whether Read takes a plain file of this header for the size it states (its geometry, and its
    // colour table and pixels together): FALSE with Read's own text in errorText.
    static BOOL CheckReadSize(const BITMAPINFOHEADER& header, CString& errorText);

    // Pixel x of storage row y, read in the DIB's own format; neither checks its arguments. The
    // colour-table index of a 1, 4 or 8 bpp pixel, else 0.
    BYTE GetPixelIndex(int x, int y) const;
    // The colour of a 16, 24 or 32 bpp pixel (5-bit channels expanded to 8 bits, the fourth byte of
    // a 32-bpp pixel as stored, else 0), else four zero bytes.
    RGBQUAD GetPixelColor(int x, int y) const;

    BITMAPINFOHEADER* m_pHeader;
    BYTE* m_pBits;
    CRowArray m_rows; // row 0 is the bottom line of the picture

protected:
    // Points the row table at the scan lines that start at m_pBits.
    void FillRows();
    // The count of entries from `first` that lie in the colour table; 0 or less when none do.
    int ClampColorRange(int first, int count) const;
};
