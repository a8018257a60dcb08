// Copy and Paste of a DIB through the clipboard, opened for the main window and closed on every
// path, exceptions included. The clipboard's block is only ever lent: it is detached, never freed
// or left locked. A block the bitmap model does not hold (one reaching past its size, top-down,
// compressed, of another depth) is refused with a message that names the fault, reading no more
// than its header, and the DIB keeps what it had; another program's bitmap that could not be taken
// says why. The library links no window system: the main window is the framework's, which the
// core tests give a plain window of their own.
#include "dib/dib_clipboard.h"

#include "dib/dib.h"
#include "dib/packed_dib.h"
#include "platform/afx/message_box.h"
#include "platform/afx/win_app.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/dib_layout.h"

namespace {

// Closes the clipboard when the operation ends, also when an allocation raises.
class OpenedClipboard {
public:
    OpenedClipboard() = default;
    ~OpenedClipboard() { Close(); }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;

    BOOL Open() {
        CWnd* pMainWnd = AfxGetMainWnd();
        m_bOpen = OpenClipboard(pMainWnd != nullptr ? pMainWnd->m_hWnd : NULL);
        return m_bOpen;
    }
    void Close() {
        if (m_bOpen)
            CloseClipboard();
        m_bOpen = FALSE;
    }

private:
    BOOL m_bOpen = FALSE;
};

// Wraps the clipboard's block without owning it: the block is given up, never freed, also when
// taking it raises.
class BorrowedDib {
public:
    explicit BorrowedDib(HGLOBAL hMem) { m_dib.Attach(hMem); }
    ~BorrowedDib() { m_dib.Detach(); }
    BorrowedDib(const BorrowedDib&) = delete;
    BorrowedDib& operator=(const BorrowedDib&) = delete;

    const CPackedDib& Dib() const { return m_dib; }

private:
    CPackedDib m_dib;
};

// Other programs may offer blocks that the bitmap model does not hold: the reason, or empty when
// the block can be pasted.
CString WhyNotPastable(const CPackedDib& dib) {
    CString reason;
    if (!dib.IsValid()) {
        reason = "Error: the bitmap in the clipboard is damaged, stored top-down or shorter than its "
                 "header says, and can not be pasted";
    } else if (dib.GetWidth() == 0 || dib.GetHeight() == 0) {
        // Nothing to show, and a page could not be fitted to it.
        reason = "Error: the bitmap in the clipboard has no pixels and can not be pasted";
    } else if (dib.m_pHeader->biCompression != BI_RGB) {
        reason.Format("Error: the bitmap in the clipboard is compressed (compression %u); only "
                      "uncompressed bitmaps can be pasted",
                      static_cast<unsigned>(dib.m_pHeader->biCompression));
    } else if (!pixmora::IsDibDepth(dib.GetBitCount())) {
        reason.Format("Error: the bitmap in the clipboard has %d bits per pixel; only 1, 4, 8, 16, 24 "
                      "and 32 can be pasted",
                      dib.GetBitCount());
    }
    return reason;
}

} // namespace

BOOL IsClipboardDibAvailable() {
    return IsClipboardFormatAvailable(CF_DIB);
}

BOOL CDib::CopyToClipboard() const {
    OpenedClipboard clipboard;
    if (!clipboard.Open()) {
        AfxMessageBox("Error: can not open clipboard", MB_OK, 0);
        return FALSE;
    }
    if (!EmptyClipboard()) {
        AfxMessageBox("Error: can not empty clipboard", MB_OK, 0);
        return FALSE;
    }
    CPackedDib copy;
    copy.CopyFrom(*this);
    HGLOBAL hMem = copy.GetHandle();
    copy.Detach();
    if (SetClipboardData(CF_DIB, hMem) == NULL) {
        clipboard.Close();
        GlobalFree(hMem);
        return FALSE;
    }
    return TRUE;
}

BOOL CDib::PasteFromClipboard() {
    if (!IsClipboardFormatAvailable(CF_DIB)) {
        AfxMessageBox("Error: no bitmap is stored in the clipboard", MB_OK, 0);
        return FALSE;
    }
    OpenedClipboard clipboard;
    if (!clipboard.Open()) {
        AfxMessageBox("Error: can not open clipboard", MB_OK, 0);
        return FALSE;
    }
    auto hMem = static_cast<HGLOBAL>(GetClipboardData(CF_DIB));
    if (hMem == NULL) {
        // Another program's bitmap that could not be taken says why.
        CString refusal = pixmora::GetClipboardRefusal();
        clipboard.Close();
        if (!refusal.IsEmpty())
            refusal = "Error: the bitmap in the clipboard can not be pasted.\n" + refusal;
        AfxMessageBox(refusal.IsEmpty() ? CString("Error: can not access clipboard contents") : refusal,
                      MB_OK, 0);
        return FALSE;
    }
    CString reason;
    {
        BorrowedDib source(hMem);
        reason = WhyNotPastable(source.Dib());
        if (reason.IsEmpty())
            CopyFrom(source.Dib());
    }
    clipboard.Close();
    if (!reason.IsEmpty()) {
        AfxMessageBox(reason, MB_OK, 0);
        return FALSE;
    }
    return TRUE;
}
