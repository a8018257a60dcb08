#include "platform/qt/qt_clipboard.h"

#include "platform/win32/clipboard_bmp.h"
#include "platform/win32/clipboard_driver.h"
#include "platform/win32/clipboard_png.h"

#include <QClipboard>
#include <QGuiApplication>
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
        m_refusal.clear();
        const ForeignOffer offer = Foreign();
        const QMimeData* data = offer.bmp || offer.png ? QGuiApplication::clipboard()->mimeData() : nullptr;
        if (data == nullptr)
            return NULL;
        if (offer.bmp) {
            const QByteArray bytes = data->data(kBmpType);
            if (HGLOBAL hDib = PackedDibFromBmpFile(reinterpret_cast<const BYTE*>(bytes.constData()),
                                                    static_cast<size_t>(bytes.size()), m_refusal))
                return hDib;
        }
        if (offer.png) {
            const QByteArray bytes = data->data(kPngType);
            ForeignPngResult result = PackedDibFromPng(reinterpret_cast<const BYTE*>(bytes.constData()),
                                                       static_cast<size_t>(bytes.size()));
            if (result.hDib != NULL)
                return result.hDib;
            m_refusal = result.reason;
        }
        return NULL;
    }

    std::string ForeignRefusal() const override { return m_refusal; }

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
    std::string m_refusal; // why the last read gave no bitmap
};

QtClipboard::QtClipboard() : m_driver(std::make_unique<Driver>()) {
}

QtClipboard::~QtClipboard() = default;
