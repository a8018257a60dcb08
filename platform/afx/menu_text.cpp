#include "platform/afx/menu_text.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace pixmora {

namespace {

// Whether the byte starts a UTF-8 character (is no continuation byte).
bool StartsCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The byte offset of character nChar of the text, its length past the last.
std::size_t OffsetOfChar(std::string_view text, std::size_t nChar) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (StartsCharacter(text[i]) && seen++ == nChar) {
            return i;
        }
    }
    return text.size();
}

} // namespace

std::size_t CharCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), StartsCharacter));
}

CString ShortenMiddle(LPCTSTR lpszText, int nMaxChars) {
    const std::string_view text(lpszText != nullptr ? lpszText : "");
    const std::size_t count = CharCount(text);
    const std::string_view ellipsis = "...";
    const std::size_t limit = static_cast<std::size_t>(std::max(nMaxChars, 0));
    if (count <= limit) {
        return CString(std::string(text));
    }
    if (limit <= ellipsis.size()) {
        return CString(std::string(ellipsis.substr(0, limit)));
    }
    // The end keeps the larger half: it holds the extension and a window's number.
    const std::size_t kept = limit - ellipsis.size();
    const std::size_t head = kept / 2;
    const std::size_t tail = kept - head;
    const std::string_view start = text.substr(0, OffsetOfChar(text, head));
    const std::string_view end = text.substr(OffsetOfChar(text, count - tail));
    return CString(std::string(start) + std::string(ellipsis) + std::string(end));
}

CString NumberedMenuText(int nNumber, LPCTSTR lpszName) {
    std::string name;
    for (const char* p = lpszName != nullptr ? lpszName : ""; *p != '\0'; ++p) {
        name += *p == '&' ? "&&" : std::string(1, *p);
    }
    const std::string number = nNumber < 10    ? "&" + std::to_string(nNumber)
                               : nNumber == 10 ? std::string("1&0")
                                               : std::to_string(nNumber);
    return CString(number + " " + name);
}

} // namespace pixmora
