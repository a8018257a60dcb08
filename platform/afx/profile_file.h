// The application's profile: an INI file of [Section] headers and Entry=value lines, read at the
// start and written anew, atomically, on every change. Another program may write the same file
// meanwhile (a second viewer): each change reads the file again first and takes what it holds,
// with this run's own entries put back over it. Sections and entries are matched without regard to
// ASCII case. A file that cannot be read as a profile (not a regular file, unreadable, binary
// bytes, over 1 MiB, a line over 16 KiB, a line that is none of the three kinds) is taken as an
// empty profile, silently, and is never written: changes then last for the run. Nothing is written
// that would not be read back.
#pragma once

#include "platform/afx/cstring.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pixmora {

// $XDG_CONFIG_HOME/APP/APP.ini, with ~/.config where XDG_CONFIG_HOME is unset or not absolute
// (the home from $HOME or else the password database). Empty when no home is known: the settings
// then last for the run only.
std::string DefaultProfilePath(LPCTSTR lpszAppName);

} // namespace pixmora

class CProfileFile {
public:
    explicit CProfileFile(const std::string& path);

    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr) const;
    int GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) const;

    // A NULL entry removes the section, a NULL value the entry. FALSE, changing nothing, for a name
    // or value that a line cannot hold (control characters other than tab; '=' or a leading '[' or
    // ';' in an entry, ']' in a section; a line over 16 KiB). FALSE, keeping the change for this run,
    // when the file may not or cannot be written, or when the profile would grow past 1 MiB.
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    using Entries = std::vector<std::pair<CString, CString>>;
    // Reads the file again, then replaces the whole section by the entries that merge makes of the
    // profile as it now reads (none: removes the section), in one write: a later change keeps what
    // the file holds. FALSE, changing nothing, for an entry that a line cannot hold.
    BOOL WriteProfileSection(LPCTSTR lpszSection, const std::function<Entries()>& merge);

private:
    // Reads the file again, keeping this run's entries written with WriteProfileString over it. A
    // file that can no longer be read as a profile changes nothing, and is not written any more.
    void Refresh();
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // A change made by WriteProfileString; an empty entry removes the section.
    struct Change {
        std::string section;
        std::string entry;
        std::optional<std::string> value;
    };

    void Load();
    void Apply(const Change& change);
    void Record(Change change);
    static bool Parse(const std::string& text, std::vector<Section>& result);
    BOOL Save() const;
    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;

    std::string m_path;
    std::vector<Section> m_sections; // in file order
    std::vector<Change> m_changes;   // this run's, the latest for each entry
    bool m_bWritable = true;         // false for a file there that could not be read as a profile
};
