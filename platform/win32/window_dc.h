// Device contexts of windows. A window's device draws into a surface of the window and names the
// window (WindowFromDC), so that the palette display knows which window realized a palette. The
// window system paints each window through such a device (its paint surface); GetDC hands out
// one that answers questions and realizes palettes, whose drawing does not reach the screen: what
// a window shows is painted when the window paints.
#pragma once

#include "platform/win32/gdi_device.h"

#include <memory>

namespace pixmora {

class WindowDevice : public GdiDevice {
public:
    WindowDevice(HWND hWnd, std::shared_ptr<Surface> surface);

    int GetCaps(int index) const override;
    Surface* GetSurface() override { return m_surface.get(); }
    // A device with a surface is never handed whole pictures.
    void DrawPicture(const RECT&, const RECT&, const Surface&) override {}
    HWND GetWindow() const override { return m_hWnd; }

private:
    HWND m_hWnd;
    std::shared_ptr<Surface> m_surface;
};

} // namespace pixmora

// A device context of the window's client area; NULL for a window that does not exist.
HDC GetDC(HWND hWnd);
// Releases a context from GetDC; 0 when it is not one of hWnd's.
int ReleaseDC(HWND hWnd, HDC hDC);
