// What the program's resources give when loaded by id, checked against the tables of the
// program's user interface.
#include "decoder/bmp_sizes.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/toolbar_layout.h"
#include "platform/win32/dialog_ids.h"
#include "platform/win32/resources.h"
#include "platform/win32/version_flags.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_styles.h"
#include "res/resource.h"
#include "res/resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Loads the program's menus, accelerators, toolbar, icons, strings, dialogs and version block
// through the resource handle and compares them with tables written out here. The helpers flatten
// or walk a loaded resource and match it entry by entry in order, so a moved item fails just as a
// changed one does. Pictures are judged by palette, size and pixel counts instead of a full copy
// of their bits. The string rows use bare numbers where other tables use names, and the id checks
// are what tie the two together. The tests share constants but no changing state, so they can run
// in any order.
struct NamedId {
    const char* name;
    // Signed and wide enough for both IDC_STATIC, which is -1, and framework ids such as 61445.
    long value;
    long expected;
};

// The # operator takes the argument before it is expanded, so ID_ROW(IDD_ABOUT, 100) becomes
// {"IDD_ABOUT", 100, 100} when the id has its right number. A failure then shows the id's name and
// not just two numbers. The macro lasts for the two id tables and is undefined after them.
#define ID_ROW(name, expected)                                                                               \
    { #name, name, expected }

// These numbers are keys into the resource tables, and the string test looks some of them up as
// plain literals, so renumbering an id here means changing that test too. IDOK and VS_VERSION_INFO
// may both be 1 because one names a dialog control and the other a version resource.
TEST(ResourceIds, ProgramIdsHaveTheirNumbers) {
    const NamedId rows[] = {
        ID_ROW(IDD_ABOUT, 100),
        ID_ROW(IDR_MAINFRAME, 128),
        ID_ROW(IDR_DIBTYPE, 129),
        ID_ROW(IDD_DIB_INFO, 130),
        ID_ROW(IDC_FILE_NAME, 1000),
        ID_ROW(IDC_BITS_PER_PIXEL, 1001),
        ID_ROW(IDC_COLOR_TABLE_SIZE, 1003),
        ID_ROW(IDC_WIDTH, 1004),
        ID_ROW(IDC_HEIGHT, 1005),
        ID_ROW(ID_CONVERT_1BPP, 32777),
        ID_ROW(ID_CONVERT_4BPP, 32778),
        ID_ROW(ID_CONVERT_8BPP, 32779),
        ID_ROW(ID_CONVERT_16BPP, 32780),
        ID_ROW(ID_CONVERT_24BPP, 32781),
        ID_ROW(ID_CONVERT_32BPP, 32782),
        ID_ROW(ID_FILE_INFO, 32783),
        ID_ROW(IDC_STATIC, -1),
        ID_ROW(IDOK, 1),
        ID_ROW(VS_VERSION_INFO, 1),
    };
    for (const NamedId& row : rows)
        EXPECT_EQ(row.value, row.expected) << row.name;
}

// Some names stand for the same number on purpose: the View commands for the toolbar and status
// bar equal the window ids AFX_IDW_TOOLBAR and AFX_IDW_STATUS_BAR, 59392 and 59393. A change to
// one of such a pair has to be made to the other.
TEST(ResourceIds, FrameworkIdsHaveTheirNumbers) {
    const NamedId rows[] = {
        ID_ROW(ID_SEPARATOR, 0),
        ID_ROW(AFX_IDS_APP_TITLE, 57344),
        ID_ROW(AFX_IDS_IDLEMESSAGE, 57345),
        ID_ROW(ID_FILE_NEW, 57600),
        ID_ROW(ID_FILE_OPEN, 57601),
        ID_ROW(ID_FILE_CLOSE, 57602),
        ID_ROW(ID_FILE_SAVE, 57603),
        ID_ROW(ID_FILE_SAVE_AS, 57604),
        ID_ROW(ID_FILE_PAGE_SETUP, 57605),
        ID_ROW(ID_FILE_PRINT_SETUP, 57606),
        ID_ROW(ID_FILE_PRINT, 57607),
        ID_ROW(ID_FILE_PRINT_DIRECT, 57608),
        ID_ROW(ID_FILE_PRINT_PREVIEW, 57609),
        ID_ROW(ID_FILE_MRU_FILE1, 57616),
        ID_ROW(ID_FILE_MRU_FILE16, 57631),
        ID_ROW(ID_EDIT_CLEAR, 57632),
        ID_ROW(ID_EDIT_CLEAR_ALL, 57633),
        ID_ROW(ID_EDIT_COPY, 57634),
        ID_ROW(ID_EDIT_CUT, 57635),
        ID_ROW(ID_EDIT_FIND, 57636),
        ID_ROW(ID_EDIT_PASTE, 57637),
        ID_ROW(ID_EDIT_REPEAT, 57640),
        ID_ROW(ID_EDIT_REPLACE, 57641),
        ID_ROW(ID_EDIT_SELECT_ALL, 57642),
        ID_ROW(ID_EDIT_UNDO, 57643),
        ID_ROW(ID_EDIT_REDO, 57644),
        ID_ROW(ID_WINDOW_NEW, 57648),
        ID_ROW(ID_WINDOW_ARRANGE, 57649),
        ID_ROW(ID_WINDOW_CASCADE, 57650),
        ID_ROW(ID_WINDOW_TILE_HORZ, 57651),
        ID_ROW(ID_WINDOW_TILE_VERT, 57652),
        ID_ROW(ID_WINDOW_SPLIT, 57653),
        ID_ROW(ID_APP_ABOUT, 57664),
        ID_ROW(ID_APP_EXIT, 57665),
        ID_ROW(ID_NEXT_PANE, 57680),
        ID_ROW(ID_PREV_PANE, 57681),
        ID_ROW(ID_INDICATOR_EXT, 59136),
        ID_ROW(ID_INDICATOR_CAPS, 59137),
        ID_ROW(ID_INDICATOR_NUM, 59138),
        ID_ROW(ID_INDICATOR_SCRL, 59139),
        ID_ROW(ID_INDICATOR_OVR, 59140),
        ID_ROW(ID_INDICATOR_REC, 59141),
        ID_ROW(ID_VIEW_TOOLBAR, 59392),
        ID_ROW(ID_VIEW_STATUS_BAR, 59393),
        ID_ROW(AFX_IDW_TOOLBAR, 59392),
        ID_ROW(AFX_IDW_STATUS_BAR, 59393),
        ID_ROW(AFX_IDS_SCSIZE, 61184),
        ID_ROW(AFX_IDS_SCCLOSE, 61190),
        ID_ROW(AFX_IDS_SCRESTORE, 61202),
        ID_ROW(AFX_IDS_SCTASKLIST, 61203),
        ID_ROW(AFX_IDS_MDICHILD, 61215),
        ID_ROW(AFX_IDS_PREVIEW_CLOSE, 61445),
    };
    for (const NamedId& row : rows)
        EXPECT_EQ(row.value, row.expected) << row.name;
    // The recent-file and system-menu ids run without gaps between the ends checked above.
    EXPECT_EQ(ID_FILE_MRU_FILE16 - ID_FILE_MRU_FILE1, 15);
    // 61190 - 61184 = 6, so seven ids lie in this run. The later system-menu ids, from 61202 on,
    // are not part of it.
    EXPECT_EQ(AFX_IDS_SCCLOSE - AFX_IDS_SCSIZE, 6);
}

#undef ID_ROW

// Menus, one row per item: popups at depth 0, their items at depth 1.
struct MenuRow {
    int depth;
    // Compared as a whole, so a stray or missing flag such as MF_GRAYED fails the row.
    UINT flags;
    // Zero for popups and separators, which send no command.
    UINT id;
    const char* text;
};

// MF_POPUP marks the rows whose items follow one level deeper; the expected tables carry the
// nesting in the depth column alone.
constexpr UINT POPUP = MF_POPUP;
constexpr UINT SEP = MF_SEPARATOR;
// MF_STRING is zero in Win32, so a plain ITEM row demands that no flag at all is set, and ITEM |
// MF_GRAYED comes to MF_GRAYED alone.
constexpr UINT ITEM = MF_STRING;

// Walks the tree depth first: an item's own row goes in before the rows of its children, which
// gives the order in which a menu script is read. The recursion ends at items whose Items() is
// empty. The rows hold pointers to the texts and not copies, so they are good only while the
// menu's texts live.
std::vector<MenuRow> Flatten(std::span<const pixmora::MenuItem> items, int depth = 0) {
    std::vector<MenuRow> rows;
    for (const pixmora::MenuItem& item : items) {
        rows.push_back({depth, item.flags, item.id, item.text});
        // The child rows come back already flattened with their final depths, so appending them in
        // order is enough. For the View popup at depth 0 this adds its two commands at depth 1.
        for (const MenuRow& row : Flatten(item.Items(), depth + 1))
            rows.push_back(row);
    }
    return rows;
}

// Takes the menu by id, flattens it and compares it row by row with the expected table. The ASSERT
// inside leaves this helper only, and the calling test then goes on to its end.
void ExpectMenu(UINT id, const std::vector<MenuRow>& expected) {
    const std::vector<MenuRow> actual = Flatten(pixmora::LoadMenuTree(PixmoraResourceHandle(), id));
    // Both vectors are indexed by the one counter below, so unequal sizes must stop here before a
    // read goes past the shorter one.
    ASSERT_EQ(actual.size(), expected.size()) << "menu " << id;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The trace gives the row number and the expected text, which tells apart rows that look
        // the same, such as the separators.
        SCOPED_TRACE("menu " + std::to_string(id) + " row " + std::to_string(i) + " " + expected[i].text);
        EXPECT_EQ(actual[i].depth, expected[i].depth);
        EXPECT_EQ(actual[i].flags, expected[i].flags);
        EXPECT_EQ(actual[i].id, expected[i].id);
        // Compares the characters and not the pointers, as the two texts are stored in different
        // places.
        EXPECT_STREQ(actual[i].text, expected[i].text);
    }
}

// The menu under IDR_MAINFRAME has no commands that need a document, such as Close, Save or
// Convert. Recent File is a greyed placeholder item under the first recent-file id.
TEST(Menus, MainFrameMenuItemByItem) {
    ExpectMenu(IDR_MAINFRAME, {
                                  {0, POPUP, 0, "&File"},
                                  {1, ITEM, ID_FILE_NEW, "&New\tCtrl+N"},
                                  {1, ITEM, ID_FILE_OPEN, "&Open...\tCtrl+O"},
                                  {1, SEP, 0, ""},
                                  {1, ITEM, ID_FILE_PRINT_SETUP, "P&rint Setup..."},
                                  {1, SEP, 0, ""},
                                  {1, ITEM | MF_GRAYED, ID_FILE_MRU_FILE1, "Recent File"},
                                  {1, SEP, 0, ""},
                                  {1, ITEM, ID_APP_EXIT, "E&xit"},
                                  {0, POPUP, 0, "&View"},
                                  {1, ITEM, ID_VIEW_TOOLBAR, "&Toolbar"},
                                  {1, ITEM, ID_VIEW_STATUS_BAR, "&Status Bar"},
                                  {0, POPUP, 0, "&Help"},
                                  {1, ITEM, ID_APP_ABOUT, "&About Pixmora..."},
                              });
}

// The order of the first popup matters beyond this table: the test of labels and shown keys picks
// its items by position, with Save at 3, Save As at 4 and a separator at 5. Inserting an item
// before those shifts that test as well.
TEST(Menus, DocumentMenuItemByItem) {
    ExpectMenu(IDR_DIBTYPE, {
                                {0, POPUP, 0, "&File"},
                                {1, ITEM, ID_FILE_NEW, "&New\tCtrl+N"},
                                {1, ITEM, ID_FILE_OPEN, "&Open...\tCtrl+O"},
                                {1, ITEM, ID_FILE_CLOSE, "&Close"},
                                {1, ITEM, ID_FILE_SAVE, "&Save\tCtrl+S"},
                                {1, ITEM, ID_FILE_SAVE_AS, "Save &As..."},
                                {1, SEP, 0, ""},
                                {1, ITEM, ID_FILE_INFO, "&Info about bitmap"},
                                {1, SEP, 0, ""},
                                {1, ITEM, ID_FILE_PRINT, "&Print...\tCtrl+P"},
                                {1, ITEM, ID_FILE_PRINT_PREVIEW, "Print Pre&view"},
                                {1, ITEM, ID_FILE_PRINT_SETUP, "P&rint Setup..."},
                                {1, SEP, 0, ""},
                                {1, ITEM | MF_GRAYED, ID_FILE_MRU_FILE1, "Recent File"},
                                {1, SEP, 0, ""},
                                {1, ITEM, ID_APP_EXIT, "E&xit"},
                                {0, POPUP, 0, "&Edit"},
                                {1, ITEM, ID_EDIT_UNDO, "&Undo\tCtrl+Z"},
                                {1, SEP, 0, ""},
                                {1, ITEM, ID_EDIT_CUT, "Cu&t\tCtrl+X"},
                                {1, ITEM, ID_EDIT_COPY, "&Copy\tCtrl+C"},
                                {1, ITEM, ID_EDIT_PASTE, "&Paste\tCtrl+V"},
                                {0, POPUP, 0, "&Convert to"},
                                {1, ITEM, ID_CONVERT_1BPP, "1 bpp"},
                                {1, ITEM, ID_CONVERT_4BPP, "4 bpp"},
                                {1, ITEM, ID_CONVERT_8BPP, "8 bpp"},
                                {1, ITEM, ID_CONVERT_16BPP, "16 bpp"},
                                {1, ITEM, ID_CONVERT_24BPP, "24 bpp"},
                                {1, ITEM, ID_CONVERT_32BPP, "32 bpp"},
                                {0, POPUP, 0, "&View"},
                                {1, ITEM, ID_VIEW_TOOLBAR, "&Toolbar"},
                                {1, ITEM, ID_VIEW_STATUS_BAR, "&Status Bar"},
                                {0, POPUP, 0, "&Window"},
                                {1, ITEM, ID_WINDOW_NEW, "&New Window"},
                                {1, ITEM, ID_WINDOW_CASCADE, "&Cascade"},
                                {1, ITEM, ID_WINDOW_TILE_HORZ, "&Tile"},
                                {1, ITEM, ID_WINDOW_ARRANGE, "&Arrange Icons"},
                                {0, POPUP, 0, "&Help"},
                                {1, ITEM, ID_APP_ABOUT, "&About Pixmora..."},
                            });
}

// The tab in an item's text parts the label from the key shown beside it, so "&Save\tCtrl+S" gives
// "&Save" and "Ctrl+S". The shown key is text only; the keys that work are in the accelerator
// table, which has its own test.
TEST(Menus, ItemTextSplitsIntoLabelAndShownKey) {
    const std::span<const pixmora::MenuItem> file =
        pixmora::LoadMenuTree(PixmoraResourceHandle(), IDR_DIBTYPE)[0].Items();
    // Label() keeps the ampersand that marks the mnemonic, so a caller that wants bare text has to
    // deal with it.
    EXPECT_EQ(file[3].Label(), "&Save");
    EXPECT_EQ(file[3].ShownKey(), "Ctrl+S");
    EXPECT_EQ(file[4].Label(), "Save &As...");
    // With no tab in the text, the whole of it is the label and the shown key is empty.
    EXPECT_EQ(file[4].ShownKey(), "");
    EXPECT_TRUE(file[5].IsSeparator());
    EXPECT_FALSE(file[5].IsPopup());
}

// IDD_ABOUT is a real id, but of a dialog, so the lookup must go by resource kind as well as
// number. A null handle must give an empty tree too.
TEST(Menus, UnknownIdGivesNothing) {
    EXPECT_TRUE(pixmora::LoadMenuTree(PixmoraResourceHandle(), IDD_ABOUT).empty());
    EXPECT_TRUE(pixmora::LoadMenuTree(nullptr, IDR_MAINFRAME).empty());
}

// FVIRTKEY makes the key field a virtual-key code, and for letters that code equals the capital
// letter, hence 'N' and 'O'. Undo, cut, copy and paste have two entries each, the Ctrl key and an
// older one such as Alt+Backspace, so a command can appear twice while its key combination does
// not.
TEST(Accelerators, FourteenVirtualKeyEntriesInOrder) {
    const ACCEL expected[] = {
        {FVIRTKEY | FCONTROL, 'N', ID_FILE_NEW},
        {FVIRTKEY | FCONTROL, 'O', ID_FILE_OPEN},
        {FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
        {FVIRTKEY | FCONTROL, 'P', ID_FILE_PRINT},
        {FVIRTKEY | FCONTROL, 'Z', ID_EDIT_UNDO},
        {FVIRTKEY | FCONTROL, 'X', ID_EDIT_CUT},
        {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
        {FVIRTKEY | FCONTROL, 'V', ID_EDIT_PASTE},
        {FVIRTKEY | FALT, VK_BACK, ID_EDIT_UNDO},
        {FVIRTKEY | FSHIFT, VK_DELETE, ID_EDIT_CUT},
        {FVIRTKEY | FCONTROL, VK_INSERT, ID_EDIT_COPY},
        {FVIRTKEY | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
        {FVIRTKEY, VK_F6, ID_NEXT_PANE},
        {FVIRTKEY | FSHIFT, VK_F6, ID_PREV_PANE},
    };
    const std::span<const ACCEL> table =
        pixmora::LoadAcceleratorTable(PixmoraResourceHandle(), IDR_MAINFRAME);
    // Guards the indexing of the expected rows in the loop below.
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Counts from one here, while the menu and string helpers count or name their rows in
        // their own way.
        SCOPED_TRACE("accelerator " + std::to_string(i + 1));
        EXPECT_EQ(table[i].fVirt, expected[i].fVirt);
        EXPECT_EQ(table[i].key, expected[i].key);
        EXPECT_EQ(table[i].cmd, expected[i].cmd);
    }
    // The document type brings no table of its own.
    EXPECT_TRUE(pixmora::LoadAcceleratorTable(PixmoraResourceHandle(), IDR_DIBTYPE).empty());
}

// The block is a row of words: version 1, button width 16, button height 15, a count of 12, then
// that many command ids. Zero is a separator and counts as an item, so the 12 items are nine
// buttons and three separators, which agrees with the nine glyphs in the toolbar bitmap.
TEST(ToolBar, LayoutWordsGiveVersionSizeAndItems) {
    const std::vector<WORD> expected = {1,
                                        16,
                                        15,
                                        12,
                                        ID_FILE_NEW,
                                        ID_FILE_OPEN,
                                        ID_FILE_SAVE,
                                        ID_SEPARATOR,
                                        ID_EDIT_CUT,
                                        ID_EDIT_COPY,
                                        ID_EDIT_PASTE,
                                        ID_SEPARATOR,
                                        ID_FILE_INFO,
                                        ID_SEPARATOR,
                                        ID_FILE_PRINT,
                                        ID_APP_ABOUT};
    const std::span<const WORD> words =
        pixmora::LoadWordResource(PixmoraResourceHandle(), RT_TOOLBAR, IDR_MAINFRAME);
    // A span has no equality of its own, so the words are copied into a vector to compare both
    // length and contents.
    EXPECT_EQ(std::vector<WORD>(words.begin(), words.end()), expected);

    const std::optional<pixmora::ToolBarLayout> layout =
        pixmora::LoadToolBarLayout(PixmoraResourceHandle(), IDR_MAINFRAME);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->version, 1);
    EXPECT_EQ(layout->buttonWidth, 16);
    EXPECT_EQ(layout->buttonHeight, 15);
    // Skips the four header words and widens the remaining ones from WORD to UINT, the type in
    // which the layout keeps its items.
    EXPECT_EQ(layout->items, std::vector<UINT>(expected.begin() + 4, expected.end()));
}

// Feeds hand-made blocks to the parser without going through a resource. The count word decides: a
// block with count 3 and two ids is refused, while one with count 1 and two words after it is
// accepted, as extra words do no harm. A count of zero is a valid, empty toolbar.
TEST(ToolBar, MalformedLayoutBlocksAreRefused) {
    struct Case {
        const char* name;
        std::vector<WORD> words;
        bool accepted;
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"header cut short", {1, 16, 15}, false},
        {"other version", {2, 16, 15, 0}, false},
        {"fewer items than counted", {1, 16, 15, 3, 57600, 0}, false},
        {"no items", {1, 16, 15, 0}, true},
        {"words beyond the items", {1, 16, 15, 1, 57600, 7}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixmora::ParseToolBarLayout(c.words).has_value(), c.accepted) << c.name;
    // The loader must also give no layout when the id has no toolbar resource.
    EXPECT_FALSE(pixmora::LoadToolBarLayout(PixmoraResourceHandle(), IDR_DIBTYPE).has_value());
}

// The 16-colour default table.
const RGBQUAD kDefaultColors[16] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0},
};

// Compares field by field because RGBQUAD has no equality operator, and leaves the reserved byte
// out. RGBQUAD stores blue first, so {0, 0, 128, 0} in the table is dark red. The size is asserted
// first, as the loop reads 16 entries whatever was passed.
void ExpectDefaultColors(std::span<const RGBQUAD> colors) {
    ASSERT_EQ(colors.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(colors[i].rgbRed, kDefaultColors[i].rgbRed) << "entry " << i;
        EXPECT_EQ(colors[i].rgbGreen, kDefaultColors[i].rgbGreen) << "entry " << i;
        EXPECT_EQ(colors[i].rgbBlue, kDefaultColors[i].rgbBlue) << "entry " << i;
    }
}

// Reads one palette index from an uncompressed 4-bit picture. Callers count y from the top, while
// the rows are stored from the bottom up. Nothing here checks x or y, so they must lie inside the
// picture.
int PixelIndex4(const pixmora::BitmapResource& bitmap, int x, int yFromTop) {
    const std::size_t stride = static_cast<std::size_t>(bmpdecode::RowStride(bitmap.header.biWidth, 4));
    // With a height of 15, the top row y = 0 is stored row 14 and y = 14 is stored row 0. This
    // needs a positive biHeight, since a negative one stands for top-down rows.
    const std::size_t row = static_cast<std::size_t>(bitmap.header.biHeight - 1 - yFromTop);
    const BYTE byte = bitmap.bits[row * stride + static_cast<std::size_t>(x) / 2];
    // Two pixels share a byte with the left one in the high half: x = 4 and x = 5 both read byte 2
    // of the row, the first its upper four bits and the second its lower four.
    return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

// An index into the default colours, where entry 7 is {192, 192, 192}; the glyph test takes it as
// the background.
constexpr int kLightGrey = 7;

// Nine glyphs of 16 by 15 pixels lie side by side, hence the width of 9 * 16 = 144. They must keep
// the toolbar's button size and number, or the pictures no longer line up with the buttons.
TEST(ToolBar, GlyphBitmapHoldsNineGlyphsOnLightGrey) {
    const pixmora::BitmapResource* bitmap =
        pixmora::LoadBitmapResource(PixmoraResourceHandle(), IDR_MAINFRAME);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->header.biWidth, 144);
    EXPECT_EQ(bitmap->header.biHeight, 15);
    EXPECT_EQ(bitmap->header.biBitCount, 4);
    EXPECT_EQ(bitmap->header.biCompression, BI_RGB);
    // 144 pixels at two per byte make 72 bytes, already a multiple of four, so the rows carry no
    // padding.
    EXPECT_EQ(bitmap->Bits().size(), 72u * 15u);
    ExpectDefaultColors(bitmap->Colors());
    for (int glyph = 0; glyph < 9; ++glyph) {
        SCOPED_TRACE("glyph " + std::to_string(glyph + 1));
        // Counts the pixels that differ from the background. A glyph must have more than 16 of
        // them and fewer than the 240 of its cell, which catches a blank cell or a solid block
        // without fixing the drawing itself.
        int drawn = 0;
        for (int y = 0; y < 15; ++y) {
            for (int x = 0; x < 16; ++x)
                drawn += PixelIndex4(*bitmap, glyph * 16 + x, y) != kLightGrey ? 1 : 0;
        }
        EXPECT_EQ(PixelIndex4(*bitmap, glyph * 16, 0), kLightGrey);
        EXPECT_GT(drawn, 16);
        EXPECT_LT(drawn, 16 * 15);
    }
}

struct IconShape {
    int width;
    int height;
};

// Checks the images in the order of the group, so the larger icon must stay first where there are
// two. The checks on colours, mask and corners are the same for all sizes, and a new icon has to
// meet them.
void ExpectIconGroup(UINT id, const std::vector<IconShape>& shapes) {
    const std::span<const pixmora::IconImage> images = pixmora::LoadIconGroup(PixmoraResourceHandle(), id);
    ASSERT_EQ(images.size(), shapes.size()) << "icon " << id;
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE("icon " + std::to_string(id) + " image " + std::to_string(i));
        const pixmora::IconImage& image = images[i];
        EXPECT_EQ(image.Width(), shapes[i].width);
        EXPECT_EQ(image.Height(), shapes[i].height);
        EXPECT_EQ(image.image.header.biBitCount, 4);
        ExpectDefaultColors(image.image.Colors());
        // Two pixels per byte: a 32 by 32 picture takes 16 * 32 = 512 bytes and a 16 by 16 one 8 *
        // 16 = 128. Both row lengths are multiples of four, so no padding enters the sum; another
        // width might need it.
        EXPECT_EQ(image.image.Bits().size(),
                  static_cast<std::size_t>(shapes[i].width / 2 * shapes[i].height));
        // The mask has one bit per pixel with rows padded to four bytes. A 32-pixel row fills them
        // exactly, while a 16-pixel row uses two and pads two, so both sizes take four bytes a
        // row.
        EXPECT_EQ(image.Mask().size(), static_cast<std::size_t>(4 * shapes[i].height));
        int transparent = 0;
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) {
                // PixelIndex4 finds its row from biHeight, so the comparison with black holds only
                // if the header gives the height of the picture alone, without the mask's rows
                // added.
                if (image.IsTransparent(x, y)) {
                    ++transparent;
                    // Transparent pixels are black in the picture, so that the mask alone shows them.
                    EXPECT_EQ(PixelIndex4(image.image, x, y), 0) << x << "," << y;
                }
            }
        }
        // Together with the next check this asks for some transparency but less than half the
        // picture, for example under 512 pixels of a 32 by 32 icon. An all-clear or inverted mask
        // would fall outside that.
        EXPECT_GT(transparent, 0);
        EXPECT_LT(transparent, image.Width() * image.Height() / 2);
        // The top-right corner is cut away on every picture; the middle is drawn.
        EXPECT_TRUE(image.IsTransparent(image.Width() - 1, 0));
        EXPECT_FALSE(image.IsTransparent(image.Width() / 2, image.Height() / 2));
        // A point outside the picture counts as transparent, so a caller can ask about it without
        // first checking the bounds.
        EXPECT_TRUE(image.IsTransparent(-1, 0));
    }
}

TEST(Icons, MainIconIsOne32By32Image) {
    ExpectIconGroup(IDR_MAINFRAME, {{32, 32}});
}

TEST(Icons, DocumentIconIs32By32And16By16) {
    ExpectIconGroup(IDR_DIBTYPE, {{32, 32}, {16, 16}});
}

// Indices 0, 7 and 8 are black, light grey and grey in the default table. Transparent pixels are
// stored as index 0, so they pass as black here.
TEST(Icons, MainIconUsesOnlyBlackGreyAndLightGrey) {
    const pixmora::IconImage& image = pixmora::LoadIconGroup(PixmoraResourceHandle(), IDR_MAINFRAME)[0];
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int index = PixelIndex4(image.image, x, y);
            EXPECT_TRUE(index == 0 || index == 7 || index == 8) << x << "," << y << ": " << index;
        }
    }
}

struct StringRow {
    // Given as bare numbers in the rows, which makes the test independent of the id names.
    UINT id;
    const char* text;
};

// Where a text has a newline, the part before it is the longer prompt for the status bar and the
// part after it the short tool tip. The recent-file ids 57616 to 57631 are left out of the table
// and checked by the loop at the end. The two tile commands, 57651 and 57652, share one text.
TEST(Strings, EveryRowHasItsText) {
    const StringRow rows[] = {
        {128, "Pixmora"},
        {129, "\nBitmap\nBitmap\n\n\nPixmora.Document\nBitmap Document"},
        {32783, "Info about current bitmap\nInfo about bitmap"},
        {57344, "Pixmora"},
        {57345, "Ready"},
        {57600, "Create a new document\nNew"},
        {57601, "Open an existing document\nOpen"},
        {57602, "Close the active document\nClose"},
        {57603, "Save the active document\nSave"},
        {57604, "Save the active document with a new name\nSave As"},
        {57605, "Change the printing options\nPage Setup"},
        {57606, "Change the printer and printing options\nPrint Setup"},
        {57607, "Print the active document\nPrint"},
        {57609, "Display full pages\nPrint Preview"},
        {57632, "Erase the selection\nErase"},
        {57633, "Erase everything\nErase All"},
        {57634, "Copy the selection and put it on the Clipboard\nCopy"},
        {57635, "Cut the selection and put it on the Clipboard\nCut"},
        {57636, "Find the specified text\nFind"},
        {57637, "Insert Clipboard contents\nPaste"},
        {57640, "Repeat the last action\nRepeat"},
        {57641, "Replace specific text with different text\nReplace"},
        {57642, "Select the entire document\nSelect All"},
        {57643, "Undo the last action\nUndo"},
        {57644, "Redo the previously undone action\nRedo"},
        {57648, "Open another window for the active document\nNew Window"},
        {57649, "Arrange icons at the bottom of the window\nArrange Icons"},
        {57650, "Arrange windows so they overlap\nCascade Windows"},
        {57651, "Arrange windows as non-overlapping tiles\nTile Windows"},
        {57652, "Arrange windows as non-overlapping tiles\nTile Windows"},
        {57653, "Split the active window into panes\nSplit"},
        {57664, "Display program information, version number and copyright\nAbout"},
        {57665, "Quit the application; prompts to save documents\nExit"},
        {57680, "Switch to the next window pane\nNext Pane"},
        {57681, "Switch back to the previous window pane\nPrevious Pane"},
        {59136, "EXT"},
        {59137, "CAP"},
        {59138, "NUM"},
        {59139, "SCRL"},
        {59140, "OVR"},
        {59141, "REC"},
        {59392, "Show or hide the toolbar\nToggle ToolBar"},
        {59393, "Show or hide the status bar\nToggle StatusBar"},
        {61184, "Change the window size"},
        {61185, "Change the window position"},
        {61186, "Reduce the window to an icon"},
        {61187, "Enlarge the window to full size"},
        {61188, "Switch to the next document window"},
        {61189, "Switch to the previous document window"},
        {61190, "Close the active window and prompts to save the documents"},
        {61202, "Restore the window to normal size"},
        {61203, "Activate Task List"},
        {61215, "Activate this window"},
        {61216, "&More Windows..."},
        {61217, "Select Window"},
        {61445, "Close print preview mode\nCancel Preview"},
    };
    // Wrapping the expected text in an optional makes a missing string fail as a plain mismatch,
    // with no need to dereference the result first.
    for (const StringRow& row : rows)
        EXPECT_EQ(pixmora::FindString(PixmoraResourceHandle(), row.id),
                  std::optional<std::string_view>(row.text))
            << row.id;
    // Sixteen recent-file ids, both ends included, all carry the same prompt.
    for (UINT id = 57616; id <= 57631; ++id)
        EXPECT_EQ(pixmora::FindString(PixmoraResourceHandle(), id),
                  std::optional<std::string_view>("Open this document"))
            << id;
}

// The loop relies on the convert ids being consecutive, 32777 to 32782. The next number,
// ID_FILE_INFO, does have a string, so an id added at the end of this run would have to move the
// bound.
TEST(Strings, CommandsWithoutPromptHaveNoString) {
    for (UINT id = ID_CONVERT_1BPP; id <= ID_CONVERT_32BPP; ++id)
        EXPECT_FALSE(pixmora::FindString(PixmoraResourceHandle(), id).has_value()) << id;
    EXPECT_FALSE(pixmora::FindString(PixmoraResourceHandle(), ID_FILE_PRINT_DIRECT).has_value());
    EXPECT_FALSE(pixmora::FindString(nullptr, IDR_MAINFRAME).has_value());
}

// MFC reads a document template string by position, so its empty fields must stay: taking out a
// newline would shift the ones behind it. Six newlines give the seven fields, the first of them
// empty because the text begins with a newline.
TEST(Strings, DocumentTemplateStringHasSevenFields) {
    const std::string text(*pixmora::FindString(PixmoraResourceHandle(), IDR_DIBTYPE));
    // Starts with one empty field, since a text with n newlines has n + 1 fields.
    std::vector<std::string> fields(1);
    for (const char c : text) {
        if (c == '\n')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    const std::vector<std::string> expected = {"", "Bitmap",           "Bitmap",         "",
                                               "", "Pixmora.Document", "Bitmap Document"};
    EXPECT_EQ(fields, expected);
}

// The buffer size includes the terminator. "Ready" fits whole in 6 bytes, is cut to "Read" with
// length 4 in 5 bytes, and leaves only the terminator in 1 byte. An id without a string returns 0
// and still leaves an empty, terminated text.
TEST(Strings, LoadStringCopiesCutsAndTerminates) {
    struct Case {
        UINT id;
        int bufferSize;
        int expectedLength;
        const char* expectedText;
    };
    const Case cases[] = {
        {AFX_IDS_IDLEMESSAGE, 64, 5, "Ready"}, {AFX_IDS_IDLEMESSAGE, 6, 5, "Ready"},
        {AFX_IDS_IDLEMESSAGE, 5, 4, "Read"},   {AFX_IDS_IDLEMESSAGE, 1, 0, ""},
        {ID_CONVERT_1BPP, 64, 0, ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // Filling with 'z' means that a terminator found afterwards was written by LoadString and
        // was not there by chance.
        std::fill(std::begin(buffer), std::end(buffer), 'z');
        EXPECT_EQ(LoadString(PixmoraResourceHandle(), c.id, buffer, c.bufferSize), c.expectedLength);
        EXPECT_STREQ(buffer, c.expectedText);
    }
    char untouched = 'z';
    // With a size of zero there is no room even for the terminator, so the call must return 0 and
    // leave the byte alone.
    EXPECT_EQ(LoadString(PixmoraResourceHandle(), AFX_IDS_IDLEMESSAGE, &untouched, 0), 0);
    EXPECT_EQ(untouched, 'z');
}

struct ControlRow {
    pixmora::ControlClass kind;
    int id;
    const char* text;
    // The icon shown by a static control with SS_ICON, and zero for controls that show none.
    UINT imageId;
    // Position and size in dialog units, which scale with the dialog's font, and not in pixels.
    short x, y, cx, cy;
    DWORD style; // beyond WS_CHILD | WS_VISIBLE
};

// DS_SETFONT says that the template names its own font, so it belongs with the point size and face
// name checked below. Both dialogs must have exactly this style.
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;

// Checks the frame, the font and then the controls in template order. That order is also the order
// in which the Tab key moves through a dialog, so swapping two controls changes behaviour even
// when their places on screen stay the same.
void ExpectDialog(UINT id, const char* caption, short cx, short cy, const std::vector<ControlRow>& expected) {
    const pixmora::DialogTemplate* dialog = pixmora::LoadDialogTemplate(PixmoraResourceHandle(), id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->caption, caption);
    EXPECT_EQ(dialog->style, kDialogStyle);
    EXPECT_EQ(dialog->x, 0);
    EXPECT_EQ(dialog->y, 0);
    EXPECT_EQ(dialog->cx, cx);
    EXPECT_EQ(dialog->cy, cy);
    EXPECT_EQ(dialog->pointSize, 8);
    EXPECT_STREQ(dialog->faceName, "MS Sans Serif");
    const std::span<const pixmora::DialogControl> controls = dialog->Controls();
    ASSERT_EQ(controls.size(), expected.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE("dialog " + std::to_string(id) + " control " + std::to_string(i + 1));
        const pixmora::DialogControl& c = controls[i];
        const ControlRow& e = expected[i];
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(c.id, e.id);
        EXPECT_STREQ(c.text, e.text);
        EXPECT_EQ(c.imageId, e.imageId);
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.cx, e.cx);
        EXPECT_EQ(c.cy, e.cy);
        // The expected rows leave out WS_CHILD and WS_VISIBLE, which are added here. The match is
        // exact, so an extra style bit fails too, and the value is printed in hex to make the bits
        // readable.
        EXPECT_EQ(c.style, WS_CHILD | WS_VISIBLE | e.style) << std::hex << c.style;
    }
}

constexpr pixmora::ControlClass kStatic = pixmora::ControlClass::Static;
constexpr pixmora::ControlClass kButton = pixmora::ControlClass::Button;
constexpr pixmora::ControlClass kEdit = pixmora::ControlClass::Edit;

TEST(Dialogs, AboutBoxControlByControl) {
    ExpectDialog(
        IDD_ABOUT, "About Pixmora", 226, 63,
        {
            {kStatic, IDC_STATIC, "", IDR_MAINFRAME, 11, 17, 21, 20, SS_ICON},
            {kStatic, IDC_STATIC, "Pixmora Version 1.0", 0, 40, 10, 119, 8, SS_LEFT | SS_NOPREFIX | WS_GROUP},
            {kStatic, IDC_STATIC, "Copyright (C) 2026 Pixmora", 0, 40, 46, 119, 8, SS_LEFT | WS_GROUP},
            {kButton, IDOK, "OK", 0, 187, 7, 32, 14, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
            {kStatic, IDC_STATIC,
             "Simple MFC application which demonstrates\nuse of CDib and derived classes", 0, 40, 23, 144, 18,
             SS_LEFT | WS_GROUP},
        });
}

// After the OK button come five pairs of a label and the read-only box it describes. A label sits
// two units lower than its box, 9 against 7 for the file name, so a moved box needs its label
// moved along. The boxes are empty in the template.
TEST(Dialogs, InfoBoxControlByControl) {
    // Read-only boxes carry no WS_TABSTOP, which leaves the OK button as the dialog's only tab
    // stop.
    constexpr DWORD kReadOnlyBox = ES_LEFT | ES_AUTOHSCROLL | ES_READONLY | WS_BORDER;
    constexpr DWORD kLabel = SS_LEFT | WS_GROUP;
    ExpectDialog(IDD_DIB_INFO, "Info about bitmap", 252, 94,
                 {
                     {kButton, IDOK, "OK", 0, 195, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                     {kStatic, IDC_STATIC, "File name", 0, 7, 9, 31, 8, kLabel},
                     {kEdit, IDC_FILE_NAME, "", 0, 59, 7, 125, 14, kReadOnlyBox},
                     {kStatic, IDC_STATIC, "Bits per pixel", 0, 7, 24, 40, 8, kLabel},
                     {kEdit, IDC_BITS_PER_PIXEL, "", 0, 59, 22, 125, 14, kReadOnlyBox},
                     {kStatic, IDC_STATIC, "Color table size", 0, 7, 41, 48, 8, kLabel},
                     {kEdit, IDC_COLOR_TABLE_SIZE, "", 0, 59, 39, 125, 14, kReadOnlyBox},
                     {kStatic, IDC_STATIC, "Width", 0, 7, 57, 20, 8, kLabel},
                     {kEdit, IDC_WIDTH, "", 0, 59, 55, 125, 14, kReadOnlyBox},
                     {kStatic, IDC_STATIC, "Height", 0, 7, 74, 22, 8, kLabel},
                     {kEdit, IDC_HEIGHT, "", 0, 59, 72, 125, 14, kReadOnlyBox},
                 });
}

TEST(Version, FixedPart) {
    const pixmora::VersionInfo* version = pixmora::LoadVersionInfo(PixmoraResourceHandle(), VS_VERSION_INFO);
    ASSERT_NE(version, nullptr);
    const VS_FIXEDFILEINFO& f = version->fixed;
    EXPECT_EQ(f.dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(f.dwStrucVersion, VS_FFI_STRUCVERSION);
    // Each half packs two 16-bit numbers: 0x00010000 is 1 and 0, and 0x00000001 is 0 and 1, which
    // together read 1, 0, 0, 1. The version strings repeat that by hand, so a new version has to
    // be entered in both tests.
    EXPECT_EQ(f.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(f.dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(f.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(f.dwProductVersionLS, 0x00000001u);
    // The mask says which flag bits are meaningful, and the zero flags below it then mean that
    // none of those is set.
    EXPECT_EQ(f.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(f.dwFileFlags, 0u);
    EXPECT_EQ(f.dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(f.dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(f.dwFileSubtype, 0u);
}

// The table's name is the language and code page in hex: 0409 and 04b0, the latter being 1200 in
// decimal. The translation entry must give the same pair, because readers of a version block build
// the table name from it.
TEST(Version, StringsInOrderAndTranslation) {
    const pixmora::VersionInfo* version = pixmora::LoadVersionInfo(PixmoraResourceHandle(), VS_VERSION_INFO);
    ASSERT_NE(version, nullptr);
    ASSERT_EQ(version->Tables().size(), 1u);
    const pixmora::VersionStringTable& table = version->Tables()[0];
    EXPECT_STREQ(table.name, "040904b0");
    const std::pair<const char*, const char*> expected[] = {
        {"CompanyName", ""},
        {"FileDescription", "PIXMORA MFC Application"},
        {"FileVersion", "1, 0, 0, 1"},
        {"InternalName", "PIXMORA"},
        {"LegalCopyright", "Copyright (C) 2026 Pixmora"},
        {"OriginalFilename", "PIXMORA.EXE"},
        {"ProductName", "PIXMORA Application"},
        {"ProductVersion", "1, 0, 0, 1"},
    };
    // Stops before the loop, which indexes the strings by the length of the expected list.
    ASSERT_EQ(table.Strings().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(table.Strings()[i].key, expected[i].first);
        EXPECT_STREQ(table.Strings()[i].value, expected[i].second);
    }
    ASSERT_EQ(version->Translations().size(), 1u);
    EXPECT_EQ(version->Translations()[0].language, 0x0409);
    EXPECT_EQ(version->Translations()[0].codePage, 1200);

    // Find looks a value up by its key, and a key that is not in the block gives no value.
    EXPECT_EQ(version->Find("ProductVersion"), std::optional<std::string_view>("1, 0, 0, 1"));
    EXPECT_FALSE(version->Find("Comments").has_value());
}

// The notice is stored twice, in the version block and in the dialog, and this keeps the copies
// equal whatever the text says. The dialog line is found by position, so reordering the about
// box's controls means changing the index here.
TEST(Version, CopyrightNoticeIsTheAboutBoxLine) {
    const pixmora::VersionInfo* version = pixmora::LoadVersionInfo(PixmoraResourceHandle(), VS_VERSION_INFO);
    const pixmora::DialogTemplate* about = pixmora::LoadDialogTemplate(PixmoraResourceHandle(), IDD_ABOUT);
    ASSERT_NE(version, nullptr);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(version->Find("LegalCopyright"), std::optional<std::string_view>(about->Controls()[2].text));
}

} // namespace
