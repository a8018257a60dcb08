#include "platform/win32/console_dialogs.h"

#include <cstdio>

int ConsoleDialogs::MessageBox(HWND, std::string_view text, std::string_view, UINT uType) {
    std::fprintf(stderr, "%s: %.*s\n", m_program.c_str(), static_cast<int>(text.size()), text.data());
    return (uType & MB_TYPEMASK) == MB_YESNOCANCEL ? IDCANCEL : IDOK;
}
