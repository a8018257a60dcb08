// CPixmoraDoc: one open bitmap file. It owns the DIB (a CSectionDib once read, a CPackedDib after a
// conversion) and the palette made from the file's colour table, and carries the commands that act
// on the bitmap: Info, the depth conversions, Copy and Paste.
//
// A file that the reader refuses but the foreign-bitmap decoder takes (another program's variant of
// the format) is offered as a converted copy: after the reader's text the user is asked, and Yes
// opens the decoded picture as a CPackedDib bound to no file, titled "NAME (converted)", so that
// saving it always asks for a name and the original is replaced only by the user's explicit choice.
// The recent-file list records the original. Printing from the command line takes the copy without
// asking, as nothing is written.
#pragma once

#include "platform/afx/document.h"

class CCmdUI;
class CDib;
class CPalette;

// The hints the document passes to its views through UpdateAllViews.
constexpr LPARAM kHintRepaint = 0; // repaint only: the picture's size is unchanged
constexpr LPARAM kHintNewDib = 1;  // the DIB was replaced and its size may have changed

class CPixmoraDoc : public CDocument {
    DECLARE_DYNCREATE(CPixmoraDoc)
public:
    CPixmoraDoc();
    ~CPixmoraDoc() override;

    // Neither passes ownership; fetch them anew for every use, a conversion or closing deletes them.
    CDib* GetDib() { return m_pDib; }
    CPalette* GetPalette() { return m_pPalette; }

    void Serialize(CArchive& ar) override;
    void DeleteContents() override;
    // A document always comes from a file: an empty one is refused.
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    // After a converted copy was opened, the recent-file list takes the original and the document
    // stays bound to no file; any other path (Save As) binds it to that file.
    void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override;

    // The full path of the file that the document is a converted copy of; empty for a document
    // that holds its own file.
    const CString& GetConvertedFrom() const { return m_strConvertedFrom; }

    // Repaints every view of every document of this document's template.
    void InvalidateAllViews();

protected:
    CDib* m_pDib;
    CPalette* m_pPalette;

    afx_msg void OnConvertTo1Bpp();
    afx_msg void OnUpdateConvertTo1Bpp(CCmdUI* pCmdUI);
    afx_msg void OnConvertTo4Bpp();
    afx_msg void OnUpdateConvertTo4Bpp(CCmdUI* pCmdUI);
    afx_msg void OnConvertTo8Bpp();
    afx_msg void OnUpdateConvertTo8Bpp(CCmdUI* pCmdUI);
    afx_msg void OnConvertTo16Bpp();
    afx_msg void OnUpdateConvertTo16Bpp(CCmdUI* pCmdUI);
    afx_msg void OnConvertTo24Bpp();
    afx_msg void OnUpdateConvertTo24Bpp(CCmdUI* pCmdUI);
    afx_msg void OnConvertTo32Bpp();
    afx_msg void OnUpdateConvertTo32Bpp(CCmdUI* pCmdUI);
    afx_msg void OnFileInfo();
    afx_msg void OnUpdateFileInfo(CCmdUI* pCmdUI);
    afx_msg void OnEditCopy();
    afx_msg void OnUpdateEditCopy(CCmdUI* pCmdUI);
    afx_msg void OnEditPaste();
    afx_msg void OnUpdateEditPaste(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    // Reads the file into display storage: FALSE with the reason in errorText, which on TRUE may
    // hold the truncation warning.
    BOOL ReadFile(const CString& path, CString& errorText);
    // The reader refused the file with `refusal`: offers the copy and opens it, as ReadFile does;
    // FALSE when none was opened, the user told why (or not asked, having declined).
    BOOL OpenConvertedCopy(const CString& path, const CString& refusal, CString& errorText);

    CString m_strConvertedFrom;
    // Set from opening a converted copy until the framework names the document.
    BOOL m_bNamingCopy = FALSE;

    // Whether the document holds a picture: no command runs without one.
    BOOL HasPicture() const;
    // The conversion commands' one flow: the routine writes a new packed DIB, which then replaces
    // the document's.
    void ConvertWith(void (*convert)(CDib* pSrc, CDib* pDst));
    void UpdateConvert(CCmdUI* pCmdUI, int nBitCount);
};
