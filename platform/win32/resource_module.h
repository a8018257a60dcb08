// The tables of a resource module as the resource compiler emits them: for each kind of resource,
// its entries sorted by id.
#pragma once

#include "platform/win32/resources.h"

#include <span>

namespace pixmora {

struct StringEntry {
    UINT id;
    const char* text;
};

struct MenuEntry {
    UINT id;
    const MenuItem* popups;
    std::size_t popupCount;
};

struct AcceleratorEntry {
    UINT id;
    const ACCEL* accels;
    std::size_t count;
};

struct BitmapEntry {
    UINT id;
    BitmapResource bitmap;
};

struct IconGroupEntry {
    UINT id;
    const IconImage* images;
    std::size_t count;
};

struct DialogEntry {
    UINT id;
    DialogTemplate dialog;
};

struct WordResourceEntry {
    UINT type;
    UINT id;
    const WORD* words;
    std::size_t count;
};

struct VersionEntry {
    UINT id;
    VersionInfo info;
};

struct ResourceModule {
    std::span<const StringEntry> strings;
    std::span<const MenuEntry> menus;
    std::span<const AcceleratorEntry> accelerators;
    std::span<const BitmapEntry> bitmaps;
    std::span<const IconGroupEntry> icons;
    std::span<const DialogEntry> dialogs;
    std::span<const WordResourceEntry> words;
    std::span<const VersionEntry> versions;
};

} // namespace pixmora
