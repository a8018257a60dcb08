#include "platform/afx/recent_file_list.h"

#include <algorithm>

namespace {

CString EntryName(const CString& format, int nIndex) {
    CString name;
    // The format is the program's own, never the user's.
    name.Format(format.GetString(), nIndex);
    return name;
}

// What a profile line can hold, so that what is listed is also what a restart reads back.
bool IsStorable(const CString& path) {
    const char* text = path.GetString();
    return !path.IsEmpty() && path.GetLength() <= 8192 &&
           std::none_of(text, text + path.GetLength(), [](unsigned char c) { return c < 0x20 && c != '\t'; });
}

} // namespace

CRecentFileList::CRecentFileList(CProfileFile& profile, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat,
                                 int nSize)
    : m_profile(profile), m_section(lpszSection), m_entryFormat(lpszEntryFormat),
      m_nSize(std::max(nSize, 0)) {
    ReadList();
}

void CRecentFileList::ReadList() {
    m_names.clear();
    for (int i = 0; i < m_nSize; ++i) {
        const CString name = m_profile.GetProfileString(m_section, EntryName(m_entryFormat, i + 1));
        if (IsStorable(name) && std::find(m_names.begin(), m_names.end(), name) == m_names.end())
            m_names.push_back(name);
    }
}

BOOL CRecentFileList::WriteList() {
    std::vector<std::pair<CString, CString>> entries;
    for (int i = 0; i < GetCount(); ++i)
        entries.emplace_back(EntryName(m_entryFormat, i + 1), m_names[static_cast<size_t>(i)]);
    return m_profile.WriteProfileSection(m_section, entries);
}

void CRecentFileList::Add(LPCTSTR lpszPathName) {
    const CString path(lpszPathName);
    if (!IsStorable(path) || m_nSize == 0)
        return;
    const auto it = std::find(m_names.begin(), m_names.end(), path);
    if (it != m_names.end() && it == m_names.begin())
        return;
    if (it != m_names.end())
        m_names.erase(it);
    m_names.insert(m_names.begin(), path);
    if (GetCount() > m_nSize)
        m_names.resize(static_cast<size_t>(m_nSize));
    Changed();
}

void CRecentFileList::Remove(int nIndex) {
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    m_names.erase(m_names.begin() + nIndex);
    Changed();
}

void CRecentFileList::Changed() {
    WriteList();
    if (m_onChange)
        m_onChange();
}
