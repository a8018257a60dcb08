/*
 * Redirects the XDG variables of one table into a scratch folder, keeping each old value in
 * m_saved until the destructor puts it back.
 */
#include "support/user_folders.h"

#include <cstdlib>
#include <filesystem>

namespace {

struct Variable {
    const char* name;
    const char* folder;
};

constexpr Variable kVariables[] = {
    {"XDG_CONFIG_HOME", "config"},
    {"XDG_DATA_HOME", "data"},
    {"XDG_CACHE_HOME", "cache"},
    {"XDG_STATE_HOME", "state"},
};

} // namespace

IsolatedUserFolders::IsolatedUserFolders() {
    for (const Variable& variable : kVariables) {
        const char* old = std::getenv(variable.name);
        // The value is copied because setenv may invalidate what getenv returned. An unset
        // variable is kept apart from an empty one, so that it can be unset again.
        m_saved.push_back({variable.name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        const std::string path = m_folder.Path(variable.folder);
        std::filesystem::create_directory(path);
        setenv(variable.name, path.c_str(), 1);
    }
}

IsolatedUserFolders::~IsolatedUserFolders() {
    // This runs before m_folder is destroyed, so the variables stop pointing at the folder before
    // it is removed.
    for (const Saved& saved : m_saved) {
        if (saved.value) {
            setenv(saved.name, saved.value->c_str(), 1);
        } else {
            unsetenv(saved.name);
        }
    }
}
