// CDibInfoDialog: the "Info about bitmap" box. It copies the path and four numbers of a DIB when it
// is made and shows them in read-only boxes; nothing flows back.
#pragma once

#include "platform/afx/dialog.h"

class CDib;

class CDibInfoDialog : public CDialog {
public:
    // pDib is never NULL; a DIB without a picture shows an empty name and zeros.
    CDibInfoDialog(CDib* pDib, LPCTSTR lpszPathName, CWnd* pParentWnd);
    ~CDibInfoDialog() override;

    int m_nBitsPerPixel;
    int m_nColorTableSize;
    CString m_strFileName;
    int m_nHeight;
    int m_nWidth;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
