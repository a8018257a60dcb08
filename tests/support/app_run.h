// Runs an application object in-process as the program's main would: its command line, start-up
// and end, and the window system's pending work in between. For tests labelled ui (they link Qt).
#pragma once

#include "platform/afx/win_app.h"
#include "res/resources.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class AppRun {
public:
    // The command line (program name first) stays with the run, as the application keeps pointers
    // into it; then the framework's initialisation and InitInstance.
    BOOL Start(CWinApp& app, std::vector<std::string> arguments) {
        m_args = std::move(arguments);
        m_argv.clear();
        for (std::string& arg : m_args)
            m_argv.push_back(arg.data());
        EXPECT_TRUE(AfxWinInit(PixmoraResourceHandle(), static_cast<int>(m_argv.size()), m_argv.data()));
        return app.InitInstance();
    }
    // Closes the main window, as the close box would, and ends the program.
    static void End(CWinApp& app) {
        if (app.m_pMainWnd != nullptr)
            app.m_pMainWnd->DestroyWindow();
        app.ExitInstance();
    }
    // Lets the window system do what is pending, deleting what was left for later.
    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
};
