// The first frame of an 8192 x 8192 RLE8 file opened as a converted copy beside the same picture as
// a plain 8-bpp file, in one run: from File Open's request (the copy's offer answered Yes at once)
// to the painted view. The viewer runs in-process on Qt's offscreen platform unless QT_QPA_PLATFORM
// says otherwise; the two files take turns. A benchmark, not a test.
//
//   pixmora_bench_converted_copy [RUNS]    (RUNS of each file, default 5)
#include "app/pixmora_app.h"
#include "bench/median.h"
#include "dib/packed_dib.h"
#include "platform/afx/document.h"
#include "platform/qt/window_system.h"
#include "platform/win32/dialog.h"
#include "platform/win32/modal_hook.h"
#include "platform/win32/zeroed_pages.h"
#include "res/resources.h"

#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 8192;

using Clock = std::chrono::steady_clock;

// Runs of eight pixels of one colour beside eight of changing colours: both of RLE8's modes.
BYTE PixelAt(int x, int y) {
    return static_cast<BYTE>((x / 8) % 2 == 0 ? (x / 8) * 7 + y * 13 : x * 5 + y);
}

void Put(std::string& s, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The file header, a 40-byte header and a grey colour table of 256 entries.
std::string Head(DWORD compression, size_t pixelBytes) {
    const unsigned offBits = 14 + 40 + 4 * 256;
    std::string head = "BM";
    Put(head, static_cast<unsigned>(offBits + pixelBytes), 4);
    Put(head, 0, 4);
    Put(head, offBits, 4);
    for (unsigned value : {40u, unsigned{kSide}, unsigned{kSide}})
        Put(head, value, 4);
    Put(head, 1, 2);
    Put(head, 8, 2);
    for (unsigned value : {unsigned{compression}, static_cast<unsigned>(pixelBytes), 2835u, 2835u, 256u, 0u})
        Put(head, value, 4);
    for (unsigned i = 0; i < 256; ++i)
        Put(head, i * 0x010101u, 4);
    return head;
}

void WriteFiles(const std::string& plainPath, const std::string& rlePath) {
    std::string plain;
    std::string rle;
    plain.reserve(static_cast<size_t>(kSide) * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; x += 8) {
            if ((x / 8) % 2 == 0) {
                rle += static_cast<char>(8);
                rle += static_cast<char>(PixelAt(x, y));
            } else {
                rle += '\0';
                rle += static_cast<char>(8);
                for (int i = 0; i < 8; ++i)
                    rle += static_cast<char>(PixelAt(x + i, y));
            }
            for (int i = 0; i < 8; ++i)
                plain += static_cast<char>(PixelAt(x + i, y));
        }
        rle += std::string("\0\0", 2);
    }
    rle += std::string("\0\1", 2);
    std::ofstream(plainPath, std::ios::binary) << Head(0, plain.size()) << plain;
    std::ofstream(rlePath, std::ios::binary) << Head(1, rle.size()) << rle;
}

// From the request to open to the view painted, then the document closes again.
double TimeFirstFrame(CWinApp& app, const std::string& path) {
    const Clock::time_point start = Clock::now();
    CDocument* pDoc = app.OpenDocumentFile(path.c_str());
    QCoreApplication::processEvents();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (pDoc == nullptr) {
        std::fprintf(stderr, "the viewer did not open %s\n", path.c_str());
        std::exit(1);
    }
    pDoc->OnCloseDocument();
    QCoreApplication::processEvents();
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pixmora-converted-copy-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The profile the run writes (its recent files) stays in the run's folder.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    const std::string plainPath = (folder / "plain8.bmp").string();
    const std::string rlePath = (folder / "rle8.bmp").string();
    WriteFiles(plainPath, rlePath);

    pixmora::SetHugePages(pixmora::HugePages::Never);
    QApplication application(argc, argv);
    WindowSystem windowSystem;
    CPixmoraApp app;
    std::string program = "pixmora";
    std::vector<char*> args = {program.data()};
    AfxWinInit(PixmoraResourceHandle(), static_cast<int>(args.size()), args.data());
    if (!app.InitInstance()) {
        std::fprintf(stderr, "the viewer did not start\n");
        return 1;
    }
    app.m_pMainWnd->ShowWindow(SW_SHOWNORMAL);
    QCoreApplication::processEvents();
    // The user answers the offer of the copy at once.
    pixmora::SetModalHook([](const pixmora::ModalQuestion& question) {
        return (question.style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });

    std::vector<double> plain, copy;
    for (int i = 0; i < runs; ++i) {
        plain.push_back(TimeFirstFrame(app, plainPath));
        copy.push_back(TimeFirstFrame(app, rlePath));
    }
    pixmora::SetModalHook({});
    app.m_pMainWnd->DestroyWindow();
    app.ExitInstance();
    const auto rleBytes = std::filesystem::file_size(rlePath);
    std::filesystem::remove_all(folder);

    std::printf("First frame of a %d x %d picture at 8 bpp, from File Open to the painted view, median of %d "
                "(ms)\n",
                kSide, kSide, runs);
    std::printf("| file | first frame | over the plain file |\n|---|---|---|\n");
    std::printf("| plain 8 bpp (64 MiB) | %.0f | 1.00 |\n", Median(plain));
    std::printf("| RLE8 (%.0f MiB), as a converted copy | %.0f | %.2f |\n",
                static_cast<double>(rleBytes) / (1 << 20), Median(copy), Median(copy) / Median(plain));
    return 0;
}
