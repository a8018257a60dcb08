// Resources by id: strings, menus, accelerator tables, bitmaps, icons, dialog templates, custom
// blocks and the version block of a resource module, which the resource compiler emits from a
// resource script. What a loader returns points into the module's tables and lives as long as the
// program; a missing resource gives an empty result.
#pragma once

#include "platform/win32/types.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// One program's compiled resources (the tables themselves are in resource_module.h).
namespace pixmora {
struct ResourceModule;
} // namespace pixmora
using HINSTANCE = const pixmora::ResourceModule*;

// Copies string `uID` into the buffer, cut to cchBufferMax - 1 characters and terminated. Returns
// the characters copied; 0, with an empty buffer, when there is no such string. A buffer without
// room for the terminator is left alone.
int LoadString(HINSTANCE hInstance, UINT uID, LPTSTR lpBuffer, int cchBufferMax);

namespace pixmora {

// The whole text of string `uID`.
std::optional<std::string_view> FindString(HINSTANCE hInstance, UINT uID);

} // namespace pixmora

// Menus
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;

namespace pixmora {

// An item of a menu: a command (MF_STRING), a popup holding further items (MF_POPUP) or a
// separator (MF_SEPARATOR), possibly with MF_GRAYED.
struct MenuItem {
    UINT flags;
    UINT id; // the command; 0 for popups and separators
    const char* text;
    const MenuItem* children;
    std::size_t childCount;

    bool IsPopup() const { return (flags & MF_POPUP) != 0; }
    bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
    std::span<const MenuItem> Items() const { return {children, childCount}; }
    // The text before the tab, with its '&' mnemonic.
    std::string_view Label() const;
    // The key shown right-aligned: the text after the tab, empty without one.
    std::string_view ShownKey() const;
};

// The menu bar's popups, left to right; empty when there is no such menu.
std::span<const MenuItem> LoadMenuTree(HINSTANCE hInstance, UINT uID);

} // namespace pixmora

// Accelerator tables
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
    BYTE fVirt; // F... flags
    WORD key;   // a virtual key with FVIRTKEY
    WORD cmd;
};

namespace pixmora {

std::span<const ACCEL> LoadAcceleratorTable(HINSTANCE hInstance, UINT uID);

// A bitmap resource: a DIB with its header, colour table and bottom-up scan lines of
// CalcBytesPerLine bytes each.
struct BitmapResource {
    BITMAPINFOHEADER header;
    const RGBQUAD* colors;
    std::size_t colorCount;
    const BYTE* bits;
    std::size_t bitsSize;

    std::span<const RGBQUAD> Colors() const { return {colors, colorCount}; }
    std::span<const BYTE> Bits() const { return {bits, bitsSize}; }
};

const BitmapResource* LoadBitmapResource(HINSTANCE hInstance, UINT uID);

// One image of an icon: the picture as a DIB (header.biHeight is the image's own height) and its
// transparency mask, 1 bit per pixel in bottom-up scan lines of 32-bit words, where a set bit is a
// transparent pixel.
struct IconImage {
    BitmapResource image;
    const BYTE* mask;
    std::size_t maskSize;

    int Width() const { return image.header.biWidth; }
    int Height() const { return image.header.biHeight; }
    std::span<const BYTE> Mask() const { return {mask, maskSize}; }
    bool IsTransparent(int x, int y) const;
};

// The images of icon group `uID`, in the order of its file.
std::span<const IconImage> LoadIconGroup(HINSTANCE hInstance, UINT uID);

// Dialog templates. Positions and sizes are in dialog units.
enum class ControlClass { Button, Edit, Static };

struct DialogControl {
    ControlClass kind;
    int id; // -1 for controls that code never addresses
    const char* text;
    UINT imageId; // the icon an SS_ICON control shows, 0 otherwise
    DWORD style;
    short x;
    short y;
    short cx;
    short cy;
};

struct DialogTemplate {
    DWORD style;
    short x;
    short y;
    short cx;
    short cy;
    const char* caption;
    WORD pointSize; // with DS_SETFONT
    const char* faceName;
    const DialogControl* controls;
    std::size_t controlCount;

    std::span<const DialogControl> Controls() const { return {controls, controlCount}; }
};

const DialogTemplate* LoadDialogTemplate(HINSTANCE hInstance, UINT uID);

// Custom resources: little-endian 16-bit words of a type the caller knows (the framework's toolbar
// layout).
std::span<const WORD> LoadWordResource(HINSTANCE hInstance, UINT uType, UINT uID);

} // namespace pixmora

// Version block
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;

namespace pixmora {

struct VersionString {
    const char* key;
    const char* value;
};

// A StringFileInfo block: its language and code page as eight hex digits, and its keys in order.
struct VersionStringTable {
    const char* name;
    const VersionString* strings;
    std::size_t stringCount;

    std::span<const VersionString> Strings() const { return {strings, stringCount}; }
};

struct VersionTranslation {
    WORD language;
    WORD codePage;
};

struct VersionInfo {
    VS_FIXEDFILEINFO fixed;
    const VersionStringTable* tables;
    std::size_t tableCount;
    const VersionTranslation* translations;
    std::size_t translationCount;

    std::span<const VersionStringTable> Tables() const { return {tables, tableCount}; }
    std::span<const VersionTranslation> Translations() const { return {translations, translationCount}; }
    // The value of `key` in the first string table that has it.
    std::optional<std::string_view> Find(std::string_view key) const;
};

const VersionInfo* LoadVersionInfo(HINSTANCE hInstance, UINT uID);

} // namespace pixmora
