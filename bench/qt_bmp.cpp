// Qt as a peer of pixmora-cli in bench/peers.sh: reads a .BMP with QImage, converts it to the
// format named (rgb888, argb32, indexed8; none: as read) and saves it with Qt's own BMP writer.
//   pixmora_qt_bmp IN OUT [FORMAT]
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fputs("usage: pixmora_qt_bmp IN OUT [rgb888|argb32|indexed8]\n", stderr);
        return 2;
    }
    // Qt refuses pictures of more than 256 MiB by default; the peers read them all.
    QImageReader::setAllocationLimit(0);
    QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "%s: not read\n", argv[1]);
        return 1;
    }
    if (argc == 4) {
        const char* format = argv[3];
        if (std::strcmp(format, "rgb888") == 0)
            image = image.convertToFormat(QImage::Format_RGB888);
        else if (std::strcmp(format, "argb32") == 0)
            image = image.convertToFormat(QImage::Format_ARGB32);
        else if (std::strcmp(format, "indexed8") == 0)
            image = image.convertToFormat(QImage::Format_Indexed8);
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "BMP")) {
        std::fprintf(stderr, "%s: not written\n", argv[2]);
        return 1;
    }
    return 0;
}
