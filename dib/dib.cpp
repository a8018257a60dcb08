#include "dib/dib.h"

#include "decoder/bmp_sizes.h"
#include "platform/win32/dib_layout.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CDib, CObject)

int CalcBytesPerLine(int width, int bitCount) {
    // Computed wider so that sizes that no DIB can have (refused wherever storage is made) wrap
    // instead of overflowing.
    return static_cast<int>(bmpdecode::RowStride(width, bitCount));
}

CDib::CDib() : m_pHeader(nullptr), m_pBits(nullptr) {
}

CDib::~CDib() = default;

int CDib::GetNumColors() const {
    return static_cast<int>(pixmora::DibTableEntries(*m_pHeader));
}

int CDib::ClampColorRange(int first, int count) const {
    const int n = GetNumColors();
    if (first < 0)
        return 0;
    if (static_cast<LONGLONG>(first) + count > n)
        count = n - first;
    return count;
}

void CDib::FillRows() {
    const int height = GetHeight();
    const int bytesPerLine = GetBytesPerLine();
    m_rows.SetSize(height);
    BYTE* row = m_pBits;
    for (int i = 0; i < height; ++i, row += bytesPerLine)
        m_rows[i] = row;
}

void CDib::CreateLike(const CDib& source) {
    Create(source.GetWidth(), source.GetHeight(), source.GetBitCount(), source.GetNumColors());
}

void CDib::CopyFrom(const CDib& source) {
    // Create would release the source's own storage before the copy.
    if (&source == this || !source.IsValid())
        return;
    CreateLike(source);
    std::memcpy(m_pBits, source.m_pBits, m_pHeader->biSizeImage);
    CRgbQuadArray colors;
    const int n = GetNumColors();
    source.GetColorTable(0, n, colors);
    SetColorTable(0, n, colors);
}
