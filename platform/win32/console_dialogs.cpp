#include "platform/win32/console_dialogs.h"

#include <cstdio>
#include <string>

namespace pixmora {

int ConsoleDialogs::MessageBox(HWND, std::string_view text, std::string_view, UINT uType) {
    // One line a message, so that a caller reading standard error line by line sees it whole: the
    // box's line breaks become spaces.
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') {
            line += text[i];
        } else if (!line.empty() && line.back() != ' ' && i + 1 < text.size()) {
            line += ' ';
        }
    }
    std::fprintf(stderr, "%s: %s\n", m_program.c_str(), line.c_str());
    // Nobody can answer: a question is declined.
    switch (uType & MB_TYPEMASK) {
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

} // namespace pixmora
