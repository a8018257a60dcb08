// Keeps everything a test writes for the user (profile, settings, caches) in a folder of its own:
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_STATE_HOME point into a fresh scratch
// folder for as long as the object lives, and are restored afterwards.
#pragma once

#include "support/scratch_folder.h"

#include <optional>
#include <string>
#include <vector>

class IsolatedUserFolders {
public:
    IsolatedUserFolders();
    ~IsolatedUserFolders();
    IsolatedUserFolders(const IsolatedUserFolders&) = delete;
    IsolatedUserFolders& operator=(const IsolatedUserFolders&) = delete;

    // XDG_CONFIG_HOME
    std::string ConfigHome() const { return m_folder.Path("config"); }

private:
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    ScratchFolder m_folder;
    std::vector<Saved> m_saved;
};
