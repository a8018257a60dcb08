#include "platform/qt/clipboard_block.h"

#include "platform/win32/clipboard_png.h"

// Output that cannot grow ends the PNG as a failed write, so that no exception is thrown through
// libpng.
QByteArray EncodePng(const BYTE* bytes, SIZE_T size, const std::atomic<bool>& stop) {
    if (bytes == nullptr)
        return {};
    QByteArray png;
    const pixmora::PngOutput output = [&png, &stop](const BYTE* data, size_t length) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        try {
            png.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
            return true;
        } catch (...) {
            return false;
        }
    };
    return pixmora::PackedDibToPng(bytes, size, output) ? png : QByteArray();
}
