#include "platform/afx/profile_file.h"

#include "platform/afx/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kMaxProfileBytes = 1 << 20;
constexpr size_t kMaxLineBytes = 16 << 10;

bool SameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
    });
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Control bytes other than tab mark a damaged file when read, so they are never written.
bool HasControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 && c != '\t'; });
}

bool IsSectionName(const std::string& name) {
    return !name.empty() && !HasControl(name) && name.find(']') == std::string::npos && Trim(name) == name &&
           name.size() + 2 <= kMaxLineBytes;
}

bool IsEntryName(const std::string& name) {
    return !name.empty() && !HasControl(name) && name.find('=') == std::string::npos && name[0] != '[' &&
           name[0] != ';' && Trim(name) == name;
}

// A line too long to be read back would make the whole file count as damaged.
bool IsEntryLine(const std::string& entry, const std::string& value) {
    return IsEntryName(entry) && !HasControl(value) && entry.size() + 1 + value.size() <= kMaxLineBytes;
}

enum class Reading { read, missing, refused };

// The file's bytes: read, missing (nothing there, not even the folder), or refused when it is no
// regular file, cannot be read or exceeds kMaxProfileBytes (reading stops just past the limit).
// Opening never waits for a pipe's writer, and a pipe is never read.
Reading ReadBounded(const std::string& path, std::string& text) {
    text.clear();
    if (path.empty())
        return Reading::refused;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Reading::missing : Reading::refused;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[8192];
    while (ok && text.size() <= kMaxProfileBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok && text.size() <= kMaxProfileBytes ? Reading::read : Reading::refused;
}

// $HOME, or where it is unset or not absolute (a service, a stripped environment) the user's
// home from the password database, so that the profile never lands in the root or the current
// folder; empty when neither names a folder.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

} // namespace

std::string pixmora::DefaultProfilePath(LPCTSTR lpszAppName) {
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const std::string home = HomeFolder();
        if (home.empty())
            return {};
        base = home + "/.config";
    }
    const std::string app = lpszAppName;
    return base + "/" + app + "/" + app + ".ini";
}

CProfileFile::CProfileFile(const std::string& path) : m_path(path) {
    Load();
}

void CProfileFile::Load() {
    m_sections.clear();
    std::string text;
    switch (ReadBounded(m_path, text)) {
    case Reading::missing:
        return;
    case Reading::refused:
        m_bWritable = false;
        return;
    case Reading::read:
        // A file that cannot be read as a profile stays as it is: it may hold what its user wants back.
        if (!Parse(text, m_sections))
            m_bWritable = false;
        return;
    }
}

// The one reader of a profile's text, used for the file and for every text about to be written,
// so that nothing is written that would not be read back. False, leaving sections alone, for a
// text over kMaxProfileBytes, a line over kMaxLineBytes, a control byte other than tab, or a line
// that is no section, entry, comment or blank.
bool CProfileFile::Parse(const std::string& text, std::vector<Section>& result) {
    if (text.size() > kMaxProfileBytes)
        return false;
    std::vector<Section> sections;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kMaxLineBytes || HasControl(line))
            return false;
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';')
            continue;
        if (trimmed[0] == '[') {
            const std::string name = Trim(trimmed.substr(1, trimmed.size() - 1 - (trimmed.back() == ']')));
            if (trimmed.back() != ']' || !IsSectionName(name))
                return false;
            sections.push_back({name, {}});
            continue;
        }
        // The value is everything after the '=', so that paths keep their spaces.
        const size_t equals = line.find('=');
        if (sections.empty() || equals == std::string::npos || Trim(line.substr(0, equals)).empty())
            return false;
        sections.back().entries.emplace_back(Trim(line.substr(0, equals)), line.substr(equals + 1));
    }
    result = std::move(sections);
    return true;
}

BOOL CProfileFile::Save() const {
    if (!m_bWritable)
        return FALSE;
    std::string text;
    for (const Section& section : m_sections) {
        if (!text.empty())
            text += '\n';
        text += '[' + section.name + "]\n";
        for (const auto& [entry, value] : section.entries)
            text += entry + '=' + value + '\n';
    }
    std::vector<Section> readBack;
    if (!Parse(text, readBack))
        return FALSE;
    // Only a regular file is written: a pipe or a device put in its place is left alone.
    struct stat info;
    if (::stat(m_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return FALSE;
    try {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), error);
        CReplaceFile file(m_path.c_str(), text.size());
        file.Write(text.data(), static_cast<UINT>(text.size()));
        file.Commit();
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

CProfileFile::Section* CProfileFile::FindSection(const std::string& name) {
    for (Section& section : m_sections)
        if (SameName(section.name, name))
            return &section;
    return nullptr;
}

const CProfileFile::Section* CProfileFile::FindSection(const std::string& name) const {
    return const_cast<CProfileFile*>(this)->FindSection(name);
}

CString CProfileFile::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) const {
    if (const Section* section = FindSection(lpszSection))
        for (const auto& [entry, value] : section->entries)
            if (SameName(entry, lpszEntry))
                return CString(value);
    return CString(lpszDefault);
}

int CProfileFile::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) const {
    const CString text = GetProfileString(lpszSection, lpszEntry);
    const char* first = text.GetString();
    const char* last = first + text.GetLength();
    int value = 0;
    const auto [ptr, error] = std::from_chars(first, last, value);
    return error == std::errc() && ptr == last ? value : nDefault;
}

BOOL CProfileFile::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
    if (lpszSection == nullptr || !IsSectionName(lpszSection))
        return FALSE;
    if (lpszEntry != nullptr && !IsEntryLine(lpszEntry, lpszValue != nullptr ? lpszValue : ""))
        return FALSE;
    Refresh();
    Change change{lpszSection, lpszEntry != nullptr ? lpszEntry : "", std::nullopt};
    if (lpszEntry != nullptr && lpszValue != nullptr)
        change.value = lpszValue;
    Apply(change);
    Record(std::move(change));
    return Save();
}

void CProfileFile::Apply(const Change& change) {
    Section* section = FindSection(change.section);
    if (change.entry.empty()) {
        if (section != nullptr)
            m_sections.erase(m_sections.begin() + (section - m_sections.data()));
        return;
    }
    if (section == nullptr) {
        if (!change.value)
            return;
        m_sections.push_back({change.section, {}});
        section = &m_sections.back();
    }
    auto& entries = section->entries;
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const auto& e) { return SameName(e.first, change.entry); });
    if (!change.value) {
        if (it != entries.end())
            entries.erase(it);
    } else if (it != entries.end()) {
        it->second = *change.value;
    } else {
        entries.emplace_back(change.entry, *change.value);
    }
}

// Only the latest change of an entry counts; removing a section outdates every change within it.
void CProfileFile::Record(Change change) {
    std::erase_if(m_changes, [&](const Change& c) {
        return SameName(c.section, change.section) &&
               (change.entry.empty() || SameName(c.entry, change.entry));
    });
    m_changes.push_back(std::move(change));
}

void CProfileFile::Refresh() {
    if (!m_bWritable)
        return;
    std::string text;
    std::vector<Section> sections;
    switch (ReadBounded(m_path, text)) {
    case Reading::missing:
        break;
    case Reading::refused:
        m_bWritable = false;
        return;
    case Reading::read:
        if (!Parse(text, sections)) {
            m_bWritable = false;
            return;
        }
        break;
    }
    m_sections = std::move(sections);
    for (const Change& change : m_changes)
        Apply(change);
}

BOOL CProfileFile::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
    return WriteProfileString(lpszSection, lpszEntry, std::to_string(nValue).c_str());
}

BOOL CProfileFile::WriteProfileSection(LPCTSTR lpszSection, const std::function<Entries()>& merge) {
    if (lpszSection == nullptr || !IsSectionName(lpszSection))
        return FALSE;
    Refresh();
    const Entries entries = merge();
    Section replacement{lpszSection, {}};
    for (const auto& [entry, value] : entries) {
        if (!IsEntryLine(entry.GetString(), value.GetString()))
            return FALSE;
        replacement.entries.emplace_back(entry.GetString(), value.GetString());
    }
    // The section is given whole now: earlier changes within it are part of it or outdated.
    std::erase_if(m_changes, [&](const Change& c) { return SameName(c.section, lpszSection); });
    Section* section = FindSection(lpszSection);
    if (section != nullptr && entries.empty())
        m_sections.erase(m_sections.begin() + (section - m_sections.data()));
    else if (section != nullptr)
        *section = std::move(replacement);
    else if (!entries.empty())
        m_sections.push_back(std::move(replacement));
    return Save();
}
