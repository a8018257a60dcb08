// The recent-file list: up to n paths, most recent first, kept in a section of the profile as
// entries made from a format ("File%d" gives File1, File2, ...) and written back whenever it
// changes; where the profile is not written (a pipe, a damaged file), the list lasts for the run.
// An application can hold the writes back to its idle time (DeferWrites): the file opened at the
// start is then written once its window is on the screen, and at the end at the latest.
// Another program on the same profile (a second viewer) keeps its files: each write reads the list
// again and keeps this run's files first, then the other's, as far as the size allows.
// The File menu shows it through GetCount, operator[] and the change handler.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/menu_text.h"
#include "platform/afx/profile_file.h"

#include <functional>
#include <vector>

namespace pixmora {

// A path shortened to at most nMaxChars characters where it can be: the file name stays whole,
// the folders nearest to it stay as far as they fit, and "..." stands for the others after the
// root ("/.../holiday/2020/beach.bmp"). A name that does not fit even so is given alone,
// shortened in its middle (ShortenMiddle).
CString AbbreviatePathName(LPCTSTR lpszPath, int nMaxChars);

} // namespace pixmora

class CRecentFileList {
public:
    // Reads the list from the profile; the profile must outlive the list.
    CRecentFileList(CProfileFile& profile, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize);

    int GetSize() const { return m_nSize; } // the most entries kept
    int GetCount() const { return static_cast<int>(m_names.size()); }
    const CString& operator[](int nIndex) const { return m_names[static_cast<size_t>(nIndex)]; }
    // Entry nIndex as the File menu shows it: shortened to about 30 characters.
    CString GetDisplayName(int nIndex) const;
    // The File menu's items in place of its "Recent File" placeholder: ID_FILE_MRU_FILE1 + n,
    // "&1 NAME" on, and the whole path as the tip.
    std::vector<pixmora::MenuListItem> GetMenuItems() const;

    // Puts the path first, moving it there if it is listed already; the oldest falls off the end.
    // An empty path, or one that the profile could not hold, is ignored.
    void Add(LPCTSTR lpszPathName);
    // Out-of-range indexes are ignored.
    void Remove(int nIndex);

    // Called after every change, once the profile has been written or the write is waiting, and
    // again when a waiting write's merge changed the list.
    void SetChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }

    // From now on a change waits for WritePending instead of writing at once.
    void DeferWrites() { m_bDeferWrites = true; }
    bool IsWritePending() const { return m_bWritePending; }
    // Writes the change that waits, if any; FALSE when the profile could not be written.
    BOOL WritePending();

    void ReadList();
    // Merges the list with the profile's and writes it; FALSE when the profile could not be
    // written.
    BOOL WriteList();

private:
    void Changed();
    // Sets the list to the one written; called with the profile just read again.
    CProfileFile::Entries MergedEntries();

    CProfileFile& m_profile;
    CString m_section;
    CString m_entryFormat;
    int m_nSize;
    std::vector<CString> m_names;
    std::vector<CString> m_mine;    // added in this run and not removed since
    std::vector<CString> m_removed; // removed in this run and not added since
    std::function<void()> m_onChange;
    bool m_bDeferWrites = false;
    bool m_bWritePending = false;
};
