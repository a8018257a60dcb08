// Palette building and drawing: what turns any DIB into something a device context can show.
#include "dib/dib.h"

#include "platform/afx/cdc.h"
#include "platform/afx/gdi_object.h"

#include <algorithm>
#include <climits>
#include <cstring>

void CDib::BuildBitmapInfo(int nColorUse, CByteArray& info) const {
    const int n = GetNumColors();
    constexpr int kHeader = sizeof(BITMAPINFOHEADER);
    if (nColorUse == static_cast<int>(DIB_RGB_COLORS)) {
        CRgbQuadArray colors;
        GetColorTable(0, n, colors);
        info.SetSize(kHeader + 4 * colors.GetSize());
        std::memcpy(info.GetData(), m_pHeader, kHeader);
        if (colors.GetSize() > 0)
            std::memcpy(info.GetData() + kHeader, colors.GetData(),
                        4 * static_cast<std::size_t>(colors.GetSize()));
    } else if (nColorUse == static_cast<int>(DIB_PAL_COLORS)) {
        info.SetSize(kHeader + 2 * n);
        std::memcpy(info.GetData(), m_pHeader, kHeader);
        for (int i = 0; i < n; ++i) {
            const WORD index = static_cast<WORD>(i);
            std::memcpy(info.GetData() + kHeader + 2 * static_cast<std::size_t>(i), &index, sizeof index);
        }
    }
    // The colours follow the 40 bytes copied here, also for a block taken over with a longer header.
    if (!info.IsEmpty())
        reinterpret_cast<BITMAPINFOHEADER*>(info.GetData())->biSize = kHeader;
}

BOOL CDib::CreatePalette(CPalette* pPalette) {
    if (pPalette->GetSafeHandle() != nullptr)
        pPalette->DeleteObject();
    const int n = GetNumColors();
    if (n == 0)
        return FALSE;

    // A logical palette states its size in 16 bits; colours past that have no entry.
    const int count = std::min(n, 0xFFFF);
    CByteArray block;
    block.SetSize(4 + 4 * count);
    CRgbQuadArray colors;
    GetColorTable(0, count, colors);
    const WORD version = 0x300;
    const WORD entries = static_cast<WORD>(count);
    std::memcpy(block.GetData(), &version, sizeof version);
    std::memcpy(block.GetData() + 2, &entries, sizeof entries);
    // Entries that the storage did not deliver stay black.
    for (int i = 0; i < count && i < colors.GetSize(); ++i) {
        const RGBQUAD& c = colors[i];
        const PALETTEENTRY e = {c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
        std::memcpy(block.GetData() + 4 + 4 * static_cast<std::size_t>(i), &e, sizeof e);
    }
    pPalette->Attach(::CreatePalette(reinterpret_cast<const LOGPALETTE*>(block.GetData())));
    return TRUE;
}

void CDib::Draw(CDC* pDC, CRect rcDest, CRect rcSrc, int nColorUse, DWORD dwRop) {
    rcDest.NormalizeRect();
    rcSrc.NormalizeRect();
    CByteArray info;
    BuildBitmapInfo(nColorUse, info);
    // Extents and the bottom-up source origin in 64 bits: rectangles that reach beyond the int range
    // draw nothing rather than wrap.
    const LONGLONG extents[] = {LONGLONG{rcDest.right} - rcDest.left, LONGLONG{rcDest.bottom} - rcDest.top,
                                LONGLONG{rcSrc.right} - rcSrc.left, LONGLONG{rcSrc.bottom} - rcSrc.top,
                                LONGLONG{GetHeight()} - rcSrc.bottom};
    for (LONGLONG extent : extents) {
        if (extent > INT_MAX || extent < INT_MIN)
            return;
    }
    pDC->SetStretchBltMode(COLORONCOLOR);
    ::StretchDIBits(pDC->m_hDC, rcDest.left, rcDest.top, static_cast<int>(extents[0]),
                    static_cast<int>(extents[1]), rcSrc.left, static_cast<int>(extents[4]),
                    static_cast<int>(extents[2]), static_cast<int>(extents[3]), m_pBits,
                    info.IsEmpty() ? nullptr : reinterpret_cast<const BITMAPINFO*>(info.GetData()),
                    static_cast<UINT>(nColorUse), dwRop);
}
