// Texts of the menu items a frame makes while the program runs (the recent files, the Window
// menu's list of document windows): names shortened so that a menu fits any screen, with a
// numbered mnemonic in front.
#pragma once

#include "platform/afx/cstring.h"

#include <cstddef>
#include <string_view>

namespace pixmora {

// The characters a name may take in such a menu.
constexpr int kMenuNameChars = 30;

// Characters, not bytes, of UTF-8 text.
std::size_t CharCount(std::string_view text);

// The text with at most nMaxChars characters (UTF-8 characters, not bytes): a longer one keeps
// its start and its end with "..." between them, so that both the name and its extension show.
CString ShortenMiddle(LPCTSTR lpszText, int nMaxChars);

// "&1 NAME" to "&9 NAME", "1&0 NAME", then "11 NAME" and on without a mnemonic; an '&' of the name
// is shown as it is.
CString NumberedMenuText(int nNumber, LPCTSTR lpszName);

// One item of such a list, as the frame's peer shows it: its command, its text and its tooltip
// (none where empty).
struct MenuListItem {
    UINT nID;
    CString strText;
    CString strTip;
};

} // namespace pixmora
