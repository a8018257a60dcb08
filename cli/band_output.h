// The output of a command that writes its file in bands as the input is read: the length is known
// from the headers, and the file takes the old one's place only when Commit succeeds (until then the
// old file stays whole, and an abandoned output leaves nothing behind). A failure is kept rather than
// raised, so that the command can still read its input to the end and report the input's warning
// before the output's error, in the order of a command that read the whole picture first. A file
// that must be overwritten in place is written only at Commit, from a copy kept in an unnamed
// temporary file meanwhile, so that an input found faulty half-way leaves it as it was.
#pragma once

#include "platform/afx/replace_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class BandOutput {
public:
    BandOutput(const char* fileName, uint64_t length);
    ~BandOutput();
    BandOutput(const BandOutput&) = delete;
    BandOutput& operator=(const BandOutput&) = delete;

    // Nothing more is written once a write has failed.
    void Write(const void* data, size_t size);
    bool Failed() const { return !m_error.empty(); }
    // False with the text of the first failure.
    bool Commit(std::string& error);

private:
    void Fail(CFileException* e);
    void Fail(const std::string& error);
    void WriteFile(const void* data, size_t size);

    std::unique_ptr<CReplaceFile> m_file;
    std::FILE* m_spool = nullptr; // the bytes of a file written in place, until Commit
    std::string m_error;
};
