// The statements of a resource script: MENU, ACCELERATORS, TOOLBAR, BITMAP, ICON, DIALOG,
// STRINGTABLE and VERSIONINFO, in the forms this program's script uses.
#include "platform/rc/images.h"
#include "platform/rc/script.h"
#include "platform/rc/tokens.h"
#include "platform/win32/window_styles.h"

#include <algorithm>
#include <cctype>

namespace rc {

namespace fs = std::filesystem;

namespace {

// The loop stops at the end of the shorter name, so a prefix is not yet a mismatch there; the
// final test needs both to have ended. "end" equals "END", but "EN" and "ENDS" do not.
bool EqualsNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

// Every control is a visible child window; a dialog without a STYLE is a bordered popup with a
// system menu.
constexpr DWORD kControlBase = WS_CHILD | WS_VISIBLE;
constexpr DWORD kDefaultDialogStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;

// A recursive-descent parser over the preprocessed token list. Run calls Statement until the End
// token; Statement reads the id and kind and hands the body to one method per kind, which appends
// the finished resource to m_script. The Accept methods consume a token only on a match, so chains
// of them try alternatives from the same position; the Expect methods throw CompileError instead.
// There is no backtracking or recovery: the first fault ends the parse.
class Parser {
public:
    // The file list starts as the preprocessor's, and Statement appends pictures to it. It must
    // not be empty, because Statement passes its front to FindFile. The token list must end in an
    // End token, which is what keeps m_pos in range.
    Parser(PreprocessResult input, std::vector<fs::path> includeDirs)
        : m_tokens(std::move(input.tokens)), m_includeDirs(std::move(includeDirs)) {
        m_script.files = std::move(input.files);
    }

    Script Run() {
        while (Current().kind != TokenKind::End)
            Statement();
        // Puts each list in id order whatever the order in the script. std::sort does not keep
        // equal elements in order, which does not matter here because CheckUnique has refused a
        // second id of the same kind. Strings need no sorting, as their map is ordered by id.
        std::sort(m_script.menus.begin(), m_script.menus.end(), ById());
        std::sort(m_script.accelerators.begin(), m_script.accelerators.end(), ById());
        std::sort(m_script.toolbars.begin(), m_script.toolbars.end(), ById());
        std::sort(m_script.bitmaps.begin(), m_script.bitmaps.end(), ById());
        std::sort(m_script.icons.begin(), m_script.icons.end(), ById());
        std::sort(m_script.dialogs.begin(), m_script.dialogs.end(), ById());
        std::sort(m_script.versions.begin(), m_script.versions.end(), ById());
        // Moves the result out, so Run can be used once per Parser.
        return std::move(m_script);
    }

private:
    struct ById {
        template <typename T>
        bool operator()(const T& a, const T& b) const {
            return a.id < b.id;
        }
    };

    const Token& Current() const { return m_tokens[m_pos]; }
    // Stays on the End token instead of stepping past it, so Current remains valid however often
    // this is called. The returned reference also stays good after the step, because the token
    // vector is not changed after construction; callers rely on that to report a token they have
    // already consumed.
    const Token& Next() {
        const Token& token = m_tokens[m_pos];
        if (token.kind != TokenKind::End)
            ++m_pos;
        return token;
    }

    // Reports the current token, so call it before consuming the offending one. Being noreturn, it
    // can end a branch that would otherwise have to yield a value, as in Primary.
    [[noreturn]] void Expected(const std::string& what) const {
        throw CompileError(Current().where, "expected " + what + ", found " + Current().Describe());
    }

    // Tests the token kind first, so a quoted "END" is text and does not close a block.
    bool AtKeyword(const char* keyword) const {
        return Current().kind == TokenKind::Identifier && EqualsNoCase(Current().text, keyword);
    }

    bool AcceptKeyword(const char* keyword) {
        if (!AtKeyword(keyword))
            return false;
        Next();
        return true;
    }

    void ExpectKeyword(const char* keyword, const std::string& context = "") {
        if (!AcceptKeyword(keyword))
            Expected(std::string(keyword) + context);
    }

    bool AcceptPunct(const char* punct) {
        if (!Current().IsPunct(punct))
            return false;
        Next();
        return true;
    }

    // Where a comma is optional or starts a list, AcceptPunct is used instead.
    void ExpectComma() {
        if (!AcceptPunct(","))
            Expected("','");
    }

    std::string ExpectString(const std::string& what) {
        if (Current().kind != TokenKind::String)
            Expected(what);
        return Next().text;
    }

    // Expressions: numbers and defined names joined by | + - with unary - ~ and parentheses.
    std::int64_t Primary(const std::string& what) {
        // Parentheses restart at the lowest precedence, so a | is allowed inside them even where
        // the caller reads only an AddExpression, as Style does.
        if (AcceptPunct("(")) {
            const std::int64_t value = OrExpression(what);
            if (!AcceptPunct(")"))
                Expected("')'");
            return value;
        }
        // A sign applies to the next primary alone: -1 + 3 is (-1) + 3, giving 2.
        if (AcceptPunct("-"))
            return -Primary(what);
        // The complement is taken in 32 bits and widened without a sign, so ~1 gives 4294967294
        // and not -2. A 64-bit complement would be negative and would fail the range checks that
        // start at 0.
        if (AcceptPunct("~"))
            return static_cast<std::int64_t>(~static_cast<std::uint32_t>(Primary(what)));
        if (Current().kind == TokenKind::Number)
            return Next().value;
        // A name that reaches this point has no number in its place, so the message adds which
        // forms are accepted.
        if (Current().kind == TokenKind::Identifier)
            Expected(what + " (a number or a defined name)");
        Expected(what);
    }

    // Folds from left to right: 10 - 3 - 2 is 5, not 9.
    std::int64_t AddExpression(const std::string& what) {
        std::int64_t value = Primary(what);
        for (;;) {
            if (AcceptPunct("+"))
                value += Primary(what);
            else if (AcceptPunct("-"))
                value -= Primary(what);
            else
                return value;
        }
    }

    // The lowest precedence, so 1 | 2 + 4 is 1 | 6, which is 7. Joining goes through 32 bits and
    // gives an unsigned result: -1 | 0 becomes 4294967295. A value without | is returned untouched
    // and keeps its sign, which lets a plain -1 pass as a coordinate or control id.
    std::int64_t OrExpression(const std::string& what) {
        std::int64_t value = AddExpression(what);
        while (AcceptPunct("|"))
            value = static_cast<std::int64_t>(static_cast<std::uint32_t>(value) |
                                              static_cast<std::uint32_t>(AddExpression(what)));
        return value;
    }

    // Evaluates in 64 bits and checks the inclusive range before the callers narrow the result. An
    // id of 70000 is therefore refused, where a bare cast to 16 bits would turn it into 4464. The
    // location is taken first so that the message points at the start of the expression, not at
    // the token after it.
    std::int64_t Number(const std::string& what, std::int64_t low, std::int64_t high) {
        const SourceLocation where = Current().where;
        const std::int64_t value = OrExpression(what);
        if (value < low || value > high)
            throw CompileError(where, "expected " + what + " from " + std::to_string(low) + " to " +
                                          std::to_string(high) + ", found " + std::to_string(value));
        return value;
    }

    UINT Id(const std::string& what) { return static_cast<UINT>(Number(what, 0, 65535)); }
    // Resource ids start at 1, while Id also lets 0 through for strings and commands.
    UINT ResourceId() { return static_cast<UINT>(Number("a resource id", 1, 65535)); }
    short Coordinate(const std::string& what) { return static_cast<short>(Number(what, -32768, 32767)); }
    WORD Word(const std::string& what) { return static_cast<WORD>(Number(what, 0, 65535)); }
    // Takes both the signed and the unsigned spelling of a 32-bit value: -1 and 0xFFFFFFFF give
    // the same DWORD.
    DWORD Dword(const std::string& what) {
        return static_cast<DWORD>(Number(what, -2147483648LL, 0xFFFFFFFFLL));
    }

    // A style: terms joined by |, where NOT clears the term's bits from what comes before,
    // starting from the kind's own styles.
    DWORD Style(DWORD initial) {
        DWORD style = initial;
        do {
            if (AcceptKeyword("NOT"))
                style &= ~static_cast<DWORD>(AddExpression("a style"));
            else
                style |= static_cast<DWORD>(AddExpression("a style"));
        } while (AcceptPunct("|"));
        return style;
    }

    void Begin(const char* what) {
        if (!AcceptKeyword("BEGIN"))
            Expected(std::string("BEGIN to open the ") + what);
    }

    template <typename List>
    void CheckUnique(const List& list, UINT id, const char* kind, const SourceLocation& where) {
        for (const auto& item : list) {
            if (item.id == id)
                throw CompileError(where, std::string("expected one ") + kind + " with id " +
                                              std::to_string(id) + ", found a second");
        }
    }

    void Statement() {
        // Tried before the id is read, because a STRINGTABLE has none and ResourceId would refuse
        // the keyword.
        if (AcceptKeyword("STRINGTABLE")) {
            StringTable();
            return;
        }
        // Kept from before the id is consumed, for CheckUnique's message.
        const SourceLocation where = Current().where;
        const UINT id = ResourceId();
        if (AcceptKeyword("MENU")) {
            CheckUnique(m_script.menus, id, "MENU", where);
            MenuStatement(id);
        } else if (AcceptKeyword("ACCELERATORS")) {
            CheckUnique(m_script.accelerators, id, "ACCELERATORS table", where);
            AcceleratorsStatement(id);
        } else if (AcceptKeyword("TOOLBAR")) {
            CheckUnique(m_script.toolbars, id, "TOOLBAR", where);
            ToolBarStatement(id);
        } else if (AcceptKeyword("BITMAP")) {
            CheckUnique(m_script.bitmaps, id, "BITMAP", where);
            // Bound before ExpectString moves on, so name still refers to the file name token when
            // the path is looked up and when the reader reports a fault in the picture.
            const Token& name = Current();
            const fs::path path = FindFile(ExpectString("a quoted bitmap file name"), m_script.files.front(),
                                           m_includeDirs, name.where);
            // Each picture joins the list that main writes to the depfile, so a change to the
            // picture can trigger a rebuild. Appending leaves the front entry, which the next
            // FindFile call uses, in place.
            m_script.files.push_back(path);
            m_script.bitmaps.push_back({id, ReadBitmapFile(path, name.where)});
        } else if (AcceptKeyword("ICON")) {
            CheckUnique(m_script.icons, id, "ICON", where);
            const Token& name = Current();
            const fs::path path = FindFile(ExpectString("a quoted icon file name"), m_script.files.front(),
                                           m_includeDirs, name.where);
            m_script.files.push_back(path);
            m_script.icons.push_back({id, ReadIconFile(path, name.where)});
        } else if (AcceptKeyword("DIALOG")) {
            CheckUnique(m_script.dialogs, id, "DIALOG", where);
            DialogStatement(id);
        } else if (AcceptKeyword("VERSIONINFO")) {
            CheckUnique(m_script.versions, id, "VERSIONINFO", where);
            VersionStatement(id);
        } else {
            Expected("MENU, ACCELERATORS, TOOLBAR, BITMAP, ICON, DIALOG or VERSIONINFO after the id");
        }
    }

    void StringTable() {
        Begin("STRINGTABLE");
        while (!AcceptKeyword("END")) {
            // Without this test a missing END would be reported as a missing string id.
            if (Current().kind == TokenKind::End)
                Expected("END to close the STRINGTABLE");
            const SourceLocation where = Current().where;
            const UINT id = Id("a string id");
            // The comma between id and text is optional, so the result is ignored.
            AcceptPunct(",");
            const std::string text = ExpectString("the string's quoted text");
            // All STRINGTABLE blocks of the script fill one map, so an id repeated in a later
            // block is refused too. emplace keeps the first text and reports the clash through
            // second.
            if (!m_script.strings.emplace(id, text).second)
                throw CompileError(where,
                                   "expected one string with id " + std::to_string(id) + ", found a second");
        }
    }

    void MenuStatement(UINT id) {
        Menu menu{id, {}};
        Begin("MENU");
        menu.popups = MenuItems("MENU");
        m_script.menus.push_back(std::move(menu));
    }

    // Reads items up to and including the END that closes the owner, calling itself for each
    // POPUP, so nesting in the script becomes nesting of children. The owner is used only in the
    // message. End of input matches none of the keywords and lands in Expected, so an unclosed
    // menu cannot loop forever.
    std::vector<MenuNode> MenuItems(const char* owner) {
        std::vector<MenuNode> items;
        while (!AcceptKeyword("END")) {
            MenuNode node;
            if (AcceptKeyword("POPUP")) {
                node.flags = MF_POPUP;
                node.text = ExpectString("the popup's quoted text");
                node.flags |= MenuOptions();
                Begin("POPUP");
                node.children = MenuItems("POPUP");
            } else if (AcceptKeyword("MENUITEM")) {
                if (AcceptKeyword("SEPARATOR")) {
                    // A separator keeps the default id 0 and empty text.
                    node.flags = MF_SEPARATOR;
                } else {
                    node.text = ExpectString("the item's quoted text or SEPARATOR");
                    ExpectComma();
                    node.id = Id("a command id");
                    node.flags = MF_STRING | MenuOptions();
                }
            } else {
                Expected(std::string("POPUP, MENUITEM or END to close the ") + owner);
            }
            items.push_back(std::move(node));
        }
        return items;
    }

    // Each comma promises an option, so a trailing comma is a fault. Repeating GRAYED changes
    // nothing.
    UINT MenuOptions() {
        UINT flags = 0;
        while (AcceptPunct(",")) {
            if (!AcceptKeyword("GRAYED"))
                Expected("GRAYED");
            flags |= MF_GRAYED;
        }
        return flags;
    }

    void AcceleratorsStatement(UINT id) {
        AcceleratorTable table{id, {}};
        Begin("ACCELERATORS");
        while (!AcceptKeyword("END")) {
            ACCEL accel{};
            const SourceLocation where = Current().where;
            if (Current().kind == TokenKind::String) {
                const std::string key = Next().text;
                // For A to Z and 0 to 9 the virtual key code equals the character code, so "S" can
                // be stored as 83 and used with VIRTKEY. That does not hold for lower-case letters
                // or punctuation, hence the refusal.
                const bool letterOrDigit =
                    key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'));
                if (!letterOrDigit)
                    throw CompileError(
                        where, "expected an upper-case letter or a digit as the key, found \"" + key + "\"");
                accel.key = static_cast<WORD>(static_cast<unsigned char>(key[0]));
            } else if (Current().kind == TokenKind::Number || Current().IsPunct("(")) {
                accel.key = Word("a virtual key");
            } else {
                Expected("a key (a quoted letter or a virtual key) or END to close the ACCELERATORS");
            }
            ExpectComma();
            accel.cmd = static_cast<WORD>(Id("a command id"));
            // Options may come in any order, and each sets its own bit.
            while (AcceptPunct(",")) {
                if (AcceptKeyword("VIRTKEY"))
                    accel.fVirt |= FVIRTKEY;
                else if (AcceptKeyword("CONTROL"))
                    accel.fVirt |= FCONTROL;
                else if (AcceptKeyword("SHIFT"))
                    accel.fVirt |= FSHIFT;
                else if (AcceptKeyword("ALT"))
                    accel.fVirt |= FALT;
                else if (AcceptKeyword("NOINVERT"))
                    accel.fVirt |= FNOINVERT;
                else
                    Expected("VIRTKEY, CONTROL, SHIFT, ALT or NOINVERT");
            }
            // Checked after the whole list, since VIRTKEY may stand anywhere in it. The key forms
            // accepted above are all virtual key codes.
            if ((accel.fVirt & FVIRTKEY) == 0)
                throw CompileError(where, "expected VIRTKEY among the accelerator's options");
            table.entries.push_back(accel);
        }
        m_script.accelerators.push_back(std::move(table));
    }

    void ToolBarStatement(UINT id) {
        ToolBar toolbar{id, 0, 0, {}};
        toolbar.buttonWidth = static_cast<WORD>(Number("a button width", 1, 255));
        ExpectComma();
        toolbar.buttonHeight = static_cast<WORD>(Number("a button height", 1, 255));
        Begin("TOOLBAR");
        while (!AcceptKeyword("END")) {
            if (AcceptKeyword("BUTTON"))
                toolbar.items.push_back(static_cast<WORD>(Number("a command id", 1, 65535)));
            else if (AcceptKeyword("SEPARATOR"))
                toolbar.items.push_back(0);
            else
                Expected("BUTTON, SEPARATOR or END to close the TOOLBAR");
        }
        m_script.toolbars.push_back(std::move(toolbar));
    }

    void DialogStatement(UINT id) {
        Dialog dialog;
        dialog.id = id;
        dialog.x = Coordinate("the dialog's x");
        ExpectComma();
        dialog.y = Coordinate("the dialog's y");
        ExpectComma();
        dialog.cx = Coordinate("the dialog's width");
        ExpectComma();
        dialog.cy = Coordinate("the dialog's height");
        DWORD style = kDefaultDialogStyle;
        // Bits implied by CAPTION and FONT are gathered apart from the style, so a STYLE clause
        // that comes later cannot wipe them out.
        DWORD added = 0;
        for (;;) {
            if (AcceptKeyword("STYLE")) {
                // Starts from 0, so an explicit STYLE replaces the default style, or an earlier
                // STYLE, instead of adding to it.
                style = Style(0);
            } else if (AcceptKeyword("CAPTION")) {
                dialog.caption = ExpectString("the quoted caption");
                added |= WS_CAPTION;
            } else if (AcceptKeyword("FONT")) {
                dialog.pointSize = Word("a point size");
                ExpectComma();
                dialog.faceName = ExpectString("the quoted font name");
                // The flag goes with the point size and face name: a Windows dialog template
                // carries those fields only when DS_SETFONT is set.
                added |= DS_SETFONT;
            } else {
                break;
            }
        }
        // CAPTION followed by STYLE WS_POPUP gives WS_POPUP | WS_CAPTION; the bordered default is
        // gone but the caption bits remain.
        dialog.style = style | added;
        // Begin would name only BEGIN; here any further clause would also have been valid, and the
        // message says so.
        if (!AcceptKeyword("BEGIN"))
            Expected("STYLE, CAPTION, FONT or BEGIN");
        while (!AcceptKeyword("END"))
            dialog.controls.push_back(ControlStatement());
        m_script.dialogs.push_back(std::move(dialog));
    }

    // Starts with the comma after the control id, so every branch of ControlStatement must stop
    // right behind the id.
    void Geometry(Control& control) {
        ExpectComma();
        control.x = Coordinate("the control's x");
        ExpectComma();
        control.y = Coordinate("the control's y");
        ExpectComma();
        control.cx = Coordinate("the control's width");
        ExpectComma();
        control.cy = Coordinate("the control's height");
    }

    // Admits -1 besides the 16-bit ids, which is why the id is kept as an int.
    int ControlId() { return static_cast<int>(Number("a control id", -1, 65535)); }

    // Each kind sets its class, its starting style and its leading operands; geometry and the
    // optional style are common to all and follow. An unknown keyword throws, which also ends
    // DialogStatement's loop at the end of input.
    Control ControlStatement() {
        Control control;
        DWORD style = 0;
        if (AcceptKeyword("LTEXT")) {
            control.kind = pixmora::ControlClass::Static;
            style = SS_LEFT | WS_GROUP;
            control.text = ExpectString("the control's quoted text");
            ExpectComma();
            control.id = ControlId();
        } else if (AcceptKeyword("DEFPUSHBUTTON")) {
            control.kind = pixmora::ControlClass::Button;
            style = BS_DEFPUSHBUTTON | WS_TABSTOP;
            control.text = ExpectString("the button's quoted text");
            ExpectComma();
            control.id = ControlId();
        } else if (AcceptKeyword("EDITTEXT")) {
            control.kind = pixmora::ControlClass::Edit;
            style = ES_LEFT | WS_BORDER | WS_TABSTOP;
            control.id = ControlId();
        } else if (AcceptKeyword("ICON")) {
            control.kind = pixmora::ControlClass::Static;
            style = SS_ICON;
            // An icon control names an icon resource by number where the others have text, so its
            // text stays empty.
            control.imageId = ResourceId();
            ExpectComma();
            control.id = ControlId();
        } else {
            Expected("LTEXT, DEFPUSHBUTTON, EDITTEXT, ICON or END to close the DIALOG");
        }
        Geometry(control);
        // The optional style edits the kind's own bits: NOT WS_BORDER on an EDITTEXT removes its
        // border and keeps WS_TABSTOP. The base is joined afterwards, so NOT cannot take away
        // WS_CHILD or WS_VISIBLE.
        control.style = kControlBase | (AcceptPunct(",") ? Style(style) : style);
        return control;
    }

    // Takes one to four parts, and those left out are 0. Two 16-bit parts go into each DWORD, the
    // earlier one in the high half: 1,2,3 gives ms 0x00010002 and ls 0x00030000. The cast before
    // the shift matters, as a WORD would be promoted to int and a part of 32768 or more would
    // overflow it.
    void VersionNumber(DWORD& ms, DWORD& ls) {
        WORD parts[4] = {0, 0, 0, 0};
        parts[0] = Word("a version number part");
        for (int i = 1; i < 4 && AcceptPunct(","); ++i)
            parts[i] = Word("a version number part");
        ms = static_cast<DWORD>(parts[0]) << 16 | parts[1];
        ls = static_cast<DWORD>(parts[2]) << 16 | parts[3];
    }

    void VersionStatement(UINT id) {
        Version version;
        version.id = id;
        // A reference into version, so the clauses below fill the structure in place. Clauses may
        // come in any order or be left out; a missing one leaves 0, a repeated one overwrites.
        VS_FIXEDFILEINFO& fixed = version.fixed;
        fixed.dwSignature = VS_FFI_SIGNATURE;
        fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
        for (;;) {
            if (AcceptKeyword("FILEVERSION"))
                VersionNumber(fixed.dwFileVersionMS, fixed.dwFileVersionLS);
            else if (AcceptKeyword("PRODUCTVERSION"))
                VersionNumber(fixed.dwProductVersionMS, fixed.dwProductVersionLS);
            else if (AcceptKeyword("FILEFLAGSMASK"))
                fixed.dwFileFlagsMask = Dword("a flag mask");
            else if (AcceptKeyword("FILEFLAGS"))
                fixed.dwFileFlags = Dword("flags");
            else if (AcceptKeyword("FILEOS"))
                fixed.dwFileOS = Dword("an operating system");
            else if (AcceptKeyword("FILETYPE"))
                fixed.dwFileType = Dword("a file type");
            else if (AcceptKeyword("FILESUBTYPE"))
                fixed.dwFileSubtype = Dword("a file subtype");
            else
                break;
        }
        if (!AcceptKeyword("BEGIN"))
            Expected("FILEVERSION, PRODUCTVERSION, FILEFLAGSMASK, FILEFLAGS, FILEOS, FILETYPE, FILESUBTYPE "
                     "or BEGIN");
        while (!AcceptKeyword("END")) {
            ExpectKeyword("BLOCK", " or END to close the VERSIONINFO");
            const Token& nameToken = Current();
            const std::string name = ExpectString("the block's quoted name");
            // Block names are quoted strings and compared exactly, unlike the keywords, which
            // ignore case. Either block may appear more than once; its contents are appended.
            if (name == "StringFileInfo") {
                Begin("StringFileInfo block");
                while (!AcceptKeyword("END"))
                    version.tables.push_back(StringTableBlock());
            } else if (name == "VarFileInfo") {
                Begin("VarFileInfo block");
                while (!AcceptKeyword("END"))
                    Translation(version);
            } else {
                throw CompileError(nameToken.where, "expected \"StringFileInfo\" or \"VarFileInfo\", found " +
                                                        nameToken.Describe());
            }
        }
        m_script.versions.push_back(std::move(version));
    }

    VersionTable StringTableBlock() {
        ExpectKeyword("BLOCK", " or END to close the StringFileInfo block");
        const Token& nameToken = Current();
        VersionTable table{ExpectString("the string table's quoted language and code page"), {}};
        // The name must be four digits of language and four of code page, such as 040904B0. Only
        // its form is checked; it is not compared with the pairs under Translation. The cast is
        // needed because isxdigit is undefined for negative char values.
        const bool hexName =
            table.name.size() == 8 && std::all_of(table.name.begin(), table.name.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0;
            });
        if (!hexName)
            throw CompileError(nameToken.where,
                               "expected eight hex digits of language and code page, found \"" + table.name +
                                   "\"");
        Begin("string table block");
        while (!AcceptKeyword("END")) {
            ExpectKeyword("VALUE", " or END to close the string table block");
            std::string key = ExpectString("the value's quoted key");
            ExpectComma();
            std::string value = ExpectString("the quoted value");
            // Pairs keep the script's order, and a repeated key is kept as another entry.
            table.strings.emplace_back(std::move(key), std::move(value));
        }
        return table;
    }

    // The values come as language and code page pairs, each led by a comma. The loop condition
    // only looks at the next comma and leaves it for ExpectComma at the top. After the key, ", 1,
    // 2, 3, 4" gives the pairs 1,2 and 3,4; an odd count fails at the missing comma.
    void Translation(Version& version) {
        ExpectKeyword("VALUE", " or END to close the VarFileInfo block");
        const Token& keyToken = Current();
        if (ExpectString("\"Translation\"") != "Translation")
            throw CompileError(keyToken.where, "expected \"Translation\", found " + keyToken.Describe());
        do {
            ExpectComma();
            pixmora::VersionTranslation translation{};
            translation.language = Word("a language id");
            ExpectComma();
            translation.codePage = Word("a code page");
            version.translations.push_back(translation);
        } while (Current().IsPunct(","));
    }

    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    std::vector<fs::path> m_includeDirs;
    Script m_script;
};

} // namespace

// The include directories serve twice: for the preprocessor and, later, for finding the picture
// files named in statements.
Script ParseScript(const fs::path& script, const std::vector<fs::path>& includeDirs) {
    return Parser(Preprocess(script, includeDirs), includeDirs).Run();
}

} // namespace rc
