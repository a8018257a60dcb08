#include "platform/qt/font_warmup.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

FontWarmup::FontWarmup()
    : m_thread([this] {
          FcInit();
          m_applicationReady.wait();
          if (QGuiApplication::instance() == nullptr)
              return;
          // The list is the database's, shared by every thread; the metrics match the font with
          // fontconfig, which leaves the match's patterns cached for the main thread's.
          QFontDatabase::families();
          QFontMetrics(QGuiApplication::font()).height();
      }) {
}

FontWarmup::~FontWarmup() {
    if (!m_bReady)
        m_applicationReady.count_down();
}

void FontWarmup::ApplicationReady() {
    m_bReady = true;
    m_applicationReady.count_down();
}
