/*
 * Builds the box from IDD_ABOUT without a parent window and exchanges no data.
 */
#include "app/about_dialog.h"

#include "res/resource.h"

BEGIN_MESSAGE_MAP(CAboutDialog, CDialog)
END_MESSAGE_MAP()

CAboutDialog::CAboutDialog() : CDialog(IDD_ABOUT, nullptr) {
}

CAboutDialog::~CAboutDialog() = default;

void CAboutDialog::DoDataExchange(CDataExchange*) {
}
