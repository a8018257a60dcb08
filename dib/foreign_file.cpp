#include "dib/foreign_file.h"

#include "decoder/bmp_decoder.h"
#include "dib/packed_dib.h"
#include "platform/afx/cfile.h"
#include "platform/afx/exceptions.h"
#include "platform/win32/global_memory.h"

#include <algorithm>

namespace {

// What one read can take. The decoder needs no more of any file it accepts: the largest picture
// it makes is 2 GB, from at most twice as many bytes of 64-bit pixels, and a longer file is read as
// if it ended there.
constexpr ULONGLONG kMaxFileBytes = 0xFFFFFFFF;

} // namespace

BOOL CForeignFile::Open(LPCTSTR lpszFileName) {
    m_bytes.reset();
    m_size = 0;
    try {
        CFile file(lpszFileName, CFile::modeRead | CFile::shareDenyWrite);
        // A pipe or a device states no length: there is nothing left to read again.
        const ULONGLONG length = std::min(file.GetLength(), kMaxFileBytes);
        if (length == 0)
            return FALSE;
        auto bytes = std::make_unique_for_overwrite<BYTE[]>(static_cast<size_t>(length));
        const UINT read = file.Read(bytes.get(), static_cast<UINT>(length));
        if (bmpdecode::Inspect(bytes.get(), read).status != bmpdecode::Status::kDecoded)
            return FALSE;
        m_bytes = std::move(bytes);
        m_size = read;
        return TRUE;
    } catch (CFileException* e) {
        e->Delete();
        return FALSE;
    }
}

BOOL CForeignFile::Decode(CPackedDib& dib, CString& errorText) {
    if (dib.IsValid())
        dib.Destroy();
    if (m_bytes == nullptr)
        return FALSE;
    HGLOBAL hMem = NULL;
    const bmpdecode::Result result = bmpdecode::Decode(m_bytes.get(), m_size, [&hMem](size_t size) -> uint8_t* {
        hMem = GlobalAlloc(GHND, static_cast<SIZE_T>(size));
        return hMem != NULL ? static_cast<uint8_t*>(GlobalLock(hMem)) : nullptr;
    });
    m_bytes.reset();
    m_size = 0;
    if (hMem != NULL)
        GlobalUnlock(hMem);
    if (result.status == bmpdecode::Status::kOutOfMemory) {
        if (hMem != NULL)
            GlobalFree(hMem);
        AfxThrowMemoryException();
    }
    if (result.status == bmpdecode::Status::kDecoded)
        dib.Attach(hMem);
    if (!dib.IsValid()) {
        if (hMem != NULL)
            GlobalFree(hMem);
        return FALSE;
    }
    if (!result.message.empty())
        errorText = kTruncatedBitmapWarning;
    return TRUE;
}
