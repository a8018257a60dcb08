// pixmora-cli's lines on stderr name the program and the file they are about, so that a loop over
// many files shows which one failed; a text of several lines has the names on each.
#pragma once

#include <cstdio>
#include <cstring>

inline void Report(const char* fileName, const char* text) {
    for (;;) {
        const char* end = std::strchr(text, '\n');
        const int length =
            end != nullptr ? static_cast<int>(end - text) : static_cast<int>(std::strlen(text));
        std::fprintf(stderr, "pixmora-cli: %s: %.*s\n", fileName, length, text);
        if (end == nullptr)
            return;
        text = end + 1;
    }
}
