#include "platform/qt/start_warmup.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QThread>

#include <fontconfig/fontconfig.h>

namespace {

// The work runs in 128 KiB of stack (64 KiB is too little), so 1 MiB leaves room; the default
// stack would hold 8 MiB of address space that a picture may need under an address-space limit.
constexpr uint kStackBytes = 1U << 20;

} // namespace

StartWarmup::StartWarmup()
    : m_thread(QThread::create([this] {
          FcInit();
          m_applicationReady.wait();
          if (QGuiApplication::instance() == nullptr)
              return;
          // The list, and the entries of the application font's family and fallbacks that the
          // metrics' match fills in, are the database's, shared by every thread.
          QFontDatabase::families();
          QFontMetrics(QGuiApplication::font()).height();
          // Loads every image-format plugin, as reading a standard icon's picture does.
          QImageReader::supportedImageFormats();
      })) {
    m_thread->setStackSize(kStackBytes);
    m_thread->start();
}

StartWarmup::~StartWarmup() {
    if (!m_bReady)
        m_applicationReady.count_down();
    m_thread->wait();
}

void StartWarmup::ApplicationReady() {
    m_bReady = true;
    m_applicationReady.count_down();
}
