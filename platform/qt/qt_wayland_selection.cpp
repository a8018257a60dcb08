#include "platform/qt/qt_wayland_selection.h"

#include "platform/qt/clipboard_block.h"
#include "platform/win32/clipboard_bmp.h"

#include <QGuiApplication>
#include <QObject>
// Qt 6.4 has no public way to its Wayland connection: the connection, and the serial of the last
// input event, come through the platform's native interface, whose class is in Qt's private
// headers (qt6-base-private-dev). Its names ("wl_display", "serial") are those Qt 6.4 answers;
// a later Qt offers them publicly as QNativeInterface::QWaylandApplication.
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Qt answers a request for its selection (wl_data_source.send) on the user-interface thread, with
// all the bytes in hand and in one blocking write: the window froze while a large picture was
// encoded as PNG (31 s for 46000 x 46000 pixels) and while a slow reader took a large BMP. Setting
// the selection again once the PNG is made is no way out: a compositor refuses a second selection
// made for the same input event, and Qt destroys its first source anyway, so the clipboard is lost.
//
// So the selection is ours: a wl_data_source on Qt's own connection (the compositor sees the client
// that has the keyboard), on an event queue of our own that a thread of ours dispatches beside
// Qt's readers of the same connection. Each request is written by a thread of its own: the BMP
// straight from the block, the PNG once the first request for it has made it (later requests wait
// for that one and take its bytes). The selection is set with the serial of the last input event
// Qt saw, as Qt's own clipboard sets it, since a Copy is made while its key or click is handled.
//
// The block is the clipboard's: it may be read until the next Offer or Withdraw, or until onTaken.
// Withdraw cuts short the transfers that read it and waits for them; a cancelled selection (another
// program took it) cuts them short too, and is reported once the last of them ended. A PNG already
// made is the writer's own and its transfer goes on.
namespace {

const char* const kBmpType = "image/bmp";
const char* const kPngType = "image/png";

// Our threads take none of the program's signals, which its user-interface thread handles. A
// SIGPIPE from a write to a reader that went away stays pending on the writer, which ends without
// taking it; the write fails with EPIPE. Faults stay deliverable.
void BlockSignals() {
    sigset_t set;
    sigfillset(&set);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP})
        sigdelset(&set, fault);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// An eventfd that stays readable once Raise was called.
class Signal {
public:
    Signal() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Signal() {
        if (m_fd >= 0)
            close(m_fd);
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    bool Valid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    void Raise() const {
        const uint64_t one = 1;
        while (write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

private:
    int m_fd;
};

// Writes all of the bytes to a reader, waiting while it is slow; false where the reader went away
// or one of the stop signals was raised.
bool WriteAll(int fd, const BYTE* data, size_t size, std::initializer_list<const Signal*> stops) {
    constexpr size_t kPiece = size_t{1} << 20;
    while (size > 0) {
        const ssize_t written = write(fd, data, std::min(size, kPiece));
        if (written > 0) {
            data += written;
            size -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0 || errno != EAGAIN)
            return false;
        pollfd fds[3] = {{fd, POLLOUT, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
        nfds_t count = 1;
        for (const Signal* stop : stops)
            fds[count++].fd = stop->Fd();
        if (poll(fds, count, -1) < 0 && errno != EINTR)
            return false;
        for (nfds_t i = 1; i < count; ++i)
            if (fds[i].revents != 0)
                return false;
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return false;
    }
    return true;
}

// One offer of a block: what its writers share.
struct OfferedBlock {
    explicit OfferedBlock(HGLOBAL hBlock) : hDib(hBlock) {}

    // The block is about to go: every reading of it stops.
    void Stop() {
        stopping.store(true, std::memory_order_relaxed);
        stop.Raise();
        const std::lock_guard guard(lock);
        changed.notify_all();
    }

    const HGLOBAL hDib;
    const Signal stop;
    std::atomic<bool> stopping{false};

    std::mutex lock; // guards what follows
    std::condition_variable changed;
    enum class Png { kNone, kMaking, kMade } png = Png::kNone;
    QByteArray pngBytes;    // once made
    int blockReaders = 0;   // writers that may still read the block
    bool cancelled = false; // another program took the selection
};

// The PNG, made by the first writer that asks and waited for by the others; empty where it could
// not be made (memory) or the offer was stopped. A PNG that could not be made is tried afresh by
// the next request.
QByteArray PngOf(OfferedBlock& offer) {
    std::unique_lock guard(offer.lock);
    if (offer.png == OfferedBlock::Png::kNone) {
        offer.png = OfferedBlock::Png::kMaking;
        guard.unlock();
        QByteArray bytes;
        {
            const LockedBlock block(offer.hDib);
            bytes = EncodePng(block.Bytes(), GlobalSize(offer.hDib), offer.stopping);
        }
        guard.lock();
        offer.png = bytes.isEmpty() ? OfferedBlock::Png::kNone : OfferedBlock::Png::kMade;
        offer.pngBytes = bytes;
        offer.changed.notify_all();
        return bytes;
    }
    offer.changed.wait(guard, [&offer] {
        return offer.png != OfferedBlock::Png::kMaking || offer.stopping.load(std::memory_order_relaxed);
    });
    return offer.png == OfferedBlock::Png::kMade ? offer.pngBytes : QByteArray();
}

void WriteBmp(OfferedBlock& offer, int fd, const Signal& ending) {
    const LockedBlock block(offer.hDib);
    BITMAPFILEHEADER file;
    if (!pixmora::BmpFileHeaderOf(block.Bytes(), GlobalSize(offer.hDib), file))
        return;
    if (WriteAll(fd, reinterpret_cast<const BYTE*>(&file), sizeof file, {&offer.stop, &ending}))
        WriteAll(fd, block.Bytes(), file.bfSize - sizeof file, {&offer.stop, &ending});
}

struct Writer {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
};

} // namespace

class QtWaylandSelection::Connection {
public:
    Connection(wl_display* display, std::function<void()> onTaken)
        : m_display(display), m_onTaken(std::move(onTaken)), m_queue(wl_display_create_queue(display)) {}

    ~Connection() {
        if (m_dispatcher.joinable()) {
            Withdraw();
            m_ending.Raise();
            m_dispatcher.join();
        }
        for (Writer& writer : m_writers)
            writer.thread.join();
        for (wl_data_offer* offer : m_offers)
            wl_data_offer_destroy(offer);
        if (m_device != nullptr) {
            if (m_managerVersion >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION)
                wl_data_device_release(m_device);
            else
                wl_data_device_destroy(m_device);
        }
        if (m_manager != nullptr)
            wl_data_device_manager_destroy(m_manager);
        if (m_seat != nullptr)
            wl_seat_destroy(m_seat);
        if (m_registry != nullptr)
            wl_registry_destroy(m_registry);
        wl_display_flush(m_display);
        if (m_queue != nullptr)
            wl_event_queue_destroy(m_queue);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Finds the seat and the data device manager on our own queue, then starts its thread. False
    // where either is missing or no thread can be had.
    bool Start() {
        if (m_queue == nullptr || !m_ending.Valid())
            return false;
        auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(m_display));
        if (wrapper == nullptr)
            return false;
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), m_queue);
        m_registry = wl_display_get_registry(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
        if (m_registry == nullptr || wl_registry_add_listener(m_registry, &kRegistryListener, this) != 0 ||
            wl_display_roundtrip_queue(m_display, m_queue) < 0 || m_seat == nullptr || m_manager == nullptr)
            return false;
        try {
            m_dispatcher = std::thread([this] { Dispatch(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    BOOL Offer(HGLOBAL hDib) {
        std::shared_ptr<OfferedBlock> offer;
        try {
            offer = std::make_shared<OfferedBlock>(hDib);
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
        if (!offer->stop.Valid())
            return FALSE;
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        const auto serial = static_cast<uint32_t>(reinterpret_cast<quintptr>(
            native != nullptr ? native->nativeResourceForIntegration("serial") : nullptr));
        {
            const std::lock_guard guard(m_lock);
            if (!HaveDevice())
                return FALSE;
            wl_data_source* source = wl_data_device_manager_create_data_source(m_manager);
            if (source == nullptr)
                return FALSE;
            wl_data_source_add_listener(source, &kSourceListener, this);
            wl_data_source_offer(source, kBmpType);
            wl_data_source_offer(source, kPngType);
            wl_data_device_set_selection(m_device, source, serial);
            m_source = source;
            m_offer = std::move(offer);
        }
        wl_display_flush(m_display);
        return TRUE;
    }

    void Withdraw() {
        std::shared_ptr<OfferedBlock> offer;
        {
            const std::lock_guard guard(m_lock);
            if (m_source != nullptr)
                wl_data_source_destroy(m_source);
            m_source = nullptr;
            offer = std::move(m_offer);
        }
        wl_display_flush(m_display);
        if (offer == nullptr)
            return;
        offer->Stop();
        std::unique_lock guard(offer->lock);
        offer->changed.wait(guard, [&offer] { return offer->blockReaders == 0; });
    }

private:
    // Our data device, made at the first offer, while a window of ours has the keyboard: a
    // compositor may keep one device per client that it does not focus (mutter drops the older
    // one), so a device made before that would silence Qt's, through which other programs'
    // selections come. Called under m_lock.
    bool HaveDevice() {
        if (m_device != nullptr)
            return true;
        if (QGuiApplication::focusWindow() == nullptr)
            return false;
        m_device = wl_data_device_manager_get_data_device(m_manager, m_seat);
        if (m_device != nullptr && wl_data_device_add_listener(m_device, &kDeviceListener, this) == 0)
            return true;
        if (m_device != nullptr)
            wl_data_device_destroy(m_device);
        m_device = nullptr;
        return false;
    }

    // Our queue, read beside Qt's readers of the connection: after prepare_read_queue no reader
    // takes events off the connection until every prepared reader has read or cancelled.
    void Dispatch() {
        BlockSignals();
        const int fd = wl_display_get_fd(m_display);
        for (;;) {
            while (wl_display_prepare_read_queue(m_display, m_queue) != 0) {
                const std::lock_guard guard(m_lock);
                if (wl_display_dispatch_queue_pending(m_display, m_queue) < 0)
                    return;
            }
            wl_display_flush(m_display);
            pollfd fds[2] = {{fd, POLLIN, 0}, {m_ending.Fd(), POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                wl_display_cancel_read(m_display);
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents != 0 || (fds[0].revents & POLLIN) == 0) {
                wl_display_cancel_read(m_display);
                if (fds[1].revents != 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                    return;
                continue;
            }
            if (wl_display_read_events(m_display) < 0)
                return;
            const std::lock_guard guard(m_lock);
            if (wl_display_dispatch_queue_pending(m_display, m_queue) < 0)
                return;
        }
    }

    // ---- on the dispatching thread (and the first round trip), under m_lock

    void Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        if (m_seat == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
            m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (m_manager == nullptr &&
                   std::strcmp(interface, wl_data_device_manager_interface.name) == 0) {
            m_managerVersion = std::min<uint32_t>(version, WL_DATA_DEVICE_RELEASE_SINCE_VERSION);
            m_manager = static_cast<wl_data_device_manager*>(
                wl_registry_bind(registry, name, &wl_data_device_manager_interface, m_managerVersion));
        }
    }

    // The compositor tells every data device of the client about each selection and drag; Qt
    // reads them on its own. Ours are let go as soon as they are announced.
    void ForgetOffers() {
        for (wl_data_offer* offer : m_offers)
            wl_data_offer_destroy(offer);
        m_offers.clear();
    }

    void Send(const char* mimeType, int32_t fd) {
        const bool png = std::strcmp(mimeType, kPngType) == 0;
        if (m_offer == nullptr || (!png && std::strcmp(mimeType, kBmpType) != 0)) {
            close(fd);
            return;
        }
        Reap();
        std::shared_ptr<OfferedBlock> offer = m_offer;
        try {
            auto ended = std::make_shared<std::atomic<bool>>(false);
            // Room first: a thread once started must be kept to be joined.
            m_writers.reserve(m_writers.size() + 1);
            {
                const std::lock_guard guard(offer->lock);
                ++offer->blockReaders;
            }
            try {
                std::thread thread([this, offer, png, fd, ended] {
                    Write(offer, png, fd);
                    ended->store(true, std::memory_order_release);
                });
                m_writers.push_back({std::move(thread), std::move(ended)});
            } catch (...) {
                LeaveBlock(offer);
                throw;
            }
        } catch (...) {
            // No thread or no memory: the reader gets nothing, and may ask again.
            close(fd);
        }
    }

    void Cancelled(wl_data_source* source) {
        wl_data_source_destroy(source);
        if (source != m_source)
            return;
        m_source = nullptr;
        bool bTaken = false;
        {
            const std::lock_guard guard(m_offer->lock);
            m_offer->cancelled = true;
            bTaken = m_offer->blockReaders == 0;
        }
        // Another program has the clipboard: what still reads our block (a reader that does not
        // read, the PNG being made) stops, so that our data is reported gone at once instead of
        // being pasted meanwhile. A PNG already made is the writers' own and goes on.
        m_offer->Stop();
        if (bTaken)
            PostTaken(m_offer);
    }

    // Joins the writers that have ended.
    void Reap() {
        const auto ended =
            std::stable_partition(m_writers.begin(), m_writers.end(), [](const Writer& writer) {
                return !writer.ended->load(std::memory_order_acquire);
            });
        for (auto it = ended; it != m_writers.end(); ++it)
            it->thread.join();
        m_writers.erase(ended, m_writers.end());
    }

    // ---- on a writer's thread

    void Write(const std::shared_ptr<OfferedBlock>& offer, bool png, int fd) {
        BlockSignals();
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0)
            fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        QByteArray bytes;
        if (png)
            bytes = PngOf(*offer);
        else
            WriteBmp(*offer, fd, m_ending);
        LeaveBlock(offer);
        if (!bytes.isEmpty())
            WriteAll(fd, reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<size_t>(bytes.size()),
                     {&m_ending});
        close(fd);
    }

    void LeaveBlock(const std::shared_ptr<OfferedBlock>& offer) {
        bool bTaken = false;
        {
            const std::lock_guard guard(offer->lock);
            bTaken = --offer->blockReaders == 0 && offer->cancelled;
            offer->changed.notify_all();
        }
        if (bTaken)
            PostTaken(offer);
    }

    // ---- reported on the user-interface thread

    void PostTaken(const std::shared_ptr<OfferedBlock>& offer) {
        QMetaObject::invokeMethod(
            &m_context,
            [this, offer] {
                {
                    const std::lock_guard guard(m_lock);
                    if (m_offer != offer)
                        return;
                    m_offer = nullptr;
                }
                m_onTaken();
            },
            Qt::QueuedConnection);
    }

    static const wl_registry_listener kRegistryListener;
    static const wl_data_device_listener kDeviceListener;
    static const wl_data_source_listener kSourceListener;

    wl_display* const m_display; // Qt's
    const std::function<void()> m_onTaken;
    wl_event_queue* const m_queue;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    wl_data_device_manager* m_manager = nullptr;
    uint32_t m_managerVersion = 1;
    wl_data_device* m_device = nullptr;
    const Signal m_ending; // raised at the end: the dispatching thread and every writer stop
    QObject m_context;     // where onTaken is posted; lives on the user-interface thread
    std::thread m_dispatcher;

    std::mutex m_lock;                  // guards what follows; held while our queue's events are dispatched
    wl_data_source* m_source = nullptr; // ours while the compositor holds it as the selection
    std::shared_ptr<OfferedBlock> m_offer; // the block's offer until Withdraw or onTaken
    std::vector<wl_data_offer*> m_offers;  // announced to our data device, not yet let go
    std::vector<Writer> m_writers;
};

const wl_registry_listener QtWaylandSelection::Connection::kRegistryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        static_cast<Connection*>(data)->Global(registry, name, interface, version);
    },
    [](void*, wl_registry*, uint32_t) {},
};

const wl_data_device_listener QtWaylandSelection::Connection::kDeviceListener = {
    [](void* data, wl_data_device*, wl_data_offer* offer) {
        auto* connection = static_cast<Connection*>(data);
        try {
            connection->m_offers.push_back(offer);
        } catch (const std::bad_alloc&) {
            wl_data_offer_destroy(offer);
        }
    },
    [](void*, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer*) {},
    [](void* data, wl_data_device*) { static_cast<Connection*>(data)->ForgetOffers(); },
    [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void* data, wl_data_device*) { static_cast<Connection*>(data)->ForgetOffers(); },
    [](void* data, wl_data_device*, wl_data_offer*) { static_cast<Connection*>(data)->ForgetOffers(); },
};

const wl_data_source_listener QtWaylandSelection::Connection::kSourceListener = {
    [](void*, wl_data_source*, const char*) {},
    [](void* data, wl_data_source*, const char* mimeType, int32_t fd) {
        static_cast<Connection*>(data)->Send(mimeType, fd);
    },
    [](void* data, wl_data_source* source) { static_cast<Connection*>(data)->Cancelled(source); },
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*) {},
    [](void*, wl_data_source*, uint32_t) {},
};

std::unique_ptr<QtWaylandSelection> QtWaylandSelection::Start(std::function<void()> onTaken) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = static_cast<wl_display*>(
        native != nullptr ? native->nativeResourceForIntegration("wl_display") : nullptr);
    if (display == nullptr)
        return nullptr;
    auto connection = std::make_unique<Connection>(display, std::move(onTaken));
    if (!connection->Start())
        return nullptr;
    return std::unique_ptr<QtWaylandSelection>(new QtWaylandSelection(std::move(connection)));
}

QtWaylandSelection::QtWaylandSelection(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)) {
}

QtWaylandSelection::~QtWaylandSelection() = default;

BOOL QtWaylandSelection::Offer(HGLOBAL hDib) {
    return m_connection->Offer(hDib);
}

void QtWaylandSelection::Withdraw() {
    m_connection->Withdraw();
}
