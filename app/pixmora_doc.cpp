#include "app/pixmora_doc.h"

#include "app/dib_info_dialog.h"
#include "dib/convert.h"
#include "dib/dib_clipboard.h"
#include "dib/foreign_file.h"
#include "dib/packed_dib.h"
#include "dib/section_dib.h"
#include "platform/afx/cmd_ui.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/gdi_object.h"
#include "platform/afx/message_box.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/wait_cursor.h"
#include "platform/afx/win_app.h"
#include "platform/win32/dib_layout.h"
#include "res/resource.h"

#include <optional>

IMPLEMENT_DYNCREATE(CPixmoraDoc, CDocument)

namespace {

CString NoPixelsReason(long width, long height) {
    CString reason;
    reason.Format("Can not display a bitmap of %ld x %ld pixels: it has no pixels", width, height);
    return reason;
}

// The display storage, which remembers the geometry it was last asked to hold: it refuses the
// pictures it cannot hold as if memory had run out, and the reader asks it for what the file's
// header describes.
class CDisplayDib final : public CSectionDib {
public:
    void Create(int width, int height, int bitCount, int colorsUsed) override {
        m_asked = Asked{width, height, bitCount};
        CSectionDib::Create(width, height, bitCount, colorsUsed);
    }

    // Why the storage refused the picture the reader asked for: a depth the viewer cannot
    // display, or a picture without pixels; empty when it was neither, or nothing was asked.
    CString WhyNotDisplayable() const {
        CString reason;
        if (!m_asked)
            return reason;
        if (!pixmora::IsDibDepth(m_asked->bitCount)) {
            reason.Format("Can not display a bitmap of %u bits per pixel: only 1, 4, 8, 16, 24 and 32 bits "
                          "per pixel are supported",
                          static_cast<unsigned>(m_asked->bitCount));
        } else if (m_asked->width == 0 || m_asked->height == 0) {
            reason = NoPixelsReason(m_asked->width, m_asked->height);
        }
        return reason;
    }

private:
    struct Asked {
        int width;
        int height;
        int bitCount;
    };
    std::optional<Asked> m_asked;
};

constexpr const char* kCopyOffer =
    "Pixmora can open a converted copy of this file; the file itself stays as it is. Open the copy?";

// Whether the framework is printing the command line's file: a copy is then taken without asking.
bool PrintingFromCommandLine() {
    const CWinApp* pApp = AfxGetApp();
    return pApp != nullptr && pApp->m_pCmdInfo != nullptr;
}

// A new, empty DIB of the same storage class as pDib.
CDib* NewDibLike(const CDib* pDib) {
    if (pDib->IsKindOf(RUNTIME_CLASS(CSectionDib)))
        return new CSectionDib;
    return new CPackedDib;
}

} // namespace

BEGIN_MESSAGE_MAP(CPixmoraDoc, CDocument)
ON_COMMAND(ID_CONVERT_1BPP, OnConvertTo1Bpp)
ON_UPDATE_COMMAND_UI(ID_CONVERT_1BPP, OnUpdateConvertTo1Bpp)
ON_COMMAND(ID_CONVERT_4BPP, OnConvertTo4Bpp)
ON_UPDATE_COMMAND_UI(ID_CONVERT_4BPP, OnUpdateConvertTo4Bpp)
ON_COMMAND(ID_CONVERT_8BPP, OnConvertTo8Bpp)
ON_UPDATE_COMMAND_UI(ID_CONVERT_8BPP, OnUpdateConvertTo8Bpp)
ON_COMMAND(ID_CONVERT_16BPP, OnConvertTo16Bpp)
ON_UPDATE_COMMAND_UI(ID_CONVERT_16BPP, OnUpdateConvertTo16Bpp)
ON_COMMAND(ID_CONVERT_24BPP, OnConvertTo24Bpp)
ON_UPDATE_COMMAND_UI(ID_CONVERT_24BPP, OnUpdateConvertTo24Bpp)
ON_COMMAND(ID_CONVERT_32BPP, OnConvertTo32Bpp)
ON_UPDATE_COMMAND_UI(ID_CONVERT_32BPP, OnUpdateConvertTo32Bpp)
ON_COMMAND(ID_FILE_INFO, OnFileInfo)
ON_UPDATE_COMMAND_UI(ID_FILE_INFO, OnUpdateFileInfo)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
END_MESSAGE_MAP()

CPixmoraDoc::CPixmoraDoc() : m_pDib(nullptr), m_pPalette(nullptr) {
}

// The framework has called DeleteContents before it destroys a document.
CPixmoraDoc::~CPixmoraDoc() = default;

void CPixmoraDoc::Serialize(CArchive&) {
}

void CPixmoraDoc::DeleteContents() {
    CDocument::DeleteContents();
    if (m_pDib != nullptr) {
        delete m_pDib;
        m_pDib = nullptr;
    }
    if (m_pPalette != nullptr) {
        delete m_pPalette;
        m_pPalette = nullptr;
    }
}

BOOL CPixmoraDoc::OnNewDocument() {
    return FALSE;
}

BOOL CPixmoraDoc::OnOpenDocument(LPCTSTR lpszPathName) {
    DeleteContents();
    SetModifiedFlag(FALSE);
    m_strConvertedFrom.Empty();
    m_bNamingCopy = FALSE;
    const CString path(lpszPathName);
    CString errorText;
    if (!ReadFile(path, errorText)) {
        const CString refusal = errorText;
        errorText.Empty();
        if (!OpenConvertedCopy(path, refusal, errorText))
            return FALSE;
    }
    m_pPalette = new CPalette;
    if (!m_pDib->CreatePalette(m_pPalette)) {
        delete m_pPalette;
        m_pPalette = nullptr;
    }
    // The picture was read with a warning: it is cut short.
    if (!errorText.IsEmpty())
        AfxMessageBox(errorText, MB_OK, 0);
    return TRUE;
}

BOOL CPixmoraDoc::ReadFile(const CString& path, CString& errorText) {
    auto* pDib = new CDisplayDib;
    m_pDib = pDib;
    BOOL ok = FALSE;
    try {
        ok = m_pDib->Read(path, errorText);
    } catch (CMemoryException* e) {
        const CString reason = pDib->WhyNotDisplayable();
        delete m_pDib;
        m_pDib = nullptr;
        if (reason.IsEmpty())
            throw;
        e->Delete();
        errorText = reason;
        return FALSE;
    }
    // A picture without columns is one the storage holds, but there is nothing to show, copy or print.
    if (ok && (m_pDib->GetWidth() == 0 || m_pDib->GetHeight() == 0)) {
        errorText = NoPixelsReason(m_pDib->GetWidth(), m_pDib->GetHeight());
        ok = FALSE;
    }
    if (!ok) {
        delete m_pDib;
        m_pDib = nullptr;
    }
    return ok;
}

BOOL CPixmoraDoc::OpenConvertedCopy(const CString& path, const CString& refusal, CString& errorText) {
    CForeignFile file;
    if (!file.Open(path)) {
        AfxMessageBox(refusal, MB_OK, 0);
        return FALSE;
    }
    if (!PrintingFromCommandLine() && AfxMessageBox(refusal + CString("\n\n") + CString(kCopyOffer),
                                                    MB_YESNO | MB_ICONQUESTION, 0) != IDYES)
        return FALSE;
    CWaitCursor wait;
    auto* pDib = new CPackedDib;
    BOOL ok = FALSE;
    try {
        ok = file.Decode(*pDib, errorText);
    } catch (...) {
        delete pDib;
        throw;
    }
    if (!ok) {
        delete pDib;
        AfxMessageBox(refusal, MB_OK, 0);
        return FALSE;
    }
    m_pDib = pDib;
    m_bNamingCopy = TRUE;
    return TRUE;
}

void CPixmoraDoc::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU) {
    CDocument::SetPathName(lpszPathName, bAddToMRU);
    const BOOL bCopy = m_bNamingCopy;
    m_bNamingCopy = FALSE;
    if (!bCopy) {
        m_strConvertedFrom.Empty();
        return;
    }
    m_strConvertedFrom = m_strPathName;
    m_strPathName.Empty();
    // A copy printed from the command line is never shown: its job is named after the file alone.
    if (!PrintingFromCommandLine())
        SetTitle(GetTitle() + CString(" (converted)"));
}

BOOL CPixmoraDoc::OnSaveDocument(LPCTSTR lpszPathName) {
    if (!HasPicture()) {
        AfxMessageBox("There is no picture to save", MB_OK, 0);
        return FALSE;
    }
    const CString path(lpszPathName);
    CString errorText;
    const BOOL ok = m_pDib->Save(path, errorText);
    if (!ok)
        AfxMessageBox(errorText, MB_OK, 0);
    if (ok)
        SetModifiedFlag(FALSE);
    return ok;
}

void CPixmoraDoc::InvalidateAllViews() {
    CDocTemplate* pTemplate = GetDocTemplate();
    POSITION pos = pTemplate->GetFirstDocPosition();
    while (pos != nullptr)
        pTemplate->GetNextDoc(pos)->UpdateAllViews(nullptr, kHintRepaint, nullptr);
}

BOOL CPixmoraDoc::HasPicture() const {
    return m_pDib != nullptr && m_pDib->IsValid();
}

void CPixmoraDoc::ConvertWith(void (*convert)(CDib* pSrc, CDib* pDst)) {
    if (!HasPicture())
        return;
    CWaitCursor wait;
    CPackedDib* pNewDib = new CPackedDib;
    try {
        convert(m_pDib, pNewDib);
    } catch (...) {
        // The document keeps its old DIB; the exception goes on to the command dispatch.
        delete pNewDib;
        throw;
    }
    delete m_pDib;
    m_pDib = pNewDib;
    UpdateAllViews(nullptr, kHintRepaint, nullptr);
}

void CPixmoraDoc::UpdateConvert(CCmdUI* pCmdUI, int nBitCount) {
    pCmdUI->Enable(HasPicture() && CanConvert(m_pDib, nBitCount));
}

void CPixmoraDoc::OnConvertTo1Bpp() {
    ConvertWith(ConvertTo1Bpp);
}
void CPixmoraDoc::OnUpdateConvertTo1Bpp(CCmdUI* pCmdUI) {
    UpdateConvert(pCmdUI, 1);
}
void CPixmoraDoc::OnConvertTo4Bpp() {
    ConvertWith(ConvertTo4Bpp);
}
void CPixmoraDoc::OnUpdateConvertTo4Bpp(CCmdUI* pCmdUI) {
    UpdateConvert(pCmdUI, 4);
}
void CPixmoraDoc::OnConvertTo8Bpp() {
    ConvertWith(ConvertTo8Bpp);
}
void CPixmoraDoc::OnUpdateConvertTo8Bpp(CCmdUI* pCmdUI) {
    UpdateConvert(pCmdUI, 8);
}
void CPixmoraDoc::OnConvertTo16Bpp() {
    ConvertWith(ConvertTo16Bpp);
}
void CPixmoraDoc::OnUpdateConvertTo16Bpp(CCmdUI* pCmdUI) {
    UpdateConvert(pCmdUI, 16);
}
void CPixmoraDoc::OnConvertTo24Bpp() {
    ConvertWith(ConvertTo24Bpp);
}
void CPixmoraDoc::OnUpdateConvertTo24Bpp(CCmdUI* pCmdUI) {
    UpdateConvert(pCmdUI, 24);
}
void CPixmoraDoc::OnConvertTo32Bpp() {
    ConvertWith(ConvertTo32Bpp);
}
void CPixmoraDoc::OnUpdateConvertTo32Bpp(CCmdUI* pCmdUI) {
    UpdateConvert(pCmdUI, 32);
}

void CPixmoraDoc::OnFileInfo() {
    if (!HasPicture())
        return;
    const CString name =
        m_strConvertedFrom.IsEmpty() ? GetPathName() : m_strConvertedFrom + CString(" (converted copy)");
    CDibInfoDialog dlg(m_pDib, name, nullptr);
    dlg.DoModal();
}

void CPixmoraDoc::OnUpdateFileInfo(CCmdUI* pCmdUI) {
    pCmdUI->Enable(HasPicture());
}

void CPixmoraDoc::OnEditCopy() {
    if (HasPicture())
        m_pDib->CopyToClipboard();
}

void CPixmoraDoc::OnUpdateEditCopy(CCmdUI* pCmdUI) {
    pCmdUI->Enable(HasPicture());
}

void CPixmoraDoc::OnEditPaste() {
    if (!HasPicture())
        return;
    // The clipboard's picture is built in a new DIB of the document's storage class and replaces
    // the document's only once complete: a paste that fails, memory included, leaves the picture.
    CDib* pNewDib = NewDibLike(m_pDib);
    BOOL ok = FALSE;
    try {
        ok = pNewDib->PasteFromClipboard();
    } catch (...) {
        delete pNewDib;
        throw;
    }
    if (!ok) {
        delete pNewDib;
        return;
    }
    delete m_pDib;
    m_pDib = pNewDib;
    SetModifiedFlag(TRUE);
    UpdateAllViews(nullptr, kHintNewDib, nullptr);
}

void CPixmoraDoc::OnUpdateEditPaste(CCmdUI* pCmdUI) {
    pCmdUI->Enable(HasPicture() && IsClipboardDibAvailable());
}
