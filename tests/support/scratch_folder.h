// A fresh folder for one test's files, removed with everything in it when the test ends.
#pragma once

#include <string>
#include <vector>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    // Writes the file and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // Every entry, hidden ones included, sorted.
    std::vector<std::string> Names() const;

private:
    std::string m_path;
};

// The whole file; empty when it cannot be read.
std::string ReadBytes(const std::string& path);
