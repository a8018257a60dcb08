/*
 * Keeps a list of file paths, latest first, and stores it as numbered entries of one profile
 * section. Adding or removing a path changes the list in memory, then either writes it at once or
 * marks it pending until WritePending is called. Each write merges the list with what the profile
 * holds at that moment, so the list itself may change during a write. Two further lists, of paths
 * added and paths removed in this run, decide that merge. For menus, paths are shortened by
 * dropping outer folders first.
 */
#include "platform/afx/recent_file_list.h"

#include "platform/afx/menu_text.h"
#include "platform/afx/standard_ids.h"

#include <algorithm>
#include <string>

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
    // The 8192 limit leaves room for the entry name and '=' within the profile's 16 KiB line.
    // Bytes are compared unsigned, so those of non-ASCII names are not taken for control bytes
    // where char is signed.
    return !path.IsEmpty() && path.GetLength() <= 8192 &&
           std::none_of(text, text + path.GetLength(), [](unsigned char c) { return c < 0x20 && c != '\t'; });
}

bool Contains(const std::vector<CString>& names, const CString& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

CString pixmora::AbbreviatePathName(LPCTSTR lpszPath, int nMaxChars) {
    const std::string path(lpszPath != nullptr ? lpszPath : "");
    // A negative limit counts as 0; cast directly it would become a huge one, and nothing would be
    // shortened.
    const std::size_t limit = static_cast<std::size_t>(std::max(nMaxChars, 0));
    const std::size_t slash = path.rfind('/');
    if (pixmora::CharCount(path) <= limit) {
        return CString(path);
    }
    if (slash == std::string::npos) {
        return pixmora::ShortenMiddle(path.c_str(), nMaxChars);
    }
    const std::string root = path.front() == '/' ? "/" : "";
    std::string tail = path.substr(slash + 1);
    if (pixmora::CharCount(root + ".../" + tail) > limit) {
        return pixmora::ShortenMiddle(tail.c_str(), nMaxChars);
    }
    // Folders are taken from the one holding the file outwards while they fit.
    std::size_t end = slash;
    // With "/home/work/pics/a.png" and a limit of 16, "/.../pics/a.png" has 15 characters and
    // fits; adding "work/" would make 20, so the loop stops there.
    while (end > root.size()) {
        const std::size_t start = path.rfind('/', end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        const std::string candidate = path.substr(from, end - from) + "/" + tail;
        if (from < root.size() || pixmora::CharCount(root + ".../" + candidate) > limit) {
            break;
        }
        tail = candidate;
        end = from == 0 ? 0 : from - 1;
    }
    return CString(root + ".../" + tail);
}

CString CRecentFileList::GetDisplayName(int nIndex) const {
    return pixmora::AbbreviatePathName((*this)[nIndex], pixmora::kMenuNameChars);
}

std::vector<pixmora::MenuListItem> CRecentFileList::GetMenuItems() const {
    std::vector<pixmora::MenuListItem> items;
    for (int i = 0; i < GetCount(); ++i) {
        // IDs run on from ID_FILE_MRU_FILE1 in list order, so an item's ID less that base is its
        // index, while the number shown starts at 1.
        items.push_back(pixmora::MenuListItem{ID_FILE_MRU_FILE1 + static_cast<UINT>(i),
                                              pixmora::NumberedMenuText(i + 1, GetDisplayName(i)),
                                              (*this)[i]});
    }
    return items;
}

CRecentFileList::CRecentFileList(CProfileFile& profile, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat,
                                 int nSize)
    : m_profile(profile), m_section(lpszSection), m_entryFormat(lpszEntryFormat),
      m_nSize(std::max(nSize, 0)) {
    ReadList();
}

void CRecentFileList::ReadList() {
    m_names.clear();
    // Every slot is tried, so an empty or repeated entry leaves no gap in the list. Names read
    // here do not enter m_mine: a later merge keeps them only if the profile still lists them.
    for (int i = 0; i < m_nSize; ++i) {
        const CString name = m_profile.GetProfileString(m_section, EntryName(m_entryFormat, i + 1));
        if (IsStorable(name) && std::find(m_names.begin(), m_names.end(), name) == m_names.end())
            m_names.push_back(name);
    }
}

BOOL CRecentFileList::WriteList() {
    m_bWritePending = false;
    // The merge runs as a callback because WriteProfileSection reads the file again first. The
    // pending mark is already cleared, so a failed write is not tried again by WritePending.
    return m_profile.WriteProfileSection(m_section, [this] { return MergedEntries(); });
}

// This run's files first, then those the profile now lists that this run did not remove.
CProfileFile::Entries CRecentFileList::MergedEntries() {
    // With room for 4, m_names A, B, C, only A added in this run, and a profile now listing D, B,
    // the result is A, D, B: C is dropped.
    std::vector<CString> merged;
    for (const CString& name : m_names)
        if (Contains(m_mine, name))
            merged.push_back(name);
    for (int i = 0; i < m_nSize && static_cast<int>(merged.size()) < m_nSize; ++i) {
        const CString name = m_profile.GetProfileString(m_section, EntryName(m_entryFormat, i + 1));
        if (IsStorable(name) && !Contains(merged, name) && !Contains(m_removed, name))
            merged.push_back(name);
    }
    merged.resize(std::min(merged.size(), static_cast<size_t>(m_nSize)));
    m_names = std::move(merged);
    CProfileFile::Entries entries;
    for (int i = 0; i < GetCount(); ++i)
        entries.emplace_back(EntryName(m_entryFormat, i + 1), m_names[static_cast<size_t>(i)]);
    return entries;
}

void CRecentFileList::Add(LPCTSTR lpszPathName) {
    const CString path(lpszPathName);
    if (!IsStorable(path) || m_nSize == 0)
        return;
    std::erase(m_removed, path);
    if (!Contains(m_mine, path))
        m_mine.push_back(path);
    const auto it = std::find(m_names.begin(), m_names.end(), path);
    // A path already in front causes no write and no notice, but is by now in m_mine, so later
    // merges keep it.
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
    const CString path = m_names[static_cast<size_t>(nIndex)];
    m_names.erase(m_names.begin() + nIndex);
    std::erase(m_mine, path);
    // Without this, the next merge would bring the path back from the profile; Add lifts the mark.
    if (!Contains(m_removed, path))
        m_removed.push_back(path);
    Changed();
}

BOOL CRecentFileList::WritePending() {
    if (!m_bWritePending)
        return TRUE;
    const std::vector<CString> before = m_names;
    const BOOL bWritten = WriteList();
    // Calls m_onChange directly, since Changed would mark the list pending again while writes are
    // deferred.
    if (m_names != before && m_onChange)
        m_onChange();
    return bWritten;
}

void CRecentFileList::Changed() {
    if (m_bDeferWrites)
        m_bWritePending = true;
    else
        WriteList();
    if (m_onChange)
        m_onChange();
}
