// Writes the program's icon (resource IDR_MAINFRAME) as a PNG of the size asked for, each pixel
// taken from the nearest one of the icon's image closest in size, for the desktop's menus.
// Usage: pixmora-mkicon <size> <output.png>
#include "platform/qt/icon_image.h"
#include "res/resource.h"
#include "res/resources.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pixmora-mkicon <size> <output.png>\n");
        return 2;
    }
    char* end = nullptr;
    const long size = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || size < 1 || size > 1024) {
        std::fprintf(stderr, "pixmora-mkicon: the size must be a whole number from 1 to 1024, not '%s'\n",
                     argv[1]);
        return 2;
    }
    const int n = static_cast<int>(size);
    const QImage icon = LoadIconImage(PixmoraResourceHandle(), IDR_MAINFRAME, n);
    if (icon.isNull()) {
        std::fprintf(stderr, "pixmora-mkicon: the resources hold no icon %d\n", IDR_MAINFRAME);
        return 1;
    }
    const QImage scaled = icon.scaled(n, n, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!scaled.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "pixmora-mkicon: can not write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
