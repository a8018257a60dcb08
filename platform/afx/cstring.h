// The framework's string: a value type holding UTF-8 text.
#pragma once

#include "platform/win32/types.h"

#include <string>

// Wraps std::string so that text passes freely to and from functions taking LPCTSTR, with a null
// pointer treated as empty text on construction, assignment and comparison.
class CString {
public:
    CString() = default;
    CString(LPCTSTR psz) : m_text(psz != nullptr ? psz : "") {}
    CString(const std::string& text) : m_text(text) {}

    CString& operator=(LPCTSTR psz) {
        m_text = psz != nullptr ? psz : "";
        return *this;
    }
    CString& operator+=(const CString& other) {
        m_text += other.m_text;
        return *this;
    }

    // The pointer is into m_text and holds only until the string is changed or destroyed.
    operator LPCTSTR() const { return m_text.c_str(); }
    LPCTSTR GetString() const { return m_text.c_str(); }
    // Counts bytes, not characters: "é" in UTF-8 has length 2.
    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty() ? TRUE : FALSE; }
    void Empty() { m_text.clear(); }

    // printf-style formatting, replacing the contents.
    void Format(LPCTSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    // Compares the text; without this overload, a null b would have no text to compare.
    friend bool operator==(const CString& a, LPCTSTR b) { return a.m_text == (b != nullptr ? b : ""); }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }

private:
    std::string m_text;
};
