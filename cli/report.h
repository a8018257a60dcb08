// pixmora-cli's lines on stderr name the program and the file they are about, so that a loop over
// many files shows which one failed.
#pragma once

#include <cstdio>

inline void Report(const char* fileName, const char* text) {
    std::fprintf(stderr, "pixmora-cli: %s: %s\n", fileName, text);
}
