/*
 * Ties device contexts to windows: GetDC builds one over a surface of its own, and ReleaseDC
 * deletes it.
 */
#include "platform/win32/window_dc.h"

pixmora::WindowDevice::WindowDevice(HWND hWnd, std::shared_ptr<pixmora::Surface> surface)
    : m_hWnd(hWnd), m_surface(std::move(surface)) {
}

int pixmora::WindowDevice::GetCaps(int index) const {
    return pixmora::GetScreenCaps(index, m_surface->Width(), m_surface->Height());
}

HDC GetDC(HWND hWnd) {
    if (!::IsWindow(hWnd)) {
        return nullptr;
    }
    // Nothing drawn here is shown, so one pixel suffices; GetCaps then passes on 1 x 1.
    return pixmora::CreateDeviceDC(
        std::make_shared<pixmora::WindowDevice>(hWnd, std::make_shared<pixmora::Surface>(1, 1)));
}

int ReleaseDC(HWND hWnd, HDC hDC) {
    // On a mismatch the context stays undeleted.
    if (hDC == nullptr || WindowFromDC(hDC) != hWnd) {
        return 0;
    }
    return ::DeleteDC(hDC) ? 1 : 0;
}
