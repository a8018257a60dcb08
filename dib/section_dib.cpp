/*
 * Keeps a picture in a GDI DIB section. Create has GDI allocate the pixels, then points the
 * inherited pixel and header pointers at that memory and at a copy of the reported header; Destroy
 * undoes this. The colour-table calls go through a short-lived memory context. The bitmap handle
 * alone marks the object valid, so the pointers count only while it is set.
 */
#include "dib/section_dib.h"

#include "dib/create_header.h"
#include "platform/afx/cdc.h"
#include "platform/afx/exceptions.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CSectionDib, CDib)

namespace {

// A memory device context with the section selected, for one colour-table transfer.
class CSectionTableDC {
public:
    explicit CSectionTableDC(HBITMAP hBitmap) {
        m_dc.Attach(::CreateCompatibleDC(NULL));
        // The saved state holds the context's original bitmap. Restoring it in the destructor
        // deselects the section, which GDI will not delete while it is selected.
        m_dc.SaveDC();
        m_dc.SelectObject(CBitmap::FromHandle(hBitmap));
    }
    ~CSectionTableDC() {
        m_dc.RestoreDC(-1);
        m_dc.DeleteDC();
    }
    CSectionTableDC(const CSectionTableDC&) = delete;
    CSectionTableDC& operator=(const CSectionTableDC&) = delete;
    HDC Handle() const { return m_dc.m_hDC; }

private:
    CDC m_dc;
};

} // namespace

CSectionDib::CSectionDib() : m_hBitmap(NULL), m_header() {
}

CSectionDib::~CSectionDib() {
    // Released here because virtual calls made from the base destructor no longer reach this
    // class.
    if (IsValid())
        Destroy();
}

void CSectionDib::Create(int width, int height, int bitCount, int colorsUsed) {
    const int n = CreateColorCount(bitCount, colorsUsed);
    if (IsValid())
        Destroy();

    // The block is sized for a colour table of n entries and holds n two-byte palette indices in its
    // place; a geometry or count that no DIB can have is refused like a refused section.
    pixmora::DibLayout layout;
    const BITMAPINFOHEADER header = ComposeCreateHeader(width, height, bitCount, n, layout);
    CByteArray block;
    block.SetSize(static_cast<int>(sizeof(BITMAPINFOHEADER)) + layout.colorTableSize);
    std::memcpy(block.GetData(), &header, sizeof header);
    BYTE* indices = block.GetData() + sizeof header;
    // Entry i names palette entry i of hDC, so a new section starts with the default palette's
    // colours. For n = 16 this writes 32 of the 64 table bytes.
    for (int i = 0; i < n; ++i) {
        const WORD index = static_cast<WORD>(i);
        std::memcpy(indices + 2 * static_cast<std::size_t>(i), &index, sizeof index);
    }

    HDC hDC = ::CreateCompatibleDC(NULL);
    void* bits = nullptr;
    m_hBitmap = ::CreateDIBSection(hDC, reinterpret_cast<const BITMAPINFO*>(block.GetData()), DIB_PAL_COLORS,
                                   &bits, NULL, 0);
    ::DeleteDC(hDC);
    // The earlier picture is already gone, so a refusal leaves the object empty.
    if (m_hBitmap == NULL)
        AfxThrowMemoryException();
    m_pBits = static_cast<BYTE*>(bits);

    DIBSECTION ds = {};
    ::GetObject(m_hBitmap, sizeof ds, &ds);
    m_header = ds.dsBmih;
    m_pHeader = &m_header;
    // The section is already owned here; without Destroy a failure would leave a valid-looking
    // object with incomplete rows.
    try {
        FillRows();
    } catch (CMemoryException*) {
        Destroy();
        throw;
    }
}

void CSectionDib::Destroy() {
    if (!IsValid())
        return;
    ::DeleteObject(m_hBitmap);
    m_hBitmap = NULL;
    m_pBits = nullptr;
    m_pHeader = nullptr;
    m_rows.RemoveAll();
}

int CSectionDib::GetColorTable(int first, int count, CRgbQuadArray& colors) const {
    count = ClampColorRange(first, count);
    // An empty range leaves the caller's array as it was.
    if (count <= 0)
        return 0;
    colors.SetSize(count);
    CSectionTableDC dc(m_hBitmap);
    ::GetDIBColorTable(dc.Handle(), static_cast<UINT>(first), static_cast<UINT>(count), colors.GetData());
    return count;
}

int CSectionDib::SetColorTable(int first, int count, const CRgbQuadArray& colors) {
    count = ClampColorRange(first, count);
    // Never read past the caller's entries.
    if (count > colors.GetSize())
        count = colors.GetSize();
    if (count <= 0)
        return 0;
    CSectionTableDC dc(m_hBitmap);
    ::SetDIBColorTable(dc.Handle(), static_cast<UINT>(first), static_cast<UINT>(count), colors.GetData());
    return count;
}
