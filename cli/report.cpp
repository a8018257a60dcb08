#include "cli/report.h"

#include <cstdio>
#include <string_view>

namespace {

// Whether the line quotes the file's name, whole or shortened from its front ("...end").
bool NamesFile(std::string_view line, std::string_view fileName) {
    for (size_t open = line.find('"'); open != std::string_view::npos;) {
        const size_t close = line.find('"', open + 1);
        if (close == std::string_view::npos)
            return false;
        std::string_view quoted = line.substr(open + 1, close - open - 1);
        if (quoted == fileName)
            return true;
        if (quoted.starts_with("...")) {
            quoted.remove_prefix(3);
            if (!quoted.empty() && fileName.ends_with(quoted))
                return true;
        }
        open = line.find('"', close + 1);
    }
    return false;
}

} // namespace

void Report(const char* fileName, const char* text) {
    std::string_view rest = text;
    for (;;) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        const auto length = static_cast<int>(line.size());
        // One write per line, so that lines of processes sharing stderr do not mix.
        if (NamesFile(line, fileName))
            std::fprintf(stderr, "pixmora-cli: %.*s\n", length, line.data());
        else
            std::fprintf(stderr, "pixmora-cli: %s: %.*s\n", fileName, length, line.data());
        if (end == std::string_view::npos)
            return;
        rest.remove_prefix(end + 1);
    }
}
