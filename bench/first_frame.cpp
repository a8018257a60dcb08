// The start-up benchmark's two halves (bench/startup.sh runs them):
//
//   first-frame pictures DIR
//       writes the benchmark's pictures into DIR, each the tile of first_frame_tile.h repeated;
//   first-frame watch BITS -- COMMAND [ARG...]
//       starts COMMAND and watches the X screen ($DISPLAY) until a whole tile of a BITS-deep picture
//       shows there one to one; prints the milliseconds from the start to that screen, then the
//       program's resident memory once it has settled, its peak, and of the settled memory the
//       private part (RssAnon) and the mapped files' (RssFile), in KiB; then ends the program.
//
// The screen is read whole with GetImage, and each grab is timed from the moment it is asked for:
// the frame was on the screen no later than that.
#include "bench/first_frame_tile.h"
#include "decoder/bmp_sizes.h"

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

using namespace first_frame;

namespace {

using Clock = std::chrono::steady_clock;

// How many pixels of a row make the key that proposes where in the tile a screen pixel is.
constexpr int kKeyLength = 32;

void Put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

bool WritePicture(const std::string& path, int width, int height, int bitCount) {
    const int colors = bitCount <= 8 ? 1 << bitCount : 0;
    const std::uint64_t stride = static_cast<std::uint64_t>(bmpdecode::RowStride(width, bitCount));
    const std::uint32_t offBits = 14 + 40 + 4 * colors;
    std::string head = "BM";
    Put32(head, static_cast<std::uint32_t>(offBits + stride * height));
    Put32(head, 0);
    Put32(head, offBits);
    Put32(head, 40);
    Put32(head, static_cast<std::uint32_t>(width));
    Put32(head, static_cast<std::uint32_t>(height));
    Put16(head, 1);
    Put16(head, static_cast<unsigned>(bitCount));
    Put32(head, 0);
    Put32(head, static_cast<std::uint32_t>(stride * height));
    Put32(head, 2835);
    Put32(head, 2835);
    Put32(head, static_cast<std::uint32_t>(colors));
    Put32(head, 0);
    for (int i = 0; i < colors; ++i)
        Put32(head, bitCount == 1 ? (i != 0 ? 0xFFFFFFu : 0u) : PaletteColor(i));
    std::ofstream out(path, std::ios::binary);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    std::vector<char> row(stride);
    for (int y = height - 1; y >= 0; --y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = TileValue(bitCount, x, y);
            if (bitCount == 1) {
                row[x / 8] = static_cast<char>(row[x / 8] | (v << (7 - x % 8)));
            } else if (bitCount == 8) {
                row[x] = static_cast<char>(v);
            } else {
                row[3 * x] = static_cast<char>(v & 0xFF);
                row[3 * x + 1] = static_cast<char>((v >> 8) & 0xFF);
                row[3 * x + 2] = static_cast<char>(v >> 16);
            }
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    return static_cast<bool>(out);
}

int MakePictures(const std::string& dir) {
    struct Picture {
        const char* name;
        int width, height, bitCount;
    };
    constexpr Picture kPictures[] = {{"huge24.bmp", 8192, 8192, 24},
                                     {"huge8.bmp", 8192, 8192, 8},
                                     {"mono1.bmp", 4096, 4096, 1},
                                     {"screen24.bmp", 1920, 1080, 24}};
    for (const Picture& p : kPictures) {
        if (!WritePicture(dir + "/" + p.name, p.width, p.height, p.bitCount)) {
            std::fprintf(stderr, "could not write %s/%s\n", dir.c_str(), p.name);
            return 1;
        }
    }
    return 0;
}

std::uint64_t KeyOf(const std::uint32_t* pixels) {
    std::uint64_t key = 0xCBF29CE484222325ull;
    for (int i = 0; i < kKeyLength; ++i)
        key = (key ^ pixels[i]) * 0x100000001B3ull;
    return key;
}

// Finds a whole tile of the pattern, one to one, in a screen of 0xRRGGBB pixels.
class TileFinder {
public:
    explicit TileFinder(int bitCount) : m_bitCount(bitCount) {
        std::uint32_t run[kKeyLength];
        for (int ty = 0; ty < kTile; ++ty) {
            for (int tx = 0; tx < kTile; ++tx) {
                for (int i = 0; i < kKeyLength; ++i)
                    run[i] = TileColor(bitCount, tx + i, ty);
                m_phases.emplace(KeyOf(run), tx + ty * kTile);
            }
        }
    }

    bool Find(const std::vector<std::uint32_t>& screen, int width, int height) const {
        // A tile shown whole spans rows y .. y + 63 for some y: every 32nd row is enough to meet it
        // in a part of 96 rows or more.
        for (int y = 0; y + kTile <= height; y += kTile / 2) {
            const std::uint32_t* row = screen.data() + static_cast<std::size_t>(y) * width;
            for (int x = 0; x + kTile <= width; ++x) {
                auto [first, last] = m_phases.equal_range(KeyOf(row + x));
                for (auto it = first; it != last; ++it) {
                    if (Matches(screen, width, x, y, it->second % kTile, it->second / kTile))
                        return true;
                }
            }
        }
        return false;
    }

private:
    bool Matches(const std::vector<std::uint32_t>& screen, int width, int x, int y, int tx, int ty) const {
        for (int j = 0; j < kTile; ++j) {
            const std::uint32_t* row = screen.data() + static_cast<std::size_t>(y + j) * width + x;
            for (int i = 0; i < kTile; ++i) {
                if (row[i] != TileColor(m_bitCount, tx + i, ty + j))
                    return false;
            }
        }
        return true;
    }

    int m_bitCount;
    std::unordered_multimap<std::uint64_t, int> m_phases;
};

class Screen {
public:
    Screen() : m_connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_connection) != 0)
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_width = screen->width_in_pixels;
        m_height = screen->height_in_pixels;
        m_ok = screen->root_depth == 24;
    }
    ~Screen() { xcb_disconnect(m_connection); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool Ok() const { return m_ok; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The whole screen as 0xRRGGBB pixels; false when the server did not give it.
    bool Grab(std::vector<std::uint32_t>& pixels) {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0,
                          static_cast<std::uint16_t>(m_width), static_cast<std::uint16_t>(m_height), ~0u),
            nullptr);
        if (reply == nullptr)
            return false;
        const std::size_t count = static_cast<std::size_t>(m_width) * m_height;
        const bool whole = static_cast<std::size_t>(xcb_get_image_data_length(reply)) >= count * 4;
        if (whole) {
            pixels.resize(count);
            std::memcpy(pixels.data(), xcb_get_image_data(reply), count * 4);
            for (std::uint32_t& p : pixels)
                p &= 0xFFFFFF;
        }
        std::free(reply);
        return whole;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_ok = false;
};

long StatusKib(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::strtol(line.c_str() + length + 1, nullptr, 10);
    }
    return -1;
}

int Watch(int bitCount, char** command) {
    Screen screen;
    if (!screen.Ok()) {
        std::fprintf(stderr, "no 24-bit X screen to watch\n");
        return 1;
    }
    const TileFinder finder(bitCount);
    std::vector<std::uint32_t> pixels;
    // Whatever is on the screen before the start must not hold the pattern already.
    if (!screen.Grab(pixels) || finder.Find(pixels, screen.Width(), screen.Height())) {
        std::fprintf(stderr, "the screen could not be read, or shows the pattern already\n");
        return 1;
    }

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(command[0], command);
        std::_Exit(127);
    }
    if (pid < 0)
        return 1;
    const Clock::time_point deadline = start + std::chrono::seconds(30);
    bool found = false;
    Clock::time_point shown;
    while (!found && Clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "%s ended before its first frame\n", command[0]);
            return 1;
        }
        shown = Clock::now();
        found = screen.Grab(pixels) && finder.Find(pixels, screen.Width(), screen.Height());
        // The server serves the viewer too: leave it a moment between grabs.
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    long rss = -1;
    long peak = -1;
    long anon = -1;
    long file = -1;
    if (found) {
        // The memory it keeps while showing the picture, once the start's work is over: all of
        // it, its peak, and the private part (RssAnon) apart from the mapped files' (RssFile).
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        rss = StatusKib(pid, "VmRSS");
        peak = StatusKib(pid, "VmHWM");
        anon = StatusKib(pid, "RssAnon");
        file = StatusKib(pid, "RssFile");
    }
    kill(pid, SIGTERM);
    const Clock::time_point stopBy = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > stopBy) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!found) {
        std::fprintf(stderr, "%s showed no tile within 30 s\n", command[0]);
        return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(shown - start).count();
    std::printf("%.1f %ld %ld %ld %ld\n", ms, rss, peak, anon, file);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "pictures") == 0)
        return MakePictures(argv[2]);
    if (argc >= 5 && std::strcmp(argv[1], "watch") == 0 && std::strcmp(argv[3], "--") == 0) {
        const int bitCount = std::atoi(argv[2]);
        if (bitCount == 1 || bitCount == 8 || bitCount == 24)
            return Watch(bitCount, argv + 4);
    }
    std::fprintf(stderr, "usage: %s pictures DIR\n       %s watch 1|8|24 -- COMMAND [ARG...]\n", argv[0],
                 argv[0]);
    return 2;
}
