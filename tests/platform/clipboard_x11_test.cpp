// The system clipboard between processes on an X server of our own (Xvfb): a copying program read
// by xclip, xclip's bitmaps pasted, and two copies of the program exchanging a bitmap. Skipped
// where Xvfb or xclip is missing.
#include "support/bmp_builder.h"
#include "support/scratch_folder.h"

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The environment handed to posix_spawnp. The setenv calls in SetUpTestSuite change it, which is
// how programs started later learn of the display.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// Looks for an executable in each folder of PATH. For "/usr/bin:/bin" it cuts out positions 0 to
// 8, then 9 to 13, and start becomes 14, past the length of 13, which ends the loop.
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

// A process of ours, stopped when it goes out of scope. Descriptors are inherited.
class Child {
public:
    // Takes the strings by value: posix_spawnp wants writable char pointers, and these stay valid
    // until the call is over. The list has to end with a null pointer.
    explicit Child(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // Reports failure by a non-zero error number; m_pid is then set back to -1 so that the
        // destructor signals nobody.
        if (posix_spawnp(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
    }
    ~Child() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            // Waits after the signal, so the process is really gone, and not left as a zombie,
            // when the scope ends.
            waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would signal and wait for the same process a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool Started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

// Runs a shell command line to its end (bounded by `timeout`); its exit status.
int RunCommand(const std::string& command) {
    const int status = std::system(("timeout 20 " + command).c_str());
    // A shell ended by a signal has no exit status and gives -1, so callers comparing with 0 see a
    // failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ClipboardX11Test : public testing::Test {
protected:
    // The server picks a free display itself and names it on a pipe (-displayfd), so that tests run
    // side by side never share one.
    static void SetUpTestSuite() {
        // Every early return leaves s_server null, and SetUp turns that into a skip of each test.
        if (!OnPath("Xvfb") || !OnPath("xclip"))
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        auto server = std::make_unique<Child>(std::vector<std::string>{
            "Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-nolisten", "tcp"});
        // The server holds its own copy of the writing end. With ours closed, read reports the end
        // of the pipe if the server dies, instead of waiting for the poll to run out.
        close(fds[1]);
        std::string display;
        pollfd reader{fds[0], POLLIN, 0};
        char c;
        // Reads one character at a time up to the line's end, waiting at most 10 seconds for each.
        // "99" and a newline give DISPLAY the value ":99".
        while (server->Started() && poll(&reader, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            display += c;
        close(fds[0]);
        if (display.empty())
            return;
        // From here on the suite owns the server, and TearDownTestSuite deletes it. Until this
        // line a return stops it through the unique_ptr.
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
        // A program just started needs a moment to claim the clipboard. A hundred rounds with 50
        // ms of sleep make at least 5 seconds before giving up.
        for (int i = 0; i < 100; ++i) {
            // grep's -x wants the whole line to match, so a longer type name that merely contains
            // this one does not count.
            if (RunCommand("xclip -selection clipboard -o -t TARGETS 2>/dev/null | grep -qx " + type) == 0)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::string Paste() {
        const std::string out = m_folder.Path("pasted");
        // Removes the result of an earlier paste, so that old bytes cannot pass for a new one.
        unlink(out.c_str());
        return RunCommand(std::string(PIXMORA_CLIPTOOL) + " paste " + out) == 0 ? ReadBytes(out)
                                                                                : std::string();
    }

    static Child* s_server;
    ScratchFolder m_folder;
};

Child* ClipboardX11Test::s_server = nullptr;

std::string SampleFile() {
    BmpBuilder b;
    b.width = 5;
    b.height = 3;
    b.bitCount = 8;
    b.gap = 0;
    return b.Bytes();
}

TEST_F(ClipboardX11Test, OtherProgramsReadOurBitmapAsBmpAndPng) {
    const std::string file = SampleFile();
    const std::string path = m_folder.Write("in.bmp", file);
    // Must live until the last read: on X the owner of the clipboard hands over the data each time
    // it is asked for.
    Child copier({PIXMORA_CLIPTOOL, "copy", path});
    ASSERT_TRUE(Offered("image/bmp"));
    ASSERT_TRUE(Offered("image/png"));
    const std::string bmp = m_folder.Path("out.bmp");
    const std::string png = m_folder.Path("out.png");
    ASSERT_EQ(RunCommand("xclip -selection clipboard -o -t image/bmp > " + bmp), 0);
    EXPECT_EQ(ReadBytes(bmp), file) << "a file header before our packed block, byte for byte";
    ASSERT_EQ(RunCommand("xclip -selection clipboard -o -t image/png > " + png), 0);
    // Both images are brought to one pixel format, so the comparison is about colours and not
    // about palette or depth.
    const QImage fromPng = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    const QImage fromBmp = QImage(QString::fromStdString(bmp)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(fromPng.isNull());
    EXPECT_EQ(fromPng, fromBmp);
}

TEST_F(ClipboardX11Test, WePasteWhatXclipOffersAsBmpAndPng) {
    const std::string file = SampleFile();
    {
        // With -quiet xclip stays in the foreground. Otherwise it would go on in a process of its
        // own, and Child would not stop the one that owns the clipboard.
        Child offer({"xclip", "-quiet", "-selection", "clipboard", "-t", "image/bmp", "-i",
                     m_folder.Write("in.bmp", file)});
        ASSERT_TRUE(Offered("image/bmp"));
        // The first 14 bytes are the BMP file header, which a bitmap block on the clipboard does
        // not have.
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
    // Two pixels of 3 bytes make 6, padded to 8 for each row: 40 bytes of header and 2 * 8 of
    // pixels are 56.
    ASSERT_EQ(block.size(), 40u + 2 * 8);
    BITMAPINFOHEADER header;
    std::memcpy(&header, block.data(), sizeof header);
    EXPECT_EQ(header.biBitCount, 24);
    // Rows are stored bottom up and pixels as blue, green, red, so qRgb(1, 2, 3) becomes 03 02 01.
    // The pixel set at (1, 0) is in the top row and so appears in the second one, from byte 48, as
    // 04 80 FA.
    EXPECT_EQ(block.substr(40, 6), std::string("\x03\x02\x01\x03\x02\x01", 6)) << "bottom row";
    EXPECT_EQ(block.substr(48, 6), std::string("\x03\x02\x01\x04\x80\xFA", 6)) << "top row";
}

TEST_F(ClipboardX11Test, TwoInstancesExchangeABitmap) {
    const std::string file = SampleFile();
    Child copier({PIXMORA_CLIPTOOL, "copy", m_folder.Write("in.bmp", file)});
    ASSERT_TRUE(Offered("image/bmp"));
    EXPECT_EQ(Paste(), file.substr(14));
}

} // namespace
