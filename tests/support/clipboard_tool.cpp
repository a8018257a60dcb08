// A small program of the tests that uses the system clipboard as Pixmora does.
//   pixmora-cliptool copy FILE.bmp   puts the bitmap on the clipboard and serves it for 30 s
//   pixmora-cliptool paste OUT       writes the clipboard's CF_DIB block to OUT; exit 1 if none
//   pixmora-cliptool watch           answers each line on stdin with "yes" or "no": whether a bitmap
//                                    can be pasted, asked as the viewer's idle pass asks it
#include "platform/qt/qt_clipboard.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/clipboard_bmp.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

int Copy(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string reason;
    const HGLOBAL hDib =
        pixmora::PackedDibFromBmpFile(reinterpret_cast<const BYTE*>(file.data()), file.size(), reason);
    if (hDib == NULL || !OpenClipboard(NULL))
        return 2;
    EmptyClipboard();
    if (SetClipboardData(CF_DIB, hDib) == NULL) {
        GlobalFree(hDib);
        return 2;
    }
    CloseClipboard();
    QTimer::singleShot(30000, qApp, &QCoreApplication::quit);
    return QGuiApplication::exec();
}

int Paste(const char* path) {
    if (!OpenClipboard(NULL))
        return 2;
    auto hMem = static_cast<HGLOBAL>(GetClipboardData(CF_DIB));
    const auto* block = static_cast<const char*>(GlobalLock(hMem));
    int status = 1;
    if (block != nullptr) {
        std::ofstream out(path, std::ios::binary);
        out.write(block, static_cast<std::streamsize>(GlobalSize(hMem)));
        status = out ? 0 : 2;
        GlobalUnlock(hMem);
    }
    CloseClipboard();
    return status;
}

// The event loop runs between questions, so that changes of the clipboard reach us as they reach
// the viewer. Ends at the end of its input.
int Watch() {
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n')
                std::fputs(IsClipboardFormatAvailable(CF_DIB) ? "yes\n" : "no\n", stdout);
        }
        std::fflush(stdout);
    });
    return QGuiApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QtClipboard clipboard;
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "copy" && argc == 3)
        return Copy(argv[2]);
    if (command == "paste" && argc == 3)
        return Paste(argv[2]);
    if (command == "watch" && argc == 2)
        return Watch();
    std::fprintf(stderr, "usage: pixmora-cliptool copy FILE.bmp | paste OUT | watch\n");
    return 2;
}
