#include "platform/qt/start_warmup.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>

#include <fontconfig/fontconfig.h>

StartWarmup::StartWarmup()
    : m_thread([this] {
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
      }) {
}

StartWarmup::~StartWarmup() {
    if (!m_bReady)
        m_applicationReady.count_down();
}

void StartWarmup::ApplicationReady() {
    m_bReady = true;
    m_applicationReady.count_down();
}
