/*
 * Pairs a memory device context with a palette whose entries name system palette slots directly.
 * Open saves the context's state before it selects anything, and Close goes back to that state
 * before deleting the palette and the context. The section is only borrowed, so its DIB must stay
 * valid until Close.
 */
#include "dib/section_dc.h"

#include <array>
#include <cstring>

IMPLEMENT_DYNCREATE(CSectionDC, CDC)

namespace {

constexpr int kExplicitEntries = 256;

// A logical palette whose entry i stands for system palette index i.
struct ExplicitPalette {
    // LOGPALETTE declares a single entry, so aligned raw bytes make room for all 256: 4 + 4 * 256
    // = 1028 bytes.
    alignas(LOGPALETTE) std::array<BYTE, offsetof(LOGPALETTE, palPalEntry) + 4 * kExplicitEntries> bytes;

    ExplicitPalette() {
        const WORD version = 0x300;
        const WORD count = kExplicitEntries;
        std::memcpy(bytes.data(), &version, sizeof version);
        std::memcpy(bytes.data() + sizeof version, &count, sizeof count);
        for (int i = 0; i < kExplicitEntries; ++i) {
            // PC_EXPLICIT makes GDI read the entry's low word as a palette index, low byte in the
            // first field.
            const PALETTEENTRY e = {static_cast<BYTE>(i & 0xFF), static_cast<BYTE>(i >> 8), 0, PC_EXPLICIT};
            std::memcpy(bytes.data() + offsetof(LOGPALETTE, palPalEntry) + 4 * i, &e, sizeof e);
        }
    }
    const LOGPALETTE* Get() const { return reinterpret_cast<const LOGPALETTE*>(bytes.data()); }
};

} // namespace

CSectionDC::CSectionDC() : m_bOpen(FALSE), m_nSavedDC(0) {
}

CSectionDC::~CSectionDC() {
    if (m_bOpen)
        Close();
}

void CSectionDC::Open(CSectionDib* pDib) {
    if (m_bOpen)
        Close();
    const ExplicitPalette explicitPalette;
    m_palette.Attach(::CreatePalette(explicitPalette.Get()));
    Attach(::CreateCompatibleDC(NULL));
    m_nSavedDC = SaveDC();
    SelectObject(CBitmap::FromHandle(pDib->GetBitmapHandle()));
    SelectPalette(&m_palette, TRUE);
    ::RealizePalette(m_hDC);
    m_bOpen = TRUE;
}

void CSectionDC::Close() {
    if (!m_bOpen)
        return;
    // The palette and the section are deselected before the palette goes; the section is the DIB's.
    RestoreDC(m_nSavedDC);
    m_palette.DeleteObject();
    DeleteDC();
    m_bOpen = FALSE;
}
