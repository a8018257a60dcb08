// "-" on pixmora-cli's command line: standard input as IN, standard output as OUT.
#pragma once

#include <string>
#include <thread>

// Standard output as a file name that the savers take, for as long as the object lives: they write
// into a pipe that a thread of its own copies to standard output at its position, as any Unix tool
// writes (a file opened for appending is appended to, never replaced).
class StandardOutput {
public:
    StandardOutput();
    ~StandardOutput();
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // The path to save to; empty where no pipe could be made (Finish then says why).
    const std::string& Path() const { return m_path; }

    // Once the save is done: waits for the copy; false, reported, where it failed.
    bool Finish();

private:
    std::string m_path;
    int m_write = -1;
    int m_error = 0; // the copier's error number, once it is joined
    std::thread m_copier;
};

// Flushes and closes stdout; false, reported, where what was printed could not be written.
bool CloseStandardOutput();
