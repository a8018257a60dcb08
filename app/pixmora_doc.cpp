#include "app/pixmora_doc.h"

#include "app/dib_info_dialog.h"
#include "dib/convert.h"
#include "dib/dib_clipboard.h"
#include "dib/packed_dib.h"
#include "dib/section_dib.h"
#include "platform/afx/cmd_ui.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/gdi_object.h"
#include "platform/afx/message_box.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/wait_cursor.h"
#include "res/resource.h"

IMPLEMENT_DYNCREATE(CPixmoraDoc, CDocument)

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
    const CString path(lpszPathName);
    CString errorText;
    m_pDib = new CSectionDib;
    if (!m_pDib->Read(path, errorText)) {
        delete m_pDib;
        m_pDib = nullptr;
        AfxMessageBox(errorText, MB_OK, 0);
        return FALSE;
    }
    m_pPalette = new CPalette;
    if (!m_pDib->CreatePalette(m_pPalette)) {
        delete m_pPalette;
        m_pPalette = nullptr;
    }
    // Read succeeded with a warning: the picture is cut short.
    if (!errorText.IsEmpty())
        AfxMessageBox(errorText, MB_OK, 0);
    return TRUE;
}

BOOL CPixmoraDoc::OnSaveDocument(LPCTSTR lpszPathName) {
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

void CPixmoraDoc::ConvertWith(void (*convert)(CDib* pSrc, CDib* pDst)) {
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
    if (m_pDib == nullptr)
        pCmdUI->Enable(FALSE);
    else
        pCmdUI->Enable(CanConvert(m_pDib, nBitCount));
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
    CDibInfoDialog dlg(m_pDib, GetPathName(), nullptr);
    dlg.DoModal();
}

void CPixmoraDoc::OnUpdateFileInfo(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pDib != nullptr);
}

void CPixmoraDoc::OnEditCopy() {
    m_pDib->CopyToClipboard();
}

void CPixmoraDoc::OnUpdateEditCopy(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pDib != nullptr);
}

void CPixmoraDoc::OnEditPaste() {
    if (m_pDib->PasteFromClipboard()) {
        SetModifiedFlag(TRUE);
        UpdateAllViews(nullptr, kHintNewDib, nullptr);
    }
}

void CPixmoraDoc::OnUpdateEditPaste(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pDib != nullptr && IsClipboardDibAvailable());
}
