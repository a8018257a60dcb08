/*
 * Formats in two passes, the first only measuring the length.
 */
#include "platform/afx/cstring.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

void CString::Format(LPCTSTR lpszFormat, ...) {
    va_list args;
    va_start(args, lpszFormat);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, lpszFormat, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        m_text.clear();
        return;
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), lpszFormat, again);
    va_end(again);
    text.resize(static_cast<size_t>(length));
    // Replaced last, so an argument may point into this string's own text.
    m_text = std::move(text);
}
