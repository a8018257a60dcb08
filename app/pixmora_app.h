// CPixmoraApp: the application object. InitInstance puts the program together (recent files, the
// bitmap document template, the main frame) and carries out the command line; the About command is
// the application's own.
#pragma once

#include "platform/afx/win_app.h"

class CPixmoraApp : public CWinApp {
public:
    CPixmoraApp();
    ~CPixmoraApp() override;

    BOOL InitInstance() override;

    afx_msg void OnAppAbout();

    DECLARE_MESSAGE_MAP()
};
