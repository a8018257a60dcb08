// Reads arbitrary bytes as a .BMP file into a section DIB, as the viewer opens a file; converts the
// picture to every depth offered, into packed DIBs as the conversion commands do and into sections
// as a paste would; and draws each through the view's two paths (a section blitted from a
// CSectionDC, any other DIB through Draw) with its palette, scaled onto a page and one to one
// through a clip box that reaches past the picture. Pictures are at most 256 pixels either way, so
// that each run spends its time on the pixels' formats rather than their number.
#include "dib/convert.h"
#include "dib/packed_dib.h"
#include "dib/section_dc.h"
#include "dib/section_dib.h"
#include "fuzz/input_file.h"
#include "fuzz/promised_size.h"
#include "platform/afx/cdc.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/gdi_object.h"
#include "platform/win32/gdi_device.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr long long kMaxSide = 256;
constexpr int kTargetWidth = 64;
constexpr int kTargetHeight = 48;

// A 32-bpp section selected into a memory context: what a window's paint surface is to the view.
class Target {
public:
    Target() {
        m_pixels.Create(kTargetWidth, kTargetHeight, 32, 0);
        m_dc.Attach(::CreateCompatibleDC(NULL));
        m_nSavedDC = m_dc.SaveDC();
        ::SelectObject(m_dc.m_hDC, m_pixels.GetBitmapHandle());
    }
    ~Target() {
        m_dc.RestoreDC(m_nSavedDC);
        m_dc.DeleteDC();
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    CDC& DC() { return m_dc; }

private:
    CSectionDib m_pixels;
    CDC m_dc;
    int m_nSavedDC = 0;
};

// One paint of the view: the palette in the background, then the section path or Draw.
void Paint(CDib& dib, CPalette* pPalette, CDC& dc, const CRect& rcDest, const CRect& rcSrc) {
    dc.SaveDC();
    if (pPalette != nullptr) {
        dc.SelectPalette(pPalette, TRUE);
        ::RealizePalette(dc.m_hDC);
    }
    if (dib.IsKindOf(RUNTIME_CLASS(CSectionDib))) {
        CSectionDC source;
        source.Open(static_cast<CSectionDib*>(&dib));
        ::StretchBlt(dc.m_hDC, rcDest.left, rcDest.top, rcDest.Width(), rcDest.Height(), source.m_hDC,
                     rcSrc.left, rcSrc.top, rcSrc.Width(), rcSrc.Height(), SRCCOPY);
        source.Close();
    } else {
        dib.Draw(&dc, rcDest, rcSrc, DIB_RGB_COLORS, SRCCOPY);
    }
    dc.RestoreDC(-1);
}

// Printed (the whole picture fitted to the target) and on screen (a clip box, one to one).
void PaintBoth(CDib& dib, CPalette* pPalette, Target& target) {
    Paint(dib, pPalette, target.DC(), CRect(0, 0, kTargetWidth, kTargetHeight), dib.GetRect());
    const CRect clip(5, 3, 5 + kTargetWidth, 3 + kTargetHeight);
    Paint(dib, pPalette, target.DC(), clip, clip);
}

void (*const kConversions[])(CDib*, CDib*) = {ConvertTo1Bpp,  ConvertTo4Bpp,  ConvertTo8Bpp,
                                              ConvertTo16Bpp, ConvertTo24Bpp, ConvertTo32Bpp};
constexpr int kDepths[] = {1, 4, 8, 16, 24, 32};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= sizeof(BITMAPFILEHEADER) &&
        PromisesLargerThan(data + sizeof(BITMAPFILEHEADER), size - sizeof(BITMAPFILEHEADER), kMaxSide))
        return 0;
    const std::string path = WriteInputFile(data, size);
    if (path.empty())
        return 0;
    // Either display, chosen by the input. Setting it starts from the display's static colours,
    // whatever the last run realized, so that a run can be repeated.
    pixmora::SetDisplayKind(size % 2 == 0 ? pixmora::DisplayKind::TrueColor : pixmora::DisplayKind::Palette);

    try {
        CSectionDib dib;
        CString errorText;
        if (dib.Read(path.c_str(), errorText)) {
            Target target;
            CPalette palette;
            CPalette* pPalette = dib.CreatePalette(&palette) ? &palette : nullptr;
            PaintBoth(dib, pPalette, target);
            for (size_t i = 0; i < std::size(kDepths); ++i) {
                if (!CanConvert(&dib, kDepths[i]))
                    continue;
                CPackedDib converted;
                kConversions[i](&dib, &converted);
                PaintBoth(converted, pPalette, target);
                CSectionDib section;
                section.CopyFrom(converted);
                PaintBoth(section, pPalette, target);
            }
        }
    } catch (CMemoryException* e) {
        e->Delete();
    }
    CGdiObject::DeleteTempMap();
    return 0;
}
