// The graphics device interface: device contexts, bitmaps (DIB sections and 32-bit surfaces),
// logical palettes and the stretched blits between them. Objects are known by checked handles: a
// handle that is stale or of the wrong kind fails the call (NULL, 0 or FALSE), it is never followed.
// Used from the user-interface thread only.
#pragma once

#include "platform/win32/types.h"

DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HPALETTE);
// Any GDI object; every object handle converts to it.
using HGDIOBJ = void*;

using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1]; // palNumEntries entries follow the two words
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

static_assert(sizeof(PALETTEENTRY) == 4);
static_assert(offsetof(LOGPALETTE, palPalEntry) == 4);

// Colour modes of a bitmap information block.
constexpr UINT DIB_RGB_COLORS = 0; // RGBQUAD entries
constexpr UINT DIB_PAL_COLORS = 1; // 16-bit indices into the device context's logical palette

// Palette entry flags.
constexpr BYTE PC_RESERVED = 0x01;
constexpr BYTE PC_EXPLICIT = 0x02; // the entry's low-order word is a system palette index
constexpr BYTE PC_NOCOLLAPSE = 0x04;

// Raster operations: only the plain copy is drawn.
constexpr DWORD SRCCOPY = 0x00CC0020;

// Stretch modes. Every mode keeps the nearest source pixel, deleting or repeating rows and columns.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;

// GetDeviceCaps indices.
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int ASPECTX = 40;
constexpr int ASPECTY = 42;
constexpr int ASPECTXY = 44;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;

// RASTERCAPS bits.
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;

// Region kinds returned by the clipping calls.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

// Device contexts. A memory context starts with a 1 x 1 placeholder bitmap and the default palette
// selected, the default stretch mode BLACKONWHITE, origin (0, 0) and no clip. It draws into a
// surface bitmap (gdi_device.h); with a DIB section selected it is a source of blits only.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// Selects a bitmap into a memory context and returns the one selected before; NULL on failure (not a
// memory context, or a bitmap that another context holds). Palettes go through SelectPalette.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// A level of 1 or more, 0 on failure.
int SaveDC(HDC hdc);
// A positive level restores that state and drops the later ones; a negative one counts back from
// the last state saved.
BOOL RestoreDC(HDC hdc, int nSavedDC);
// The drawable area in logical coordinates: the target's bounds, cut by the clip rectangle.
int GetClipBox(HDC hdc, RECT* lprect);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
// Logical point (0, 0) lands on device point (x, y).
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL GetViewportOrgEx(HDC hdc, POINT* lppt);
// The previous mode, 0 for an unknown mode or a bad context.
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);

// DIB sections: bottom-up rows of the 32-bit-aligned scan-line length, zero-filled, at an address
// that stays fixed until DeleteObject. No file mapping (hSection must be NULL). A header of another
// depth than 1, 4, 8, 16, 24 or 32, compressed, with a negative width, a height that is not positive
// or sizes that do not fit is refused: NULL, and *ppvBits NULL.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                         DWORD offset);
// Entries of the colour table of the section selected in hdc; the number of entries copied.
UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq);
UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq);

// With pv NULL, the size the description needs. A section fills a DIBSECTION or a BITMAP, a palette
// its entry count as a WORD; the bytes written, 0 on failure.
int GetObject(HGDIOBJ h, int c, LPVOID pv);
// FALSE for a handle that is not a bitmap or palette, or that a device context still holds.
BOOL DeleteObject(HGDIOBJ ho);

// Logical palettes of 1 to 1024 entries; NULL otherwise.
HPALETTE CreatePalette(const LOGPALETTE* plpal);
UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries);
// The previous palette, NULL on failure.
HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
// The number of entries mapped anew into the system palette; GDI_ERROR on failure.
UINT RealizePalette(HDC hdc);
// 0 on a display without a palette.
UINT GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries);

constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// Copies the source rectangle of a DIB (bottom-up, ySrc counted from its bottom line) into the
// destination rectangle, stretched to the nearest pixel; the number of scan lines drawn, 0 on
// failure. Only SRCCOPY is drawn.
int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                  int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                  DWORD rop);
// Copies from the bitmap selected in a memory context, which it presents top-down.
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                int wSrc, int hSrc, DWORD rop);
