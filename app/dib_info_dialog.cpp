/*
 * Takes a snapshot of a DIB in the constructor, which DoDataExchange later passes to the controls,
 * so the box does not touch the DIB again once made.
 */
#include "app/dib_info_dialog.h"

#include "dib/dib.h"
#include "res/resource.h"

BEGIN_MESSAGE_MAP(CDibInfoDialog, CDialog)
END_MESSAGE_MAP()

CDibInfoDialog::CDibInfoDialog(CDib* pDib, LPCTSTR lpszPathName, CWnd* pParentWnd)
    : CDialog(IDD_DIB_INFO, pParentWnd), m_nBitsPerPixel(0), m_nColorTableSize(0), m_strFileName(""),
      m_nHeight(0), m_nWidth(0) {
    // The getters are asked only of a valid DIB; otherwise the values from the initialisers stand.
    if (pDib->IsValid()) {
        m_strFileName = lpszPathName;
        m_nBitsPerPixel = pDib->GetBitCount();
        m_nColorTableSize = pDib->GetNumColors();
        m_nWidth = pDib->GetWidth();
        m_nHeight = pDib->GetHeight();
    }
}

CDibInfoDialog::~CDibInfoDialog() = default;

void CDibInfoDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_BITS_PER_PIXEL, m_nBitsPerPixel);
    DDX_Text(pDX, IDC_COLOR_TABLE_SIZE, m_nColorTableSize);
    DDX_Text(pDX, IDC_FILE_NAME, m_strFileName);
    DDX_Text(pDX, IDC_HEIGHT, m_nHeight);
    DDX_Text(pDX, IDC_WIDTH, m_nWidth);
}
