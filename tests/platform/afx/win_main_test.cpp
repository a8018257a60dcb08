// The program's start as the framework carries it out, on the null window system: what --help and
// --version answer, the command line sorted once and handed on as the window system left it, the
// status of wrong usage, and of a start that fails or raises an exception.
#include "platform/afx/command_line_info.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_app.h"
#include "platform/afx/window_system_start.h"
#include "platform/win32/dialog_ids.h"
#include "res/resource.h"
#include "res/resources.h"
#include "support/modal_answers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr LPCTSTR kForms[] = {"[FILE]", "/p FILE"};
const pixmora::CommandLineHelp kHelp{kForms, "Shows things.\n"};
constexpr const char* kUsage = "Usage: prog [FILE]\n       prog /p FILE\n";

// Each argument that ParseParam is given, as "text" or "/switch", with "!" after the last one.
class CRecordingCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) override {
        m_seen.push_back((bFlag ? "/" : "") + std::string(pszParam) + (bLast ? "!" : ""));
        CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
    }
    std::vector<std::string> m_seen;
};

class CStartApp : public CWinApp {
public:
    BOOL InitInstance() override {
        ++m_nInitCalls;
        CRecordingCommandLineInfo cmdInfo;
        ParseCommandLine(cmdInfo);
        m_seen = cmdInfo.m_seen;
        return m_init ? m_init(*this) : TRUE;
    }
    int Run() override { return 7; }

    // Makes the main frame, as a program's InitInstance does first.
    BOOL MakeMainFrame() {
        auto* pFrame = new CMDIFrameWnd;
        if (!pFrame->LoadFrame(IDR_MAINFRAME))
            return FALSE;
        m_pMainWnd = pFrame;
        return TRUE;
    }

    std::function<BOOL(CStartApp&)> m_init;
    int m_nInitCalls = 0;
    std::vector<std::string> m_seen;
};

// A window system that takes "-style NAME" out of the arguments, as Qt does, and notes what it was
// asked.
class CFakeWindowSystem : public pixmora::WindowSystemStart {
public:
    void Open(int& argc, char* argv[], const Request& request) override {
        m_log.emplace_back("open");
        m_request = request;
        char** end = argv + argc;
        for (char** arg = argv; arg != end;) {
            if (std::string(*arg) == "-style" && arg + 1 != end) {
                end = std::copy(arg + 2, end, arg);
            } else {
                ++arg;
            }
        }
        argc = static_cast<int>(end - argv);
    }
    void Install(LPCTSTR pszAppName) override { m_log.push_back(std::string("install ") + pszAppName); }

    std::vector<std::string> m_log;
    Request m_request;
};

struct Outcome {
    BOOL bStarted;
    int nStatus;
    std::string out;
    std::string err;
};

class WinStartTest : public testing::Test {
protected:
    Outcome Start(std::vector<std::string> args) {
        args.insert(args.begin(), "prog");
        m_args = std::move(args);
        m_argv.clear();
        for (std::string& arg : m_args)
            m_argv.push_back(arg.data());
        int argc = static_cast<int>(m_argv.size());
        Outcome outcome{};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        outcome.bStarted = AfxWinStart(PixmoraResourceHandle(), argc, m_argv.data(), kHelp, &m_windowSystem,
                                       outcome.nStatus);
        outcome.out = testing::internal::GetCapturedStdout();
        outcome.err = testing::internal::GetCapturedStderr();
        return outcome;
    }

    CStartApp m_app;
    CFakeWindowSystem m_windowSystem;
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
};

TEST_F(WinStartTest, HelpAndVersionAreAnsweredBeforeTheWindowSystemOpens) {
    struct Case {
        std::vector<std::string> args;
        std::string out; // what standard output begins with
    };
    const Case cases[] = {
        {{"--help"}, std::string(kUsage) + "Shows things.\n"},
        {{"a.bmp", "-h", "--version"}, std::string(kUsage) + "Shows things.\n"},
        // The first one asked for counts, wrong usage around it or not.
        {{"-x", "--version", "--help"}, "Pixmora 1."},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Start(c.args);
        EXPECT_FALSE(outcome.bStarted) << c.args[0];
        EXPECT_EQ(outcome.nStatus, 0) << c.args[0];
        EXPECT_EQ(outcome.out.substr(0, c.out.size()), c.out) << c.args[0];
        EXPECT_EQ(outcome.err, "");
    }
    EXPECT_EQ(m_app.m_nInitCalls, 0);
    EXPECT_TRUE(m_windowSystem.m_log.empty());
}

// "-style fusion" is wrong usage to the framework, but the window system takes it: what is left
// reaches InitInstance's ParseCommandLine.
TEST_F(WinStartTest, TheArgumentsTheWindowSystemLeavesReachInitInstance) {
    const Outcome outcome = Start({"-style", "fusion", "/p", "--", "--help"});
    EXPECT_TRUE(outcome.bStarted);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(m_windowSystem.m_log, (std::vector<std::string>{"open", "install Pixmora"}));
    EXPECT_TRUE(m_windowSystem.m_request.bPrint);
    EXPECT_EQ(std::string(m_windowSystem.m_request.strUsageReport),
              "prog: unknown option \"-style\"\n" + std::string(kUsage));
    EXPECT_EQ(m_app.m_seen, (std::vector<std::string>{"/p", "--help!"}));
}

TEST_F(WinStartTest, WrongUsageEndsWithStatusTwoBeforeInitInstance) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"a.bmp", "-style"}, "prog: unknown option \"-style\"\n"},
        {{"/p", "-style", "fusion"}, "prog: /p takes one FILE to print\n"},
    };
    for (const auto& [args, error] : cases) {
        const Outcome outcome = Start(args);
        EXPECT_FALSE(outcome.bStarted);
        EXPECT_EQ(outcome.nStatus, pixmora::kUsageErrorStatus);
        EXPECT_EQ(outcome.err, error + kUsage);
    }
    EXPECT_EQ(m_app.m_nInitCalls, 0);
    EXPECT_EQ(std::count(m_windowSystem.m_log.begin(), m_windowSystem.m_log.end(), "open"), 2);
    EXPECT_EQ(std::count(m_windowSystem.m_log.begin(), m_windowSystem.m_log.end(), "install Pixmora"), 0);
}

// A start that fails or raises an exception destroys the main window it made and ends with 1,
// unless it has set its own status (a print from the command line), which the main window's going
// does not turn into success; an exception is told to the user.
TEST_F(WinStartTest, AFailedStartDestroysTheMainWindowAndGivesItsStatus) {
    struct Case {
        const char* name;
        std::function<BOOL(CStartApp&)> init;
        int nStatus;
        const char* told; // the message box, or NULL for none
    };
    const Case cases[] = {
        {"refused", [](CStartApp& app) { return app.MakeMainFrame() && FALSE; }, 1, nullptr},
        {"printed",
         [](CStartApp& app) {
             app.MakeMainFrame();
             AfxPostQuitMessage(0);
             return FALSE;
         },
         0, nullptr},
        {"framework exception",
         [](CStartApp& app) -> BOOL {
             app.MakeMainFrame();
             AfxThrowMemoryException();
         },
         1, "Out of memory."},
        {"std::bad_alloc",
         [](CStartApp& app) -> BOOL {
             app.MakeMainFrame();
             throw std::bad_alloc();
         },
         1, "Out of memory."},
    };
    for (const Case& c : cases) {
        ModalAnswers answers({IDOK});
        m_app.m_init = c.init;
        const Outcome outcome = Start({});
        EXPECT_FALSE(outcome.bStarted) << c.name;
        EXPECT_EQ(outcome.nStatus, c.nStatus) << c.name;
        EXPECT_EQ(m_app.m_pMainWnd, nullptr) << c.name;
        ASSERT_EQ(answers.Asked().size(), c.told != nullptr ? 1u : 0u) << c.name;
        if (c.told != nullptr) {
            EXPECT_EQ(answers.Asked()[0].text, c.told) << c.name;
        }
    }
}

TEST_F(WinStartTest, OnlyAStartThatSucceedsRunsTheEventLoop) {
    std::vector<std::string> args = {"prog"};
    std::vector<char*> argv = {args[0].data()};
    m_app.m_init = [](CStartApp& app) { return app.MakeMainFrame(); };
    EXPECT_EQ(AfxWinMain(PixmoraResourceHandle(), 1, argv.data(), kHelp, nullptr), 7);
    m_app.m_pMainWnd->DestroyWindow();
    m_app.m_init = [](CStartApp&) { return FALSE; };
    EXPECT_EQ(AfxWinMain(PixmoraResourceHandle(), 1, argv.data(), kHelp, nullptr), 1);
    EXPECT_EQ(m_app.m_nInitCalls, 2);
}

} // namespace
