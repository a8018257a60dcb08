#include "platform/qt/qt_clipboard.h"

#include "platform/win32/clipboard_bmp.h"
#include "platform/win32/clipboard_driver.h"
#include "platform/win32/clipboard_png.h"
#include "platform/win32/dib_layout.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include <cstring>
#include <functional>
#include <optional>
#include <utility>

namespace {

const QString kBmpType = QStringLiteral("image/bmp");
const QString kPngType = QStringLiteral("image/png");

// A block locked for reading, unlocked on every path.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL hMem) : m_hMem(hMem), m_bytes(static_cast<const BYTE*>(GlobalLock(hMem))) {}
    ~LockedBlock() {
        if (m_bytes != nullptr)
            GlobalUnlock(m_hMem);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    const BYTE* Bytes() const { return m_bytes; }

private:
    HGLOBAL m_hMem;
    const BYTE* m_bytes;
};

// Our CF_DIB block on the system clipboard. The system clipboard owns this object; on X it deletes
// it when another program takes the clipboard, which is how we learn there that our data is gone.
class DibMimeData : public QMimeData {
public:
    DibMimeData(HGLOBAL hDib, std::function<void()> onGone) : m_hDib(hDib), m_onGone(std::move(onGone)) {}
    ~DibMimeData() override {
        if (m_onGone)
            m_onGone();
    }
    DibMimeData(const DibMimeData&) = delete;
    DibMimeData& operator=(const DibMimeData&) = delete;

    // Replaced by ourselves: nothing to report.
    void Forget() { m_onGone = nullptr; }

    QStringList formats() const override {
        try {
            return {kBmpType, kPngType};
        } catch (...) {
            return {};
        }
    }
    bool hasFormat(const QString& mimeType) const override {
        return mimeType == kBmpType || mimeType == kPngType;
    }

protected:
    // Qt's event loop calls this for other programs and no exception may reach it: a request that
    // cannot be served (memory) is answered with no data, and a later one is tried afresh.
    QVariant retrieveData(const QString& mimeType, QMetaType) const override {
        try {
            return Bytes(mimeType);
        } catch (...) {
            return {};
        }
    }

private:
    QByteArray Bytes(const QString& mimeType) const {
        if (!hasFormat(mimeType))
            return {};
        if (mimeType == kPngType)
            return Png();
        if (m_bmp.isNull()) {
            const LockedBlock block(m_hDib);
            if (block.Bytes() == nullptr)
                return {};
            const std::vector<BYTE> bytes = PackedDibToBmpFile(block.Bytes(), GlobalSize(m_hDib));
            if (bytes.empty())
                return {};
            m_bmp =
                QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        }
        return m_bmp;
    }

    // Made from the block a row at a time. Output that cannot grow ends the PNG as a failed write,
    // so that no exception is thrown through libpng.
    QByteArray Png() const {
        if (m_png.isNull()) {
            const LockedBlock block(m_hDib);
            if (block.Bytes() == nullptr)
                return {};
            QByteArray png;
            const PngOutput output = [&png](const BYTE* data, size_t size) {
                try {
                    png.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
                    return true;
                } catch (...) {
                    return false;
                }
            };
            if (!PackedDibToPng(block.Bytes(), GlobalSize(m_hDib), output))
                return {};
            m_png = png;
        }
        return m_png;
    }

    HGLOBAL m_hDib;
    std::function<void()> m_onGone;
    mutable QByteArray m_bmp; // made on the first request
    mutable QByteArray m_png;
};

// Another program's picture, decoded by Qt, as a bottom-up 24-bpp block, 32 bpp where it has alpha.
// The size it states is checked before its pixels are decoded.
HGLOBAL DecodeForeignImage(const QByteArray& bytes, const char* format) {
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    DibLayout layout;
    if (!size.isValid() || size.isEmpty() || !CalcDibLayout(size.width(), size.height(), 32, 0, 40, layout))
        return NULL;
    QImage image = reader.read();
    if (image.isNull() || image.size() != size)
        return NULL;
    const bool alpha = image.hasAlphaChannel();
    image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    if (image.isNull())
        return NULL;
    const WORD bitCount = alpha ? 32 : 24;
    HGLOBAL hDib = AllocPackedDib(image.width(), image.height(), bitCount);
    if (hDib == NULL)
        return NULL;
    auto* block = static_cast<BYTE*>(GlobalLock(hDib));
    BITMAPINFOHEADER header;
    std::memcpy(&header, block, sizeof header);
    const size_t line = header.biSizeImage / static_cast<DWORD>(image.height());
    const size_t used = static_cast<size_t>(image.width()) * (bitCount / 8);
    BYTE* rows = block + sizeof header;
    // ARGB32 lies in memory as B, G, R, A on this little-endian platform: the DIB's order.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(rows + static_cast<size_t>(y) * line, image.constScanLine(image.height() - 1 - y), used);
    GlobalUnlock(hDib);
    return hDib;
}

} // namespace

class QtClipboard::Driver : public ClipboardDriver {
public:
    Driver() {
        SetClipboardDriver(this);
        // Qt reports every change of owner, ours and other programs' (on X through XFixes).
        m_changed = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed,
                                     [this](QClipboard::Mode mode) {
                                         if (mode == QClipboard::Clipboard)
                                             Changed();
                                     });
    }
    ~Driver() override {
        QObject::disconnect(m_changed);
        SetClipboardDriver(nullptr);
        // The system clipboard may still read our data (to hand it to a clipboard manager) after
        // this; the block stays until the process ends.
        if (m_offered != nullptr)
            m_offered->Forget();
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    void Publish(HGLOBAL hDib) override {
        if (m_offered != nullptr)
            m_offered->Forget();
        m_offered = nullptr;
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (hDib == NULL) {
            clipboard->clear();
            // We emptied it ourselves: nobody to ask until it changes again.
            m_foreign = ForeignOffer{};
            return;
        }
        m_offered = new DibMimeData(hDib, [this] {
            m_offered = nullptr;
            m_foreign.reset();
            ClipboardTakenElsewhere();
        });
        clipboard->setMimeData(m_offered);
        m_foreign.reset();
    }

    bool ForeignDibAvailable() override {
        const ForeignOffer offer = Foreign();
        return offer.bmp || offer.png;
    }

    HGLOBAL ReadForeignDib() override {
        const ForeignOffer offer = Foreign();
        const QMimeData* data = offer.bmp || offer.png ? QGuiApplication::clipboard()->mimeData() : nullptr;
        if (data == nullptr)
            return NULL;
        if (offer.bmp) {
            const QByteArray bytes = data->data(kBmpType);
            const ForeignBmpResult result = PackedDibFromBmpFile(
                reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<size_t>(bytes.size()));
            if (result.verdict == ForeignBmp::kTaken)
                return result.hDib;
            if (result.verdict == ForeignBmp::kConvert) {
                if (HGLOBAL hDib = DecodeForeignImage(bytes, "BMP"))
                    return hDib;
            }
        }
        if (offer.png) {
            const QByteArray bytes = data->data(kPngType);
            return PackedDibFromPng(reinterpret_cast<const BYTE*>(bytes.constData()),
                                    static_cast<size_t>(bytes.size()))
                .hDib;
        }
        return NULL;
    }

private:
    // On X the system clipboard deletes our object when another program takes over; on Wayland it
    // keeps it and shows the other program's data instead, so our data is gone once it is not the
    // one shown.
    void Changed() {
        m_foreign.reset();
        if (m_offered != nullptr && QGuiApplication::clipboard()->mimeData() != m_offered) {
            m_offered->Forget();
            m_offered = nullptr;
            ClipboardTakenElsewhere();
        }
    }

    struct ForeignOffer {
        bool bmp = false;
        bool png = false;
    };

    // Another program's formats, asked once per change of the clipboard: an owner that does not
    // answer costs Qt's whole timeout on every question, and Qt keeps no answer after one.
    ForeignOffer Foreign() {
        if (!m_foreign) {
            ForeignOffer offer;
            if (const QMimeData* data = QGuiApplication::clipboard()->mimeData()) {
                const QStringList formats = data->formats();
                offer.bmp = formats.contains(kBmpType);
                offer.png = formats.contains(kPngType);
            }
            m_foreign = offer;
        }
        return *m_foreign;
    }

    DibMimeData* m_offered = nullptr;      // the system clipboard's, while it holds our data
    std::optional<ForeignOffer> m_foreign; // unknown until asked after a change
    QMetaObject::Connection m_changed;
};

QtClipboard::QtClipboard() : m_driver(std::make_unique<Driver>()) {
}

QtClipboard::~QtClipboard() = default;
