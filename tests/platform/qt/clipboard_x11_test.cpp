// The system clipboard between processes on an X server of our own (Xvfb): a copying program read
// by xclip, xclip's bitmaps pasted, two copies of the program exchanging a bitmap, the questions
// asked of other programs, and a copy that cannot be served. Skipped where Xvfb or xclip is missing.
#include "support/bmp_builder.h"
#include "support/scratch_folder.h"

#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef PIXMORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

using namespace std::chrono_literals;

bool OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        if (access((folders.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// A process of ours, stopped when it goes out of scope. Descriptors are inherited, or arranged by
// `actions`.
class Child {
public:
    explicit Child(std::vector<std::string> args, const posix_spawn_file_actions_t* actions = nullptr) {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, argv[0], actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
    }
    ~Child() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    // Still running: not ended, not killed.
    bool Running() {
        if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) != 0)
            m_pid = -1;
        return m_pid > 0;
    }

private:
    pid_t m_pid = -1;
};

// Runs a shell command line to its end (bounded by `timeout`); its exit status.
int RunCommand(const std::string& command) {
    const int status = std::system(("timeout 20 " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ClipboardX11Test : public testing::Test {
protected:
    // The server picks a free display itself and names it on a pipe (-displayfd), so that tests run
    // side by side never share one.
    static void SetUpTestSuite() {
        if (!OnPath("Xvfb") || !OnPath("xclip"))
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        auto server = std::make_unique<Child>(std::vector<std::string>{
            "Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-nolisten", "tcp"});
        close(fds[1]);
        std::string display;
        pollfd reader{fds[0], POLLIN, 0};
        char c;
        while (server->Started() && poll(&reader, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            display += c;
        close(fds[0]);
        if (display.empty())
            return;
        s_server = server.release();
        setenv("DISPLAY", (":" + display).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override {
        if (s_server == nullptr)
            GTEST_SKIP() << "needs Xvfb and xclip";
    }

    // Waits until the clipboard offers the type.
    static bool Offered(const std::string& type) {
        for (int i = 0; i < 100; ++i) {
            if (RunCommand("xclip -selection clipboard -o -t TARGETS 2>/dev/null | grep -qx " + type) == 0)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::string Paste() {
        const std::string out = m_folder.Path("pasted");
        unlink(out.c_str());
        return RunCommand(std::string(PIXMORA_CLIPTOOL) + " paste " + out) == 0 ? ReadBytes(out)
                                                                                : std::string();
    }

    static Child* s_server;
    ScratchFolder m_folder;
};

Child* ClipboardX11Test::s_server = nullptr;

// VmSize of another process in bytes, -1 when it is not reported.
long long MappedBytesOf(pid_t pid) {
    const std::string status = ReadBytes("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("VmSize:");
    return at == std::string::npos ? -1 : std::atoll(status.c_str() + at + 7) * 1024;
}

// A bitmap in the plain form, which a foreign file is decoded into: no gap, and the image size
// and every colour of its table stated.
BmpBuilder PlainBitmap(LONG width, LONG height, WORD bitCount) {
    BmpBuilder b;
    b.width = width;
    b.height = height;
    b.bitCount = bitCount;
    b.gap = 0;
    b.sizeImage = static_cast<DWORD>(b.ImageSize());
    b.clrUsed = b.clrImportant = DWORD{1} << bitCount;
    return b;
}

std::string SampleFile() {
    return PlainBitmap(5, 3, 8).Bytes();
}

TEST_F(ClipboardX11Test, OtherProgramsReadOurBitmapAsBmpAndPng) {
    const std::string file = SampleFile();
    const std::string path = m_folder.Write("in.bmp", file);
    Child copier({PIXMORA_CLIPTOOL, "copy", path});
    ASSERT_TRUE(Offered("image/bmp"));
    ASSERT_TRUE(Offered("image/png"));
    const std::string bmp = m_folder.Path("out.bmp");
    const std::string png = m_folder.Path("out.png");
    ASSERT_EQ(RunCommand("xclip -selection clipboard -o -t image/bmp > " + bmp), 0);
    EXPECT_EQ(ReadBytes(bmp), file) << "a file header before our packed block, byte for byte";
    ASSERT_EQ(RunCommand("xclip -selection clipboard -o -t image/png > " + png), 0);
    const QImage fromPng = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    const QImage fromBmp = QImage(QString::fromStdString(bmp)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(fromPng.isNull());
    EXPECT_EQ(fromPng, fromBmp);
}

// A large picture's PNG is made off the copier's user-interface thread: while it is made (seconds),
// the copier answers another program's question at once, and the PNG comes later. Made on that
// thread, the answer waited for the PNG, which then followed within a few milliseconds.
TEST_F(ClipboardX11Test, ThePngOfALargePictureIsMadeWhileTheCopierGoesOnAnswering) {
    // 150 million pixels of one colour: seconds of encoding, a small PNG.
    BmpBuilder b = PlainBitmap(12000, 12500, 1);
    b.pixelData = std::string(b.sizeImage, '\0');
    const std::string path = m_folder.Write("in.bmp", b.Bytes());
    Child copier({PIXMORA_CLIPTOOL, "copy", path});
    ASSERT_TRUE(Offered("image/png"));
    const std::string png = m_folder.Path("out.png");
    Child reader({"/bin/sh", "-c", "xclip -selection clipboard -o -t image/png > " + png});
    std::this_thread::sleep_for(200ms); // the request reaches the copier
    ASSERT_EQ(RunCommand("xclip -selection clipboard -o -t TARGETS > /dev/null"), 0);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(reader.Running()) << "the question was answered only once the PNG was made";
    for (int i = 0; i < 600 && reader.Running(); ++i)
        std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(reader.Running());
    // The picture is checked in a corner: the whole of it would take gigabytes to compare.
    QImageReader read(QString::fromStdString(png));
    EXPECT_EQ(read.size(), QSize(12000, 12500));
    read.setClipRect(QRect(11900, 12400, 100, 100));
    QImageReader::setAllocationLimit(1024);
    const QImage corner = read.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(corner.size(), QSize(100, 100));
    const QImage original = QImage(QString::fromStdString(path)).copy(11900, 12400, 100, 100);
    EXPECT_TRUE(corner == original.convertToFormat(QImage::Format_RGB32));
}

TEST_F(ClipboardX11Test, WePasteWhatXclipOffersAsBmpAndPng) {
    const std::string file = SampleFile();
    {
        Child offer({"xclip", "-quiet", "-selection", "clipboard", "-t", "image/bmp", "-i",
                     m_folder.Write("in.bmp", file)});
        ASSERT_TRUE(Offered("image/bmp"));
        EXPECT_EQ(Paste(), file.substr(14));
    }
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    image.setPixel(1, 0, qRgb(250, 128, 4));
    const std::string png = m_folder.Path("in.png");
    ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
    Child offer({"xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", png});
    ASSERT_TRUE(Offered("image/png"));
    const std::string block = Paste();
    ASSERT_EQ(block.size(), 40u + 2 * 8);
    BITMAPINFOHEADER header;
    std::memcpy(&header, block.data(), sizeof header);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(block.substr(40, 6), std::string("\x03\x02\x01\x03\x02\x01", 6)) << "bottom row";
    EXPECT_EQ(block.substr(48, 6), std::string("\x03\x02\x01\x04\x80\xFA", 6)) << "top row";
}

TEST_F(ClipboardX11Test, TwoInstancesExchangeABitmap) {
    const std::string file = SampleFile();
    Child copier({PIXMORA_CLIPTOOL, "copy", m_folder.Write("in.bmp", file)});
    ASSERT_TRUE(Offered("image/bmp"));
    EXPECT_EQ(Paste(), file.substr(14));
}

// A copier whose memory runs out while another program asks for its bitmap answers that request
// with nothing and goes on serving.
TEST_F(ClipboardX11Test, ACopyThatCannotBeServedAnswersNothingAndGoesOn) {
    const std::string file = PlainBitmap(4096, 4096, 8).Bytes();
    Child copier({PIXMORA_CLIPTOOL, "copy", m_folder.Write("in.bmp", file)});
    ASSERT_TRUE(Offered("image/bmp"));
    struct rlimit old = {};
    ASSERT_EQ(prlimit(copier.Pid(), RLIMIT_AS, nullptr, &old), 0);
    // Room for handling a request, not for a copy of the 16 MB file.
    struct rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(MappedBytesOf(copier.Pid()) + (4 << 20));
    ASSERT_EQ(prlimit(copier.Pid(), RLIMIT_AS, &tight, nullptr), 0);
    const std::string out = m_folder.Path("out.bmp");
    RunCommand("xclip -selection clipboard -o -t image/bmp > " + out + " 2>/dev/null");
    EXPECT_TRUE(ReadBytes(out).empty());
    ASSERT_TRUE(copier.Running()) << "the copier ended on a request it could not serve";

    ASSERT_EQ(prlimit(copier.Pid(), RLIMIT_AS, &old, nullptr), 0);
    ASSERT_EQ(RunCommand("xclip -selection clipboard -o -t image/bmp > " + out), 0);
    EXPECT_TRUE(ReadBytes(out) == file) << "served once the memory is there";
}

#ifdef PIXMORA_HAVE_XCB

// Another program on the clipboard that speaks X itself, so that it can count the questions it is
// asked and leave them unanswered as a stopped program does.
class SelectionOwner {
public:
    SelectionOwner() : m_connection(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        m_clipboard = Atom("CLIPBOARD");
        m_targets = Atom("TARGETS");
    }
    ~SelectionOwner() { xcb_disconnect(m_connection); }
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    // Copies anew: from now on the clipboard offers these types, or answers no question at all.
    void Take(const std::vector<std::string>& types, bool answers) {
        m_offered.assign(1, m_targets);
        for (const std::string& type : types)
            m_offered.push_back(Atom(type));
        m_answers = answers;
        xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

    int Descriptor() const { return xcb_get_file_descriptor(m_connection); }

    // Handles the questions that have come in.
    void Serve() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
                ++m_asked;
                if (m_answers)
                    Answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
            }
            std::free(event);
        }
    }

    // Every question asked so far, those still on their way included.
    int Asked() {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        Serve();
        return m_asked;
    }

private:
    xcb_atom_t Atom(const std::string& name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
            nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    // The list of types; any other target is refused.
    void Answer(const xcb_selection_request_event_t& request) {
        xcb_atom_t property =
            request.property != xcb_atom_t{XCB_ATOM_NONE} ? request.property : request.target;
        if (request.target == m_targets)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, static_cast<uint32_t>(m_offered.size()), m_offered.data());
        else
            property = XCB_ATOM_NONE;
        xcb_selection_notify_event_t notify = {};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    std::vector<xcb_atom_t> m_offered;
    bool m_answers = true;
    int m_asked = 0;
};

// pixmora-cliptool watch: asked whether a bitmap can be pasted, as the viewer asks on every idle
// pass, while the owner goes on serving.
class Watcher {
public:
    Watcher() {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        m_child = std::make_unique<Child>(std::vector<std::string>{PIXMORA_CLIPTOOL, "watch"}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~Watcher() {
        close(m_in);
        close(m_out);
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // "yes" or "no"; empty when no answer came. Qt waits 5 s for an owner that does not answer.
    std::string Ask(SelectionOwner& owner) {
        if (write(m_in, "ask\n", 4) != 4)
            return {};
        std::string answer;
        pollfd fds[2] = {{m_out, POLLIN, 0}, {owner.Descriptor(), POLLIN, 0}};
        owner.Serve();
        while (poll(fds, 2, 30000) > 0) {
            if (fds[1].revents != 0)
                owner.Serve();
            char c;
            if (fds[0].revents != 0) {
                if (read(m_out, &c, 1) != 1)
                    return {};
                if (c == '\n')
                    return answer;
                answer += c;
            }
        }
        return {};
    }

    // Asks until the answer is `expected` (a change of the clipboard reaches the watcher a little
    // later); the last answer.
    std::string AskUntil(SelectionOwner& owner, const std::string& expected) {
        std::string answer;
        for (int i = 0; i < 100 && (answer = Ask(owner)) != expected && !answer.empty(); ++i)
            std::this_thread::sleep_for(50ms);
        return answer;
    }

private:
    std::unique_ptr<Child> m_child;
    int m_in = -1;
    int m_out = -1;
};

#endif

// Whether Paste can be chosen follows what other programs copy, and each owner is asked once per
// change of the clipboard, however often the viewer wonders: an owner that never answers costs
// Qt's timeout once, not on every idle pass.
TEST_F(ClipboardX11Test, OtherProgramsAreAskedOncePerChangeOfTheClipboard) {
#ifndef PIXMORA_HAVE_XCB
    GTEST_SKIP() << "needs the xcb headers";
#else
    SelectionOwner owner;
    Watcher watcher;
    struct Copy {
        std::vector<std::string> types;
        bool answers;
        const char* expected;
    };
    const Copy copies[] = {
        {{"image/png"}, true, "yes"},
        {{"text/plain"}, true, "no"},
        {{"image/bmp"}, true, "yes"},
        {{"image/bmp"}, false, "no"}, // a stopped program
        {{"image/bmp", "image/png"}, true, "yes"},
    };
    int asked = 0;
    for (const Copy& copy : copies) {
        const std::string what = copy.types[0] + (copy.answers ? "" : ", never answered");
        owner.Take(copy.types, copy.answers);
        ASSERT_EQ(watcher.AskUntil(owner, copy.expected), copy.expected) << what;
        EXPECT_GT(owner.Asked(), asked) << "the new copy is asked about: " << what;
        asked = owner.Asked();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(watcher.Ask(owner), copy.expected) << what;
        EXPECT_EQ(owner.Asked(), asked) << "asked again while the clipboard stayed the same: " << what;
    }
#endif
}

} // namespace
