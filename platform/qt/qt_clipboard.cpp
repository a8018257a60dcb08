#include "platform/qt/qt_clipboard.h"

#include "platform/qt/clipboard_block.h"
#include "platform/win32/clipboard_bmp.h"
#include "platform/win32/clipboard_driver.h"
#include "platform/win32/clipboard_png.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#ifdef PIXMORA_HAVE_XCB
#include <xcb/xcb.h>
#endif
#ifdef PIXMORA_HAVE_WAYLAND
#include "platform/qt/qt_wayland_selection.h"
#endif

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

const QString kBmpType = QStringLiteral("image/bmp");
const QString kPngType = QStringLiteral("image/png");

// The PNG of a block, made on a thread of its own so that the user-interface thread goes on while a
// large picture is encoded (31 s for 46000 x 46000 pixels). The block stays locked and readable
// until the job is stopped or done; Stop ends the encoding at its next piece of output.
class PngJob {
public:
    // onDone runs on the thread of context once the PNG is made (or failed). Throws
    // std::system_error where no thread can be started.
    PngJob(HGLOBAL hDib, QObject* context, std::function<void()> onDone)
        : m_block(std::make_unique<LockedBlock>(hDib)), m_size(GlobalSize(hDib)) {
        m_thread = std::thread([this, context = QPointer<QObject>(context), onDone = std::move(onDone)] {
            m_png = EncodePng(m_block->Bytes(), m_size, m_stop);
            m_done.store(true, std::memory_order_release);
            if (context != nullptr)
                QMetaObject::invokeMethod(context, onDone, Qt::QueuedConnection);
        });
    }
    ~PngJob() { Stop(); }
    PngJob(const PngJob&) = delete;
    PngJob& operator=(const PngJob&) = delete;

    bool Done() const { return m_done.load(std::memory_order_acquire); }
    // Waits for the thread; the PNG is complete, or empty where it failed or was stopped.
    QByteArray Take() {
        if (m_thread.joinable())
            m_thread.join();
        return m_png;
    }
    void Stop() {
        m_stop.store(true, std::memory_order_relaxed);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::unique_ptr<LockedBlock> m_block;
    SIZE_T m_size;
    QByteArray m_png; // the thread's until it is joined
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Our CF_DIB block on the system clipboard. The system clipboard owns this object; on X it deletes
// it when another program takes the clipboard, which is how we learn there that our data is gone.
class DibMimeData : public QMimeData {
public:
    DibMimeData(HGLOBAL hDib, std::function<void()> onGone) : m_hDib(hDib), m_onGone(std::move(onGone)) {}
    ~DibMimeData() override {
        // The block may be freed once we are gone: the encoding stops reading it first.
        m_job.reset();
        if (m_onGone)
            m_onGone();
    }
    DibMimeData(const DibMimeData&) = delete;
    DibMimeData& operator=(const DibMimeData&) = delete;

    // Replaced by ourselves: nothing to report, and the block is no longer ours to read.
    void Forget() {
        m_onGone = nullptr;
        m_job.reset();
        m_bGone = true;
    }

    // Whether a request for the PNG would be answered at once.
    bool PngReady() const { return !m_png.isNull() || m_bGone || (m_job != nullptr && m_job->Done()); }
    // Starts making the PNG off this thread, unless it is under way; onDone runs on this thread
    // when it is made. False where no thread could be started: the PNG is then made on request.
    bool StartPng(std::function<void()> onDone) {
        if (m_job != nullptr || PngReady())
            return true;
        try {
            m_job = std::make_unique<PngJob>(m_hDib, this, std::move(onDone));
            return true;
        } catch (const std::system_error&) {
            return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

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
        if (!hasFormat(mimeType) || m_bGone)
            return {};
        if (mimeType == kPngType)
            return Png();
        if (m_bmp.isNull()) {
            const LockedBlock block(m_hDib);
            if (block.Bytes() == nullptr)
                return {};
            const std::vector<BYTE> bytes = pixmora::PackedDibToBmpFile(block.Bytes(), GlobalSize(m_hDib));
            if (bytes.empty())
                return {};
            m_bmp =
                QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        }
        return m_bmp;
    }

    // The encoding under way is waited for; without one (a request that was not held back, or no
    // thread to be had) the PNG is made here.
    QByteArray Png() const {
        if (m_png.isNull()) {
            if (m_job == nullptr) {
                const LockedBlock block(m_hDib);
                const std::atomic<bool> never{false};
                m_png = EncodePng(block.Bytes(), GlobalSize(m_hDib), never);
            } else {
                m_png = m_job->Take();
                m_job.reset();
            }
        }
        return m_png;
    }

    HGLOBAL m_hDib;
    std::function<void()> m_onGone;
    bool m_bGone = false;
    mutable std::unique_ptr<PngJob> m_job;
    mutable QByteArray m_bmp; // made on the first request
    mutable QByteArray m_png;
};

#ifdef PIXMORA_HAVE_XCB
// An atom by name; XCB_ATOM_NONE where the server does not answer.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
#endif

} // namespace

// On X, Qt answers another program's request for our data on the user-interface thread, with the
// data in hand. A request for the PNG that is not made yet is held back instead: the PNG is made
// on a thread of its own, and once it is there the request is sent to us again, for Qt to answer
// at once (in pieces, where it is large). A requestor may wait as long as it likes for the answer.
// On Wayland, Qt would answer with one blocking write on that thread: our data is offered there by
// a data source of our own (platform/qt/qt_wayland_selection.cpp), and Qt's clipboard serves only
// where that cannot be had, and for other programs' data.
class QtClipboard::Driver : public pixmora::ClipboardDriver, public QAbstractNativeEventFilter {
public:
    Driver() {
        pixmora::SetClipboardDriver(this);
#ifdef PIXMORA_HAVE_XCB
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
            m_connection = x11 != nullptr ? x11->connection() : nullptr;
            if (m_connection != nullptr) {
                m_clipboardAtom = InternAtom(m_connection, "CLIPBOARD");
                m_pngAtom = InternAtom(m_connection, "image/png");
                QCoreApplication::instance()->installNativeEventFilter(this);
            }
        }
#endif
#ifdef PIXMORA_HAVE_WAYLAND
        m_wayland = QtWaylandSelection::Start([] { pixmora::ClipboardTakenElsewhere(); });
#endif
        // Qt reports every change of owner, ours and other programs' (on X through XFixes).
        m_changed = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed,
                                     [this](QClipboard::Mode mode) {
                                         if (mode == QClipboard::Clipboard)
                                             Changed();
                                     });
    }
    ~Driver() override {
#ifdef PIXMORA_HAVE_WAYLAND
        m_wayland.reset();
#endif
#ifdef PIXMORA_HAVE_XCB
        if (m_connection != nullptr && QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
#endif
        QObject::disconnect(m_changed);
        pixmora::SetClipboardDriver(nullptr);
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
        // Requests held back for the data that goes are answered from what the clipboard holds now.
        SendHeldRequests();
#ifdef PIXMORA_HAVE_WAYLAND
        if (m_wayland != nullptr) {
            m_wayland->Withdraw();
            if (hDib != NULL && m_wayland->Offer(hDib)) {
                m_foreign.reset();
                return;
            }
        }
#endif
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
            SendHeldRequests();
            pixmora::ClipboardTakenElsewhere();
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
            if (HGLOBAL hDib = pixmora::PackedDibFromBmpFile(reinterpret_cast<const BYTE*>(bytes.constData()),
                                                             static_cast<size_t>(bytes.size()), m_refusal))
                return hDib;
        }
        if (offer.png) {
            const QByteArray bytes = data->data(kPngType);
            pixmora::ForeignPngResult result = pixmora::PackedDibFromPng(
                reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<size_t>(bytes.size()));
            if (result.hDib != NULL)
                return result.hDib;
            m_refusal = result.reason;
        }
        return NULL;
    }

    std::string ForeignRefusal() const override {
        return m_refusal;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
#ifdef PIXMORA_HAVE_XCB
        if (eventType != "xcb_generic_event_t" || m_offered == nullptr)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_SELECTION_REQUEST)
            return false;
        const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
        if (request->selection != m_clipboardAtom || request->target != m_pngAtom ||
            m_pngAtom == XCB_ATOM_NONE || m_offered->PngReady())
            return false;
        // Where no thread can be had, Qt answers as before, after making the PNG here.
        if (!m_offered->StartPng([this] { SendHeldRequests(); }))
            return false;
        try {
            m_held.push_back(*request);
        } catch (...) {
            return false;
        }
        return true;
#else
        (void)eventType;
        (void)message;
        return false;
#endif
    }

private:
    // Each request held back goes to our own window again: an event sent with no mask goes to the
    // client that made the window, that is to Qt, which answers it now that the PNG is made.
    void SendHeldRequests() {
#ifdef PIXMORA_HAVE_XCB
        if (m_connection == nullptr || m_held.empty())
            return;
        for (const xcb_selection_request_event_t& request : m_held) {
            xcb_selection_request_event_t copy = request;
            copy.response_type = XCB_SELECTION_REQUEST;
            xcb_send_event(m_connection, 0, copy.owner, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&copy));
        }
        m_held.clear();
        xcb_flush(m_connection);
#endif
    }

    // On X the system clipboard deletes our object when another program takes over; on Wayland it
    // keeps it and shows the other program's data instead, so our data is gone once it is not the
    // one shown.
    void Changed() {
        m_foreign.reset();
        if (m_offered != nullptr && QGuiApplication::clipboard()->mimeData() != m_offered) {
            m_offered->Forget();
            m_offered = nullptr;
            SendHeldRequests();
            pixmora::ClipboardTakenElsewhere();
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
#ifdef PIXMORA_HAVE_XCB
    xcb_connection_t* m_connection = nullptr; // Qt's, on X
    xcb_atom_t m_clipboardAtom = XCB_ATOM_NONE;
    xcb_atom_t m_pngAtom = XCB_ATOM_NONE;
    std::vector<xcb_selection_request_event_t> m_held; // requests for a PNG being made
#endif
#ifdef PIXMORA_HAVE_WAYLAND
    std::unique_ptr<QtWaylandSelection> m_wayland; // on Wayland, where it can be had
#endif
};

QtClipboard::QtClipboard() : m_driver(std::make_unique<Driver>()) {
}

QtClipboard::~QtClipboard() = default;
