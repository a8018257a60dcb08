// The tokens of a resource script after preprocessing: #define names replaced, #include files
// spliced in, directives gone.
#pragma once

#include "platform/rc/compile_error.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rc {

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;        // the identifier, the punctuation, or the string's value
    std::int64_t value = 0;  // of a number
    bool spaceBefore = true; // whitespace or a line start separates it from the token before
    SourceLocation where;

    bool Is(TokenKind k, const char* t) const { return kind == k && text == t; }
    bool IsPunct(const char* p) const { return Is(TokenKind::Punct, p); }
    // How a message names it: 'BEGIN', 12, "text", end of file.
    std::string Describe() const;
};

struct PreprocessResult {
    std::vector<Token> tokens;                // ends with one End token
    std::vector<std::filesystem::path> files; // every file read, the script first
};

// Reads the script and the headers it includes. Quoted include names are looked up beside the
// including file, then in each include folder in order.
PreprocessResult Preprocess(const std::filesystem::path& script,
                            const std::vector<std::filesystem::path>& includeDirs);

// Finds a file named in the script in the same way as an include file, or throws at `where`.
std::filesystem::path FindFile(const std::string& name, const std::filesystem::path& includingFile,
                               const std::vector<std::filesystem::path>& includeDirs,
                               const SourceLocation& where);

} // namespace rc
