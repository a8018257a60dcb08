#include "dib/foreign_file.h"

#include "decoder/bmp_decoder.h"
#include "dib/dib.h"
#include "dib/dib_file.h"
#include "dib/packed_dib.h"
#include "platform/afx/exceptions.h"
#include "platform/win32/global_memory.h"

#include <cstring>

namespace {

// The decoder needs no more of any file it accepts: the largest picture it makes is 2 GB, from at
// most twice as many bytes of 64-bit pixels, and a longer file is read as if it ended there.
constexpr size_t kMaxFileBytes = size_t{1} << 32;

} // namespace

BOOL CForeignFile::Open(LPCTSTR lpszFileName) {
    if (!m_view.Map(lpszFileName, kMaxFileBytes))
        return FALSE;
    const bmpdecode::Result inspected = bmpdecode::Inspect(m_view.Data(), m_view.Size());
    if (inspected.status == bmpdecode::Status::kDecoded && !m_view.Changed()) {
        // A copy the bitmap model would refuse for its size is not offered: it would be decoded in
        // full only to be refused.
        BITMAPINFOHEADER header;
        std::memcpy(&header, inspected.infoHeader, sizeof header);
        CString sizeRefusal;
        if (CDib::CheckReadSize(header, sizeRefusal))
            return TRUE;
    }
    m_view.Unmap();
    return FALSE;
}

BOOL CForeignFile::Decode(CPackedDib& dib, CString& errorText) {
    if (dib.IsValid())
        dib.Destroy();
    if (m_view.Data() == nullptr)
        return FALSE;
    HGLOBAL hMem = NULL;
    const bmpdecode::Result result =
        bmpdecode::Decode(m_view.Data(), m_view.Size(), [&hMem](size_t size) -> uint8_t* {
            hMem = GlobalAlloc(GHND, static_cast<SIZE_T>(size));
            return hMem != NULL ? static_cast<uint8_t*>(GlobalLock(hMem)) : nullptr;
        });
    const BOOL changed = m_view.Changed();
    m_view.Unmap();
    if (hMem != NULL)
        GlobalUnlock(hMem);
    if (result.status == bmpdecode::Status::kOutOfMemory) {
        if (hMem != NULL)
            GlobalFree(hMem);
        AfxThrowMemoryException();
    }
    if (result.status == bmpdecode::Status::kDecoded && !changed)
        dib.Attach(hMem);
    if (!dib.IsValid()) {
        if (hMem != NULL)
            GlobalFree(hMem);
        return FALSE;
    }
    if (!result.message.empty())
        errorText = kDibTruncatedText;
    return TRUE;
}
