// Lexing and preprocessing of resource scripts: #define with object-like replacement, #include of
// quoted names, #pragma once, comments and string escapes.
#include "platform/rc/tokens.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace rc {

namespace fs = std::filesystem;

// Numbers are printed from their value and not their spelling, so 0x10 reads as number 16.
std::string Token::Describe() const {
    switch (kind) {
    case TokenKind::Identifier:
        return "'" + text + "'";
    case TokenKind::Number:
        return "number " + std::to_string(value);
    case TokenKind::String:
        return "string \"" + text + "\"";
    case TokenKind::Punct:
        return "'" + text + "'";
    case TokenKind::End:
        break;
    }
    return "end of file";
}

namespace {

constexpr int kMaxIncludeDepth = 32;

// Compares ASCII ranges directly, so the locale plays no part. The bytes of a multi-byte UTF-8
// character never match, and Lex rejects them outside strings.
bool IsIdentifierStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentifierChar(char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for anything but a hex digit. That covers the '\0' Peek gives at the end of the text,
// so the digit loop in LexNumber needs no bounds check.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One token and whether it is the first on its line.
struct RawToken {
    Token token;
    bool lineStart = false;
};

// Turns one file's text into tokens in a single forward pass of m_pos, so an object serves one
// Run. It knows nothing of directives: it marks which tokens start a line, and Preprocessor
// decides what a leading # means.
class Lexer {
public:
    Lexer(std::string text, std::string fileName) : m_text(std::move(text)), m_file(std::move(fileName)) {}

    std::vector<RawToken> Run() {
        std::vector<RawToken> out;
        // Stays true until a token uses it up, so a # that follows only spaces or a comment on its
        // line still opens a directive.
        bool lineStart = true;
        bool space = true;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
                lineStart = true;
                space = true;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++m_pos;
                space = true;
            } else if (c == '/' && Peek(1) == '/') {
                // Leaves the line break for the main loop, which counts the line and sets
                // lineStart.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
                space = true;
            } else if (c == '/' && Peek(1) == '*') {
                // lineStart is left alone even when the comment spans lines, so the comment acts
                // as one space, as in C: a directive carries on after a comment that began on its
                // line.
                SkipBlockComment();
                space = true;
            } else {
                RawToken raw{Lex(), lineStart};
                raw.token.spaceBefore = space;
                out.push_back(std::move(raw));
                lineStart = false;
                space = false;
            }
        }
        RawToken end;
        end.token.kind = TokenKind::End;
        end.token.where = Here();
        end.lineStart = true;
        out.push_back(std::move(end));
        return out;
    }

private:
    // '\0' past the end matches none of the characters the callers test for, so they can look
    // ahead freely.
    char Peek(std::size_t ahead) const {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
    }

    SourceLocation Here() const { return {m_file, m_line}; }

    [[noreturn]] void Fail(const std::string& message) const { throw CompileError(Here(), message); }

    void SkipBlockComment() {
        // Kept for the error: at the end of the text Here() would give the last line, not the one
        // where the comment opened.
        const SourceLocation start = Here();
        m_pos += 2;
        while (m_pos < m_text.size() && !(m_text[m_pos] == '*' && Peek(1) == '/')) {
            if (m_text[m_pos] == '\n')
                ++m_line;
            ++m_pos;
        }
        if (m_pos >= m_text.size())
            throw CompileError(start, "expected '*/' to close this comment");
        m_pos += 2;
    }

    // Expects m_pos on a character that is neither space nor the start of a comment. Each branch
    // moves m_pos forward or throws, which is what lets the loop in Run end.
    Token Lex() {
        Token token;
        token.where = Here();
        const char c = m_text[m_pos];
        if (IsIdentifierStart(c)) {
            const std::size_t start = m_pos;
            while (m_pos < m_text.size() && IsIdentifierChar(m_text[m_pos]))
                ++m_pos;
            token.kind = TokenKind::Identifier;
            token.text = m_text.substr(start, m_pos - start);
        } else if (IsDigit(c)) {
            LexNumber(token);
        } else if (c == '"') {
            LexString(token);
        } else if (c == ',' || c == '|' || c == '(' || c == ')' || c == '+' || c == '-' || c == '~' ||
                   c == '#') {
            token.kind = TokenKind::Punct;
            token.text = std::string(1, c);
            ++m_pos;
        } else {
            Fail(std::string("expected a name, number, string or one of , | ( ) + - ~, found '") + c + "'");
        }
        return token;
    }

    // Reads decimal or hex only, so 010 is ten. A minus sign is a token of its own, so the value
    // here is never negative.
    void LexNumber(Token& token) {
        const std::size_t start = m_pos;
        std::uint64_t value = 0;
        const bool hex = m_text[m_pos] == '0' && (Peek(1) == 'x' || Peek(1) == 'X');
        if (hex) {
            m_pos += 2;
            if (HexValue(Peek(0)) < 0)
                Fail("expected hex digits after '0x'");
            while (HexValue(Peek(0)) >= 0) {
                value = value * 16 + static_cast<std::uint64_t>(HexValue(Peek(0)));
                ++m_pos;
                // Tested after each digit so that the 64-bit value cannot wrap: it is at most
                // 0xFFFFFFFF before a step, and one more hex digit gives at most 0xFFFFFFFFF.
                // 0x100000000 fails at its ninth digit.
                if (value > 0xFFFFFFFFull)
                    Fail("expected a number that fits in 32 bits");
            }
        } else {
            while (IsDigit(Peek(0))) {
                value = value * 10 + static_cast<std::uint64_t>(Peek(0) - '0');
                ++m_pos;
                if (value > 0xFFFFFFFFull)
                    Fail("expected a number that fits in 32 bits");
            }
        }
        // Suffix letters are accepted in any number and order; they stay in text but do not affect
        // value.
        while (Peek(0) == 'L' || Peek(0) == 'l' || Peek(0) == 'U' || Peek(0) == 'u')
            ++m_pos;
        // Keeps 12ab from splitting into 12 and ab. The extra character in the substring is the
        // offending one, so the message shows '12a'.
        if (IsIdentifierChar(Peek(0)))
            Fail("expected a number, found '" + m_text.substr(start, m_pos + 1 - start) + "'");
        token.kind = TokenKind::Number;
        token.value = static_cast<std::int64_t>(value);
        token.text = m_text.substr(start, m_pos - start);
    }

    void LexString(Token& token) {
        token.kind = TokenKind::String;
        ++m_pos;
        for (;;) {
            // A string may not cross a line, so m_line needs no counting here.
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
                Fail("expected '\"' to close the string");
            const char c = m_text[m_pos++];
            if (c == '"') {
                if (Peek(0) != '"')
                    return;
                token.text += '"'; // "" inside a string is one quote
                ++m_pos;
            } else if (c == '\\') {
                // A backslash at the very end of the text yields '\0' here and throws in the
                // default case.
                const char e = Peek(0);
                ++m_pos;
                switch (e) {
                case 'n':
                    token.text += '\n';
                    break;
                case 't':
                    token.text += '\t';
                    break;
                case 'r':
                    token.text += '\r';
                    break;
                case '\\':
                    token.text += '\\';
                    break;
                case '"':
                    token.text += '"';
                    break;
                default:
                    Fail("expected an escape \\n, \\t, \\r, \\\\ or \\\" in the string");
                }
            } else {
                token.text += c;
            }
        }
    }

    std::string m_text;
    std::string m_file;
    std::size_t m_pos = 0;
    int m_line = 1;
};

// The body is stored as written, without expansion, so names in it are looked up at each use and
// may be defined later than this macro. It may be empty.
struct Macro {
    std::vector<Token> body;
    SourceLocation where;
};

// Compares spelling and ignores spacing and location: 1+2 equals 1 + 2, but 0x10 differs from 16.
// The kind counts too, since the string "A" and the name A have the same text.
bool SameTokens(const std::vector<Token>& a, const std::vector<Token>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].text != b[i].text)
            return false;
    }
    return true;
}

std::string DisplayName(const fs::path& path) {
    std::error_code error;
    const fs::path relative = fs::relative(path, fs::current_path(error), error);
    // rfind from position 0 is a prefix test: a path that climbs out of the current folder is
    // shown in full instead.
    if (!error && !relative.empty() && relative.native().rfind("..", 0) != 0)
        return relative.generic_string();
    return path.generic_string();
}

// Reads the script and its includes through one shared state, so a macro from a header holds for
// whatever is read after it. Directive calls ReadFile again for #include, which puts the header's
// tokens in m_result just where the directive stood.
class Preprocessor {
public:
    explicit Preprocessor(const std::vector<fs::path>& includeDirs) : m_includeDirs(includeDirs) {}

    PreprocessResult Run(const fs::path& script) {
        std::error_code error;
        const fs::path absolute = fs::absolute(script, error);
        if (error || !fs::is_regular_file(absolute))
            throw CompileError({script.generic_string(), 0}, "cannot open the resource script");
        ReadFile(absolute, 0);
        Token end;
        end.kind = TokenKind::End;
        end.where = m_lastLocation;
        m_result.tokens.push_back(end);
        // Moves the result out, so an object serves one Run.
        return std::move(m_result);
    }

private:
    void ReadFile(const fs::path& path, int depth) {
        // The canonical path identifies a file, so a.h and sub/../a.h share one entry in
        // m_onceFiles.
        const fs::path canonical = fs::weakly_canonical(path);
        if (m_onceFiles.count(canonical) != 0)
            return;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw CompileError({DisplayName(path), 0}, "cannot open the file");
        std::ostringstream text;
        text << in.rdbuf();
        m_result.files.push_back(canonical);

        // The whole file is lexed before its first directive runs, so a bad character near its end
        // is reported ahead of a faulty #define at its top.
        const std::vector<RawToken> raw = Lexer(text.str(), DisplayName(path)).Run();
        // Stops before the End token; only Run adds one, after all files are joined.
        for (std::size_t i = 0; i + 1 < raw.size();) {
            if (raw[i].lineStart && raw[i].token.IsPunct("#")) {
                std::vector<Token> line;
                std::size_t j = i + 1;
                while (j + 1 < raw.size() && !raw[j].lineStart)
                    line.push_back(raw[j++].token);
                Directive(raw[i].token, line, path, canonical, depth);
                i = j;
            } else {
                Append(raw[i].token, {});
                ++i;
            }
        }
        // Set after nested includes have returned, so the script itself writes it last and the
        // final End token points at the script's last line.
        m_lastLocation = raw.back().token.where;
    }

    void Directive(const Token& hash, const std::vector<Token>& line, const fs::path& path,
                   const fs::path& canonical, int depth) {
        if (line.empty())
            throw CompileError(hash.where, "expected #define, #include or #pragma once");
        const Token& name = line[0];
        if (name.Is(TokenKind::Identifier, "define")) {
            if (line.size() < 2 || line[1].kind != TokenKind::Identifier)
                throw CompileError(name.where, "expected a name after #define");
            // Only the space tells the forms apart: #define X (1) gives X the body ( 1 ), while
            // #define X(1) is refused.
            if (line.size() > 2 && line[2].IsPunct("(") && !line[2].spaceBefore)
                throw CompileError(line[2].where, "expected a space after " + line[1].text +
                                                      ": macros with parameters are not supported");
            Macro macro{std::vector<Token>(line.begin() + 2, line.end()), line[1].where};
            auto found = m_macros.find(line[1].text);
            // Repeating a definition with the same tokens is allowed, so a header of #defines can
            // be read twice.
            if (found != m_macros.end() && !SameTokens(found->second.body, macro.body))
                throw CompileError(line[1].where, "expected one definition of " + line[1].text +
                                                      ", first at " + found->second.where.file + ":" +
                                                      std::to_string(found->second.where.line));
            m_macros[line[1].text] = std::move(macro);
        } else if (name.Is(TokenKind::Identifier, "include")) {
            if (line.size() != 2 || line[1].kind != TokenKind::String)
                throw CompileError(name.where, "expected a quoted file name after #include");
            if (depth >= kMaxIncludeDepth)
                throw CompileError(name.where, "expected includes nested at most " +
                                                   std::to_string(kMaxIncludeDepth) + " deep");
            ReadFile(FindFile(line[1].text, path, m_includeDirs, line[1].where), depth + 1);
        } else if (name.Is(TokenKind::Identifier, "pragma")) {
            if (line.size() != 2 || !line[1].Is(TokenKind::Identifier, "once"))
                throw CompileError(name.where, "expected 'once' after #pragma");
            // Affects later reads only; the current one goes on to its end.
            m_onceFiles.insert(canonical);
        } else {
            throw CompileError(name.where, "expected #define, #include or #pragma once, found #" + name.text);
        }
    }

    // Appends a token, replacing a defined name by its definition; the replacement is located where
    // the name was used.
    void Append(const Token& token, const std::vector<std::string>& expanding) {
        if (token.kind == TokenKind::Identifier) {
            auto found = m_macros.find(token.text);
            if (found != m_macros.end()) {
                // The chain of names now being replaced, outermost first. With A defined as B and
                // B as A, it holds A, B when A turns up again, and this throws instead of
                // recursing without end.
                for (const std::string& active : expanding) {
                    if (active == token.text)
                        throw CompileError(token.where, "expected a definition of " + token.text +
                                                            " that does not refer to itself");
                }
                // A copy for each level bars a name only inside its own expansion, so A defined as
                // B B may expand B twice.
                std::vector<std::string> inner = expanding;
                inner.push_back(token.text);
                // Taken by value, so setting where leaves the stored body unchanged. With A as B +
                // 1 and B as 2, A becomes 2 + 1; no parentheses are added.
                for (Token replacement : found->second.body) {
                    replacement.where = token.where;
                    Append(replacement, inner);
                }
                return;
            }
        }
        m_result.tokens.push_back(token);
    }

    // A reference, so the caller's list must outlive this object.
    const std::vector<fs::path>& m_includeDirs;
    std::map<std::string, Macro> m_macros;
    std::set<fs::path> m_onceFiles;
    PreprocessResult m_result;
    SourceLocation m_lastLocation;
};

} // namespace

// The first regular file wins, and a folder of that name is passed over. An absolute name replaces
// the folder it is joined to, so it is looked up as it stands.
fs::path FindFile(const std::string& name, const fs::path& includingFile,
                  const std::vector<fs::path>& includeDirs, const SourceLocation& where) {
    std::vector<fs::path> candidates{includingFile.parent_path() / name};
    for (const fs::path& dir : includeDirs)
        candidates.push_back(dir / name);
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error))
            return candidate;
    }
    throw CompileError(where, "cannot find \"" + name + "\" beside the script or in the include folders");
}

PreprocessResult Preprocess(const fs::path& script, const std::vector<fs::path>& includeDirs) {
    return Preprocessor(includeDirs).Run(script);
}

} // namespace rc
