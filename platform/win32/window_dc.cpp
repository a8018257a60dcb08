/*
 * GetDC gives each call its own device over a private surface of one pixel by one; ReleaseDC
 * deletes a context only if its device names the given window.
 */
#include "platform/win32/window_dc.h"

WindowDevice::WindowDevice(HWND hWnd, std::shared_ptr<Surface> surface)
    : m_hWnd(hWnd), m_surface(std::move(surface)) {
}

int WindowDevice::GetCaps(int index) const {
    return GetScreenCaps(index, m_surface->Width(), m_surface->Height());
}

HDC GetDC(HWND hWnd) {
    if (!::IsWindow(hWnd)) {
        return nullptr;
    }
    return CreateDeviceDC(std::make_shared<WindowDevice>(hWnd, std::make_shared<Surface>(1, 1)));
}

int ReleaseDC(HWND hWnd, HDC hDC) {
    if (hDC == nullptr || WindowFromDC(hDC) != hWnd) {
        return 0;
    }
    return ::DeleteDC(hDC) ? 1 : 0;
}
