// The Convert command on an 8192 x 8192 picture in the viewer, from the command (as the menu sends
// it) to the repainted view, beside a memcpy of the new picture's pixel data into fresh memory, in
// one run. The viewer runs in-process on Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise; the picture goes from 24 to 16 bpp and back, each step timed. A benchmark, not a test.
//
//   pixmora_bench_convert_view [RUNS] [huge]    (RUNS of each step, default 5; "huge": the
//                                                 viewer's blocks ask for huge pages)
#include "app/main_frame.h"
#include "app/pixmora_app.h"
#include "bench/median.h"
#include "dib/packed_dib.h"
#include "platform/afx/document.h"
#include "platform/qt/window_system.h"
#include "platform/win32/zeroed_pages.h"
#include "res/resource.h"
#include "res/resources.h"

#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 8192;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The command as the menu sends it, then the window system's pending work: the repaint.
double TimeCommand(CWnd* pFrame, UINT nID) {
    const Clock::time_point start = Clock::now();
    pFrame->SendMessage(WM_COMMAND, nID, 0);
    QCoreApplication::processEvents();
    return Milliseconds(start);
}

// Fresh memory from the allocator, as the system gives it, filled from a picture already in memory.
double TimeMemcpy(const std::vector<char>& source) {
    const Clock::time_point start = Clock::now();
    std::unique_ptr<char[]> target(new char[source.size()]);
    std::memcpy(target.get(), source.data(), source.size());
    const double ms = Milliseconds(start);
    if (target[source.size() / 2] != source[source.size() / 2])
        std::abort();
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool huge = argc > 2 && std::strcmp(argv[2], "huge") == 0;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pixmora-convert-view-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The profile the run writes (its recent files) stays in the run's folder.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    const std::string path = (folder / "picture.bmp").string();
    {
        CPackedDib picture;
        picture.Create(kSide, kSide, 24, 0);
        for (int y = 0; y < kSide; ++y) {
            BYTE* row = picture.m_rows[y];
            for (int i = 0; i < picture.GetBytesPerLine(); ++i)
                row[i] = static_cast<BYTE>(i * 7 + y);
        }
        CString errorText;
        if (!picture.Save(path.c_str(), errorText)) {
            std::fprintf(stderr, "%s\n", static_cast<LPCTSTR>(errorText));
            return 1;
        }
    }

    pixmora::SetHugePages(huge ? pixmora::HugePages::ForLargeBlocks : pixmora::HugePages::Never);
    QApplication application(argc, argv);
    WindowSystem windowSystem;
    CPixmoraApp app;
    std::string program = "pixmora";
    std::vector<char*> args = {program.data(), const_cast<char*>(path.c_str())};
    AfxWinInit(PixmoraResourceHandle(), static_cast<int>(args.size()), args.data());
    if (!app.InitInstance()) {
        std::fprintf(stderr, "the viewer did not open %s\n", path.c_str());
        return 1;
    }
    QCoreApplication::processEvents();
    CWnd* pFrame = app.m_pMainWnd;

    const std::vector<char> picture16(static_cast<std::size_t>(CalcBytesPerLine(kSide, 16)) * kSide, 1);
    const std::vector<char> picture24(static_cast<std::size_t>(CalcBytesPerLine(kSide, 24)) * kSide, 1);
    std::vector<double> to16, to24, copy16, copy24;
    for (int i = 0; i < runs; ++i) {
        copy16.push_back(TimeMemcpy(picture16));
        to16.push_back(TimeCommand(pFrame, ID_CONVERT_16BPP));
        copy24.push_back(TimeMemcpy(picture24));
        to24.push_back(TimeCommand(pFrame, ID_CONVERT_24BPP));
    }
    pFrame->DestroyWindow();
    app.ExitInstance();
    std::filesystem::remove_all(folder);

    std::printf("Convert from the command to the repainted view, %d x %d, median of %d (ms); blocks %s\n",
                kSide, kSide, runs, huge ? "with huge pages" : "with ordinary pages (the viewer's)");
    std::printf("| conversion | command + repaint | memcpy of the new picture into fresh memory | ratio |\n");
    std::printf("|---|---|---|---|\n");
    std::printf("| 24 -> 16 bpp (128 MiB) | %.0f | %.0f | %.2f |\n", Median(to16), Median(copy16),
                Median(to16) / Median(copy16));
    std::printf("| 16 -> 24 bpp (192 MiB) | %.0f | %.0f | %.2f |\n", Median(to24), Median(copy24),
                Median(to24) / Median(copy24));
    return 0;
}
