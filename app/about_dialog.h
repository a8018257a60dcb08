// CAboutDialog: the "About Pixmora" box; its template holds the icon and every text.
#pragma once

#include "platform/afx/dialog.h"

class CAboutDialog : public CDialog {
public:
    CAboutDialog();
    ~CAboutDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
