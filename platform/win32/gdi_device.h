// Where the GDI's drawing lands, and the display it emulates. Memory device contexts draw into
// surface bitmaps; a device (a window, a printer) is wrapped in a device context of its own and
// either hands out a surface that the GDI draws into or takes each picture at its source resolution,
// or at its own where that is coarser.
#pragma once

#include "platform/win32/gdi.h"
#include "platform/win32/surface.h"
#include "platform/win32/window.h"

#include <functional>
#include <memory>

namespace pixmora {

class GdiDevice {
public:
    virtual ~GdiDevice() = default;

    // GetDeviceCaps for this device.
    virtual int GetCaps(int index) const = 0;
    // The pixels that the GDI draws into itself, or NULL for a device that takes whole pictures.
    virtual Surface* GetSurface() { return nullptr; }
    // A device without a surface receives the visible part of each blit in 32-bit colour, the device
    // rectangle it is to be scaled into (edges may lie outside the clip) and the clip rectangle, both
    // in device pixels. Along each axis the picture holds the source's own pixels, unless the source
    // has more of them than the visible destination: then it holds one pixel for each visible
    // destination pixel (the source pixel nearest to it), and its rectangle is cut to the clip. So
    // a picture is never larger than the clipped destination. Never called for a device with a
    // surface.
    virtual void DrawPicture(const RECT& rcDest, const RECT& rcClip, const Surface& picture) = 0;
    // The window a window's device draws into; NULL for every other device.
    virtual HWND GetWindow() const { return nullptr; }
};

// A device context for the device. Its drawable area is the surface, or HORZRES x VERTRES for a
// device without one. DeleteDC releases the context's hold on the device.
HDC CreateDeviceDC(std::shared_ptr<GdiDevice> device);

} // namespace pixmora

// The window of a window's device context (GdiDevice::GetWindow); NULL for any other context.
HWND WindowFromDC(HDC hdc);

namespace pixmora {

// The capabilities of the emulated screen for a drawing area of width x height pixels: what memory
// contexts report, and what a window device can answer.
int GetScreenCaps(int index, int width, int height);

// A printer's page as its driver measures it: the printable area in pixels and millimetres, and
// the resolution along each axis.
struct PrinterPage {
    int width;
    int height;
    int widthMM;
    int heightMM;
    int dpiX;
    int dpiY;
};

// The capabilities of a printer's page. Pixels are as wide as the vertical resolution is fine, so
// ASPECTX : ASPECTY is a pixel's width over its height.
int GetPrinterCaps(int index, const PrinterPage& page);

// A bitmap that draws into the surface, for memory device contexts; the surface lives as long as
// the bitmap or whoever else holds it.
HBITMAP CreateSurfaceBitmap(std::shared_ptr<Surface> surface);

// The screen the GDI emulates: true colour, or a 256-colour palette display with 20 static colours.
// PIXMORA_PALETTE_DISPLAY=1 in the environment chooses the palette display at the first use. The
// palette display keeps the system palette, realizes logical palettes into it and reports its
// changes; surfaces keep true colour on either display.
enum class DisplayKind { TrueColor, Palette };
DisplayKind GetDisplayKind();
// Switching resets the system palette to its static colours and forgets every realization.
void SetDisplayKind(DisplayKind kind);

// Called after a realization changed the system palette, with the device context that realized it,
// so that the window layer can tell the windows (WM_PALETTECHANGED). One handler; empty for none.
void SetSystemPaletteChangedHandler(std::function<void(HDC)> handler);

} // namespace pixmora
