// The test framework program as a real desktop program, for the tests under Xvfb. With
// PIXMORA_TEST_REPORT set it writes, each time the event loop goes idle, where its window and bars
// are on the screen and what the Caps Lock pane shows.
#include "frame_program.h"

#include "platform/afx/command_line_info.h"
#include "platform/qt/qt_bar_peer.h"
#include "platform/qt/qt_frame_peer.h"
#include "platform/qt/qt_start.h"
#include "res/resource.h"
#include "res/resources.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QToolBar>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Runs the framework under Qt as a process of its own and puts its screen geometry in a file for
// an outside test to read. main makes the window-system start object and passes it to AfxWinMain;
// InitInstance then builds and shows the main frame. After that the idle handler gathers one
// report, and writes it when its text differs from the one before. Rectangles are given as x, y,
// width and height, with the origin in screen coordinates.
std::string Rect(QWidget* widget) {
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return std::to_string(origin.x()) + " " + std::to_string(origin.y()) + " " +
           std::to_string(widget->width()) + " " + std::to_string(widget->height());
}

class CDemoApp : public CTestApp {
public:
    BOOL InitInstance() override {
        Enable3dControls();
        auto* pFrame = new CTestMainFrame;
        if (!pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
            // No delete here: a frame refused on creation deletes itself, as frame_test.cpp
            // checks.
            return FALSE;
        }
        m_pMainWnd = pFrame;
        pFrame->ShowWindow(m_nCmdShow);
        pFrame->UpdateWindow();
        return TRUE;
    }

    BOOL OnIdle(LONG lCount) override {
        CTestApp::OnIdle(lCount);
        auto* pFrame = dynamic_cast<CTestMainFrame*>(m_pMainWnd);
        const char* path = std::getenv("PIXMORA_TEST_REPORT");
        // The frame is tested before QtFrameOf uses it, and a null path must not reach the
        // std::string made from it below.
        if (pFrame == nullptr || path == nullptr || !QtFrameOf(pFrame)->MainWindow()->isVisible()) {
            return FALSE;
        }
        QMainWindow* main = QtFrameOf(pFrame)->MainWindow();
        const std::string report = "window " + Rect(main) + "\ntoolbar " +
                                   Rect(QtBarOf(&pFrame->m_wndToolBar)->toolBar) + "\nclient " +
                                   Rect(main->centralWidget()) + "\nstatus " +
                                   Rect(QtBarOf(&pFrame->m_wndStatusBar)->statusBar) + "\ncap " +
                                   std::string(pFrame->m_wndStatusBar.GetPaneText(1)) + "\n";
        if (report != m_last) {
            m_last = report;
            // Written beside the target and renamed over it, so that a test polling the path finds
            // a complete report and not half of one.
            const std::string temporary = std::string(path) + ".new";
            if (FILE* file = std::fopen(temporary.c_str(), "w")) {
                std::fputs(report.c_str(), file);
                std::fclose(file);
                std::rename(temporary.c_str(), path);
            }
        }
        return FALSE;
    }

private:
    std::string m_last;
};

CDemoApp theApp;

constexpr LPCTSTR kForms[] = {"[FILE...]"};
const pixmora::CommandLineHelp kHelp{kForms, "  -h, --help show this help and exit\n"
                                             "  --version  show the version and exit\n"};

} // namespace

int main(int argc, char* argv[]) {
    const std::unique_ptr<pixmora::WindowSystemStart> windowSystem = MakeQtWindowSystemStart();
    return AfxWinMain(PixmoraResourceHandle(), argc, argv, kHelp, windowSystem.get());
}
