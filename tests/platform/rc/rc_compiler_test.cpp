// The resource compiler on small scripts: what it reads from them, and the file:line and
// expectation it reports for broken ones.
#include "decoder/bmp_sizes.h"
#include "platform/rc/script.h"
#include "platform/win32/window_styles.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so every TEST_F has its own m_folder.
// Headers and pictures that a script names must be written through the same fixture before Parse
// or ErrorOf runs, since a name that cannot be found is itself an error.
class RcCompiler : public testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& text) const {
        return m_folder.Write(name, text);
    }

    // The two include folders let a script name both a header written by the test, such as
    // "ids.h", and a real one from the source tree, such as "platform/win32/window_styles.h".
    rc::Script Parse(const fs::path& script) const {
        return rc::ParseScript(script, {m_folder.Path(), PIXMORA_SOURCE_DIR});
    }

    // The error for the script, as "name:line: message" with the file's name only.
    std::string ErrorOf(const fs::path& script) const {
        // Only rc::CompileError is turned into text. Any other exception leaves the helper and
        // fails the test that called it.
        try {
            Parse(script);
        } catch (const rc::CompileError& error) {
            // The scratch folder's path is cut off so that the expected text can be a fixed
            // string. The name comes from the error itself, so a fault in an included header shows
            // the header's name and not the script's.
            return fs::path(error.Where().file).filename().string() + ":" +
                   std::to_string(error.Where().line) + ": " + error.Message();
        }
        // This text has no "name:line:" part, so it matches none of the expected errors and a
        // script accepted by mistake fails its case.
        return "no error";
    }

    ScratchFolder m_folder;
};

TEST_F(RcCompiler, ReadsDefinesStylesAndEscapes) {
    // IDS_HELLO is an expression over another macro: (7 + 1) gives 8, the key looked up below.
    Write("ids.h", "#pragma once\n#define IDM_MAIN 7\n#define IDS_HELLO (IDM_MAIN + 1)\n#define ID_GO 40\n");
    // The script mixes forms that must all be accepted: a header included twice, a block comment
    // that ends just before a keyword, a string entry with and without a comma, and a hexadecimal
    // id. The files read are ok.rc, ids.h and window_styles.h, which makes three although there
    // are three include lines besides the script.
    const fs::path script =
        Write("ok.rc", "#include \"ids.h\"\n"
                       "#include \"ids.h\"\n"
                       "#include \"platform/win32/window_styles.h\"\n"
                       "/* block\n comment */ STRINGTABLE\n"
                       "BEGIN\n"
                       "    IDS_HELLO, \"a\\tb\"\"c\\\\\"\n"
                       "    0x10 \"hex\"\n"
                       "END\n"
                       "IDM_MAIN MENU BEGIN POPUP \"&Go\" BEGIN MENUITEM \"&Now\", ID_GO, GRAYED\n"
                       "MENUITEM SEPARATOR END END\n"
                       "5 DIALOG 1, 2, 30, 40\n"
                       "BEGIN\n"
                       "    EDITTEXT 9, 1, 2, 3, 4, ES_READONLY | NOT WS_TABSTOP | NOT WS_BORDER\n"
                       "END\n");
    const rc::Script parsed = Parse(script);
    ASSERT_EQ(parsed.strings.size(), 2u);
    EXPECT_EQ(parsed.strings.at(8), "a\tb\"c\\");
    EXPECT_EQ(parsed.strings.at(16), "hex");
    ASSERT_EQ(parsed.menus.size(), 1u);
    ASSERT_EQ(parsed.menus[0].popups.size(), 1u);
    const rc::MenuNode& popup = parsed.menus[0].popups[0];
    EXPECT_EQ(popup.flags, MF_POPUP);
    ASSERT_EQ(popup.children.size(), 2u);
    EXPECT_EQ(popup.children[0].flags, MF_STRING | MF_GRAYED);
    EXPECT_EQ(popup.children[0].id, 40u);
    EXPECT_EQ(popup.children[1].flags, MF_SEPARATOR);
    ASSERT_EQ(parsed.dialogs.size(), 1u);
    // Without STYLE a dialog is a bordered popup with a system menu.
    EXPECT_EQ(parsed.dialogs[0].style, static_cast<DWORD>(WS_POPUP | WS_BORDER | WS_SYSMENU));
    // The script puts NOT before WS_TABSTOP and WS_BORDER, so neither may be left in the result,
    // while ES_READONLY joins the child and visible styles that the script never mentions.
    EXPECT_EQ(parsed.dialogs[0].controls[0].style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | ES_READONLY));
    // Every file read is a dependency of the build; a header read once counts once.
    EXPECT_EQ(parsed.files.size(), 3u);
}

// The text is saved as name + ".rc", so each name must be unique and must agree with the file name
// at the start of the error, unless the fault lies in a header.
struct BrokenScript {
    const char* name;
    const char* text;
    const char* error; // name:line: message
};

TEST_F(RcCompiler, BrokenScriptsReportFileLineAndWhatWasExpected) {
    Write("header.h", "#define GOOD 1\n#define BAD (2\n#ifdef GOOD\n");
    const BrokenScript cases[] = {
        {"unknown_name", "\n\nIDR_NOPE MENU\nBEGIN\nEND\n",
         "unknown_name.rc:3: expected a resource id (a number or a defined name), found 'IDR_NOPE'"},
        {"menu_not_closed", "1 MENU\nBEGIN\n  POPUP \"&File\"\n  BEGIN\n    MENUITEM \"&New\", 100\n  END\n",
         "menu_not_closed.rc:7: expected POPUP, MENUITEM or END to close the MENU, found end of file"},
        {"item_without_comma",
         "1 MENU\nBEGIN\n  POPUP \"&File\"\n  BEGIN\n    MENUITEM \"&New\" 100\n  END\nEND\n",
         "item_without_comma.rc:5: expected ',', found number 100"},
        {"bad_escape", "STRINGTABLE\nBEGIN\n  1 \"tab\\q\"\nEND\n",
         "bad_escape.rc:3: expected an escape \\n, \\t, \\r, \\\\ or \\\" in the string"},
        {"open_string", "STRINGTABLE\nBEGIN\n  1 \"never closed\nEND\n",
         "open_string.rc:3: expected '\"' to close the string"},
        {"duplicate_string", "STRINGTABLE\nBEGIN\n  1 \"a\"\n  2 \"b\"\n  1 \"c\"\nEND\n",
         "duplicate_string.rc:5: expected one string with id 1, found a second"},
        {"duplicate_menu", "1 MENU\nBEGIN\nEND\n1 MENU\nBEGIN\nEND\n",
         "duplicate_menu.rc:4: expected one MENU with id 1, found a second"},
        {"string_id_too_big", "STRINGTABLE\nBEGIN\n  70000 \"a\"\nEND\n",
         "string_id_too_big.rc:3: expected a string id from 0 to 65535, found 70000"},
        {"unknown_type", "1 CURSOR \"arrow.cur\"\n",
         "unknown_type.rc:1: expected MENU, ACCELERATORS, TOOLBAR, BITMAP, ICON, DIALOG or VERSIONINFO after "
         "the "
         "id, found 'CURSOR'"},
        {"accelerator_without_virtkey",
         "1 ACCELERATORS\nBEGIN\n  \"N\", 100, VIRTKEY, CONTROL\n  \"O\", 101\nEND\n",
         "accelerator_without_virtkey.rc:4: expected VIRTKEY among the accelerator's options"},
        {"lower_case_key", "1 ACCELERATORS\nBEGIN\n  \"n\", 100, VIRTKEY\nEND\n",
         "lower_case_key.rc:3: expected an upper-case letter or a digit as the key, found \"n\""},
        {"unknown_control",
         "1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", -1, 0, 0, 5, 5\n  LISTBOX 3, 0, 0, 5, 5\nEND\n",
         "unknown_control.rc:4: expected LTEXT, DEFPUSHBUTTON, EDITTEXT, ICON or END to close the DIALOG, "
         "found "
         "'LISTBOX'"},
        {"undefined_style",
         "#include \"platform/win32/window_styles.h\"\n1 DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP | "
         "WS_FANCY\nBEGIN\nEND\n",
         "undefined_style.rc:3: expected a style (a number or a defined name), found 'WS_FANCY'"},
        {"missing_include", "#include \"res/resource.h\"\n#include \"nowhere.h\"\n",
         "missing_include.rc:2: cannot find \"nowhere.h\" beside the script or in the include folders"},
        {"fault_in_header", "#include \"header.h\"\nSTRINGTABLE\nBEGIN\n  GOOD \"good\"\nEND\n",
         "header.h:3: expected #define, #include or #pragma once, found #ifdef"},
        {"macro_with_parameters", "#define TWICE(x) x x\n",
         "macro_with_parameters.rc:1: expected a space after TWICE: "
         "macros with parameters are not supported"},
        {"redefined", "#define A 1\n#define A 2\n",
         "redefined.rc:2: expected one definition of A, first at "},
        {"unbalanced", "#define B (2\nSTRINGTABLE\nBEGIN\n  B \"two\"\nEND\n",
         "unbalanced.rc:4: expected ')', found string \"two\""},
        {"missing_bitmap", "1 BITMAP \"nothing.bmp\"\n",
         "missing_bitmap.rc:1: cannot find \"nothing.bmp\" beside the script or in the include folders"},
        {"comment_not_closed", "STRINGTABLE\n/* open\n\n",
         "comment_not_closed.rc:2: expected '*/' to close this comment"},
        {"version_block_name", "1 VERSIONINFO\nBEGIN\n  BLOCK \"Other\"\n  BEGIN\n  END\nEND\n",
         "version_block_name.rc:3: expected \"StringFileInfo\" or \"VarFileInfo\", found string \"Other\""},
    };
    for (const BrokenScript& c : cases) {
        const fs::path script = Write(std::string(c.name) + ".rc", c.text);
        const std::string error = ErrorOf(script);
        // Only as many characters as the expected text has are compared. That lets the redefined
        // case stop at "first at " and leave out the place that follows; a shorter error is
        // compared whole and fails.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.name << ": " << error;
    }
}

// Unlike BrokenScript, the error here leaves out the "name.rc:3: " prefix, which the test adds.
// The bytes are a std::string because they contain zeros, at which a plain C string would end.
struct BrokenPicture {
    const char* name;
    std::string bytes;
    const char* error;
};

// Low byte first, as bitmap and icon files store numbers. The shift binds tighter than the mask,
// so the second byte is (v >> 8) & 0xFF: 0x1234 gives 34 12.
std::string Le16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}
std::string Le32(unsigned v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// A bitmap file of the given size with a 16-entry colour table and its pixels, cut to `keep` bytes.
std::string BitmapFile(unsigned width, unsigned height, unsigned bitCount, std::size_t keep) {
    // The product needs 64 bits: the huge picture has rows of 50000 bytes, and 100000 of them make
    // 5,000,000,000 bytes.
    const std::uint64_t stride = static_cast<std::uint64_t>(bmpdecode::RowStride(width, bitCount));
    const std::uint64_t pixels = stride * height;
    // The pixels start at 118: a 14-byte file header, the 40-byte picture header and 16 colours of
    // 4 bytes. For the huge picture the cast keeps only the low 32 bits of the file size.
    std::string file = "BM" + Le32(static_cast<unsigned>(118 + pixels)) + Le32(0) + Le32(118);
    file += Le32(40) + Le32(width) + Le32(height) + Le16(1) + Le16(bitCount) + Le32(0) + Le32(0) + Le32(0) +
            Le32(0) + Le32(0) + Le32(0);
    file += std::string(64, '\0');
    // Pixels are made only as far as `keep` reaches, so the huge picture never takes its 5 GB of
    // memory. With keep = 218 there is room for 100 of the 120 pixel bytes of a 16 x 15 picture;
    // with keep at or below 118 there is none.
    const std::uint64_t room = keep > file.size() ? keep - file.size() : 0;
    file += std::string(static_cast<std::size_t>(std::min(pixels, room)), '\x77');
    // The cut matters when `keep` ends inside the headers: 30 bytes leave 16 of the 40-byte
    // picture header.
    return file.substr(0, keep);
}

TEST_F(RcCompiler, BrokenPicturesAreReportedAtTheLineNamingThem) {
    // Each picture has one fault to find. The true_colour file, for example, holds all its 4 x 12
    // = 48 pixel bytes, so only its depth can be refused.
    const BrokenPicture cases[] = {
        {"cut_pixels", BitmapFile(16, 15, 4, 118 + 100),
         "expected the pixels within the image in cut_pixels.bmp"},
        {"cut_header", BitmapFile(16, 15, 4, 30),
         "expected a 40-byte bitmap header within the file in cut_header.bmp"},
        {"not_bmp", "GIF89a" + std::string(100, '\0'), "expected 'BM' at the start in not_bmp.bmp"},
        {"huge", BitmapFile(100000, 100000, 4, 118),
         "expected a bottom-up picture of 1 to 4096 pixels each way"},
        {"true_colour", BitmapFile(4, 4, 24, 118 + 48),
         "expected 1, 4 or 8 bits per pixel in true_colour.bmp"},
    };
    for (const BrokenPicture& c : cases) {
        Write(std::string(c.name) + ".bmp", c.bytes);
        const fs::path script = Write(std::string(c.name) + ".rc",
                                      "// pictures\n\n7 BITMAP \"" + std::string(c.name) + ".bmp\"\n");
        const std::string error = ErrorOf(script);
        const std::string expected = std::string(c.name) + ".rc:3: " + c.error;
        EXPECT_EQ(error.substr(0, expected.size()), expected) << c.name << ": " << error;
    }

    // An icon directory entry that points past the end of the file.
    const std::string icon = Le16(0) + Le16(1) + Le16(1) + std::string("\x20\x20\x10\x00", 4) + Le16(1) +
                             Le16(4) + Le32(744) + Le32(22);
    // The directory takes 6 bytes and its single entry 16, so the file ends at byte 22, just where
    // the entry claims that 744 bytes of image begin.
    Write("short.ico", icon);
    const fs::path script = Write("short.rc", "1 ICON \"short.ico\"\n");
    EXPECT_EQ(ErrorOf(script), "short.rc:1: expected each image within the file in short.ico");
}

// Runs the built tool through the shell, to check its exit code, its message and its output file
// together. The first string is good and the second is not, so an output file begun before the
// whole script was read would show.
TEST_F(RcCompiler, ToolReportsTheErrorAndWritesNothing) {
    const fs::path script = Write("broken.rc", "STRINGTABLE\nBEGIN\n  1 \"fine\"\n  2 oops\nEND\n");
    const fs::path output = fs::path(m_folder.Path("out.cpp"));
    const fs::path messages = fs::path(m_folder.Path("messages.txt"));
    // Each path is quoted so that a space in it does not split the argument, and the tool's error
    // stream goes to a file that the test can read afterwards.
    const std::string command = std::string("\"") + PIXMORA_RC + "\" --entry Module --output \"" +
                                output.string() + "\" \"" + script.string() + "\" 2> \"" + messages.string() +
                                "\"";
    const int status = std::system(command.c_str());
    // A status of -1 means that no child could be started, and then it holds no exit code for
    // WEXITSTATUS to extract.
    ASSERT_NE(status, -1);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_FALSE(fs::exists(output));
    const std::string line = ReadBytes(messages.string());
    // Searched for and not compared, so that whatever the tool prints before the file's name does
    // not matter.
    EXPECT_NE(line.find("broken.rc:4: expected the string's quoted text, found 'oops'"), std::string::npos)
        << line;
}

} // namespace
