// Runs an application object in-process as the program's main would: its command line, start-up
// and end, and the window system's pending work in between. For tests labelled ui (they link Qt):
// the test's own window system is up already, so the start opens none.
#pragma once

#include "platform/afx/command_line_info.h"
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
    // into it; then the framework's start up to the event loop. FALSE when the program has ended
    // (a failed start has destroyed its main window); ExitInstance then gives the status again.
    BOOL Start(CWinApp& app, std::vector<std::string> arguments) {
        m_args = std::move(arguments);
        m_argv.clear();
        for (std::string& arg : m_args)
            m_argv.push_back(arg.data());
        int argc = static_cast<int>(m_argv.size());
        int nExitCode = 0;
        EXPECT_EQ(AfxGetApp(), &app);
        return AfxWinStart(PixmoraResourceHandle(), argc, m_argv.data(), pixmora::CommandLineHelp{}, nullptr,
                           nExitCode);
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
