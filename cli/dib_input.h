// Reading IN as the viewer opens a file, for info, resave and convert. A regular file is read by the
// viewer's own reader. A pipe, a device or standard input is read only as far as the headers
// promise (what is no bitmap is refused at once) and then given to that same reader as a file in
// memory, so that the messages and the picture are those of the file.
#pragma once

#include <string>

class CDib;

// IN as a path that a reader which seeks may open, for as long as the object lives.
class SeekableInput {
public:
    SeekableInput() = default;
    ~SeekableInput();
    SeekableInput(const SeekableInput&) = delete;
    SeekableInput& operator=(const SeekableInput&) = delete;

    // False, reported, where a stream could not be read.
    bool Open(const char* fileName);
    const std::string& Name() const { return m_name; }
    const std::string& Path() const { return m_path; }
    // A reader's text with IN's own name wherever it names Path.
    std::string Named(const char* text) const;

private:
    std::string m_name;
    std::string m_path;
    int m_memory = -1;
};

// Reads the opened input. A failure is reported and FALSE, a warning reported and the picture kept.
bool ReadDibInput(CDib& dib, const SeekableInput& input);
