// A whole input file's bytes, read-only: a regular file is mapped (its pages are read as used, so a
// large file costs no copy), anything else is read as far as the caller wants it. Opening never waits
// for a writer; the name "-" is standard input.
// One mapped file is open at a time, counting the FileViews of the rest of the program.
#pragma once

#include "platform/win32/file_view.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a command says instead of writing anything when its input changed under it.
inline constexpr const char* kInputChangedText = "The file changed while it was read";
// The refusal, in every command, of a bitmap whose file ends before its first pixel byte: written
// out it would be a file of zeros as large as its header cares to promise.
inline constexpr const char* kNoPixelsText = "The file holds no pixels: it ends where they should begin";

class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The number of bytes of a stream wanted, given those read so far; asked again each time that
    // many have been read, until it wants no more than there are.
    using StreamExtent = std::function<uint64_t(const uint8_t* data, size_t size)>;

    // False with the system's text for the failure, or with a text saying so when input that is
    // not a regular file goes on past maxStreamSize bytes. A stream is read as far as wanted says
    // (to its end without it), and never past maxStreamSize.
    bool Open(const char* fileName, uint64_t maxStreamSize, std::string& error,
              const StreamExtent& wanted = {});

    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

    // Whether the mapped file got shorter while it was open. The pages it no longer has read as
    // zeros rather than stopping the process (and the bytes past a new end within its last page
    // read as zeros without any fault), so whatever was made from the bytes since Open must be
    // thrown away.
    bool Changed() const;

    // Gives back the mapped pages that lie wholly below `below` or wholly from `from` on, which
    // the caller will not read again, so that reading a large file does not make it resident.
    // Nothing for a stream. Each call gives back only what earlier calls did not.
    void Release(uint64_t below, uint64_t from) const;

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    pixmora::FileView m_view; // of a regular file
    mutable uint64_t m_releasedBelow = 0;
    mutable uint64_t m_releasedFrom = UINT64_MAX;
    std::vector<uint8_t> m_read; // what was read from a file that cannot be mapped
};
