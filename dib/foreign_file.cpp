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

CForeignFile::~CForeignFile() {
    Release();
}

void CForeignFile::Release() {
    if (m_hBytes != NULL)
        GlobalFree(m_hBytes);
    m_hBytes = NULL;
    m_size = 0;
}

BOOL CForeignFile::Open(LPCTSTR lpszFileName) {
    Release();
    try {
        CFile file(lpszFileName, CFile::modeRead | CFile::shareDenyWrite);
        // A pipe or a device states no length: there is nothing left to read again.
        const ULONGLONG length = std::min(file.GetLength(), kMaxFileBytes);
        if (length == 0)
            return FALSE;
        m_hBytes = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(length));
        if (m_hBytes == NULL)
            AfxThrowMemoryException();
        auto* bytes = static_cast<BYTE*>(GlobalLock(m_hBytes));
        m_size = file.Read(bytes, static_cast<UINT>(length));
        const BOOL decodable = bmpdecode::Inspect(bytes, m_size).status == bmpdecode::Status::kDecoded;
        GlobalUnlock(m_hBytes);
        if (!decodable)
            Release();
        return decodable;
    } catch (CFileException* e) {
        e->Delete();
        Release();
        return FALSE;
    }
}

BOOL CForeignFile::Decode(CPackedDib& dib, CString& errorText) {
    if (dib.IsValid())
        dib.Destroy();
    if (m_hBytes == NULL)
        return FALSE;
    HGLOBAL hMem = NULL;
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(m_hBytes));
    const bmpdecode::Result result = bmpdecode::Decode(bytes, m_size, [&hMem](size_t size) -> uint8_t* {
        hMem = GlobalAlloc(GHND, static_cast<SIZE_T>(size));
        return hMem != NULL ? static_cast<uint8_t*>(GlobalLock(hMem)) : nullptr;
    });
    GlobalUnlock(m_hBytes);
    Release();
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
