// Connects the clipboard (platform/win32/clipboard.h) to the system clipboard of the running
// QGuiApplication while it lives. Our CF_DIB is offered to other programs as image/bmp and, made
// on request on a thread of its own, image/png; their image/bmp or image/png is read as CF_DIB.
#pragma once

#include <memory>

class QtClipboard {
public:
    QtClipboard();
    ~QtClipboard();
    QtClipboard(const QtClipboard&) = delete;
    QtClipboard& operator=(const QtClipboard&) = delete;

private:
    class Driver;
    std::unique_ptr<Driver> m_driver;
};
