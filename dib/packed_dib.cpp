/*
 * Keeps a whole DIB in one global memory block and points the base class's header, pixel and row
 * pointers into it. Create allocates and fills a block, while Attach takes over an existing one
 * once its size has been checked. Both leave it locked, because the raw pointers hold only while
 * it stays so. Destroy and Detach both undo this through Release and differ only in whether the
 * block is freed.
 */
#include "dib/packed_dib.h"

#include "dib/create_header.h"
#include "platform/afx/exceptions.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CPackedDib, CDib)

CPackedDib::CPackedDib() : m_hMem(NULL), m_pColors(nullptr) {
}

// Storage must go here: by the time the base destructor runs, this class's Destroy can no longer
// be reached.
CPackedDib::~CPackedDib() {
    if (IsValid())
        Destroy();
}

void CPackedDib::Create(int width, int height, int bitCount, int colorsUsed) {
    const int n = CreateColorCount(bitCount, colorsUsed);
    // The old block goes first, so a raise further down leaves the DIB empty.
    if (IsValid())
        Destroy();

    pixmora::DibLayout layout;
    const BITMAPINFOHEADER header = ComposeCreateHeader(width, height, bitCount, n, layout);
    HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(layout.blockSize));
    if (hMem == NULL)
        AfxThrowMemoryException();
    auto* block = static_cast<BYTE*>(GlobalLock(hMem));
    // From here IsValid is TRUE, which lets Destroy free the block if FillRows raises.
    m_hMem = hMem;
    m_pHeader = reinterpret_cast<BITMAPINFOHEADER*>(block);
    std::memcpy(block, &header, sizeof header);
    m_pColors = reinterpret_cast<RGBQUAD*>(block + header.biSize);

    // A grey ramp from black to white; a single entry is black.
    for (int i = 0; i < n; ++i) {
        // Rounded down: 4 entries give 0, 85, 170, 255. The test on n avoids dividing by zero for
        // a single entry.
        const BYTE v =
            n > 1 ? static_cast<BYTE>(static_cast<DWORD>(i) * 255u / static_cast<DWORD>(n - 1)) : 0;
        m_pColors[i] = RGBQUAD{v, v, v, 0};
    }

    m_pBits = block + header.biSize + layout.colorTableSize;
    try {
        FillRows();
    } catch (CMemoryException*) {
        Destroy();
        throw;
    }
}

// Does nothing on an empty DIB, so repeated calls are harmless. The rows are dropped too, as they
// point into the block.
void CPackedDib::Release(BOOL bFree) {
    if (!IsValid())
        return;
    GlobalUnlock(m_hMem);
    if (bFree)
        GlobalFree(m_hMem);
    m_hMem = NULL;
    m_pColors = nullptr;
    m_pBits = nullptr;
    m_pHeader = nullptr;
    m_rows.RemoveAll();
}

void CPackedDib::Destroy() {
    Release(TRUE);
}

void CPackedDib::Detach() {
    Release(FALSE);
}

void CPackedDib::Attach(HGLOBAL hMem) {
    if (IsValid())
        Destroy();

    const SIZE_T size = GlobalSize(hMem);
    auto* block = static_cast<BYTE*>(GlobalLock(hMem));
    if (block == nullptr)
        return;
    // The header and every part it describes must lie inside the block.
    BITMAPINFOHEADER header;
    pixmora::DibLayout layout;
    BOOL fits = size >= sizeof header;
    if (fits) {
        std::memcpy(&header, block, sizeof header);
        // A header longer than 40 bytes is accepted, and its biSize shifts the table and pixels.
        // GlobalSize may exceed what was requested, so a larger block passes.
        fits = header.biSize >= sizeof header &&
               pixmora::CalcDibLayout(header.biWidth, header.biHeight, header.biBitCount,
                                      pixmora::DibTableEntries(header), header.biSize, layout) &&
               static_cast<SIZE_T>(layout.blockSize) <= size;
    }
    if (!fits) {
        GlobalUnlock(hMem);
        return;
    }

    m_hMem = hMem;
    m_pHeader = reinterpret_cast<BITMAPINFOHEADER*>(block);
    m_pColors = reinterpret_cast<RGBQUAD*>(block + header.biSize);
    m_pBits = block + header.biSize + layout.colorTableSize;
    try {
        FillRows();
    } catch (CMemoryException*) {
        // The block was never ours to free.
        Detach();
        throw;
    }
}

// Entry `first` lands at index 0 of colors, which is left untouched when 0 is returned.
int CPackedDib::GetColorTable(int first, int count, CRgbQuadArray& colors) const {
    count = ClampColorRange(first, count);
    if (count <= 0)
        return 0;
    colors.SetSize(count);
    std::memcpy(colors.GetData(), m_pColors + first, static_cast<size_t>(count) * sizeof(RGBQUAD));
    return count;
}

int CPackedDib::SetColorTable(int first, int count, const CRgbQuadArray& colors) {
    count = ClampColorRange(first, count);
    // A short array limits the write: 16 colours offered for 256 entries set 16 and return 16.
    if (count > colors.GetSize())
        count = colors.GetSize();
    if (count <= 0)
        return 0;
    std::memcpy(m_pColors + first, colors.GetData(), static_cast<size_t>(count) * sizeof(RGBQUAD));
    return count;
}
