// A resource script as the compiler understands it, ready to be emitted as tables.
#pragma once

#include "platform/rc/compile_error.h"
#include "platform/win32/resources.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace rc {

// One type for all three menu entries. MF_POPUP in flags marks a popup, which has children and
// leaves id at 0; MF_SEPARATOR marks a separator, with neither text nor id; otherwise it is a
// command item.
struct MenuNode {
    UINT flags = MF_STRING;
    UINT id = 0;
    std::string text;
    std::vector<MenuNode> children;
};

struct Menu {
    UINT id = 0;
    std::vector<MenuNode> popups;
};

struct AcceleratorTable {
    UINT id = 0;
    std::vector<ACCEL> entries;
};

struct ToolBar {
    UINT id = 0;
    WORD buttonWidth = 0;
    WORD buttonHeight = 0;
    std::vector<WORD> items; // 0 for a separator
};

struct Dib {
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colors;
    std::vector<BYTE> bits;
};

struct Bitmap {
    UINT id = 0;
    Dib dib;
};

struct Icon {
    Dib dib;
    std::vector<BYTE> mask;
};

struct IconGroup {
    UINT id = 0;
    std::vector<Icon> images;
};

struct Control {
    pixmora::ControlClass kind = pixmora::ControlClass::Static;
    int id = 0;
    std::string text;
    // Set for ICON controls only; the other kinds leave it 0.
    UINT imageId = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
    UINT id = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    // Filled together with faceName by a FONT clause, in which case style includes DS_SETFONT.
    WORD pointSize = 0;
    std::string faceName;
    std::vector<Control> controls;
};

struct VersionTable {
    // Eight hex digits, language then code page.
    std::string name;
    std::vector<std::pair<std::string, std::string>> strings;
};

struct Version {
    UINT id = 0;
    VS_FIXEDFILEINFO fixed{};
    std::vector<VersionTable> tables;
    std::vector<pixmora::VersionTranslation> translations;
};

struct Script {
    // The map keeps strings in id order and each id once, across all string tables.
    std::map<UINT, std::string> strings;
    // ParseScript returns this and the other resource lists sorted by id, with no id twice in a
    // list. Code that fills a Script another way has to keep to that itself.
    std::vector<Menu> menus;
    std::vector<AcceleratorTable> accelerators;
    std::vector<ToolBar> toolbars;
    std::vector<Bitmap> bitmaps;
    std::vector<IconGroup> icons;
    std::vector<Dialog> dialogs;
    std::vector<Version> versions;
    std::vector<std::filesystem::path> files; // every file read, for the build's dependencies
};

// Reads a script and everything it names. Throws CompileError at the first fault.
Script ParseScript(const std::filesystem::path& script,
                   const std::vector<std::filesystem::path>& includeDirs);

} // namespace rc
