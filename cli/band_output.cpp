#include "cli/band_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

BandOutput::BandOutput(const char* fileName, uint64_t length) {
    try {
        m_file = std::make_unique<CReplaceFile>(fileName, length);
    } catch (CFileException* e) {
        Fail(e);
        return;
    }
    if (m_file->IsInPlace() && (m_spool = std::tmpfile()) == nullptr)
        Fail(std::string("No temporary file for the new content: ") + std::strerror(errno));
}

BandOutput::~BandOutput() {
    if (m_spool != nullptr)
        std::fclose(m_spool);
}

void BandOutput::Fail(CFileException* e) {
    Fail(pixmora::TakeErrorText(e).GetString());
}

void BandOutput::Fail(const std::string& error) {
    if (m_error.empty())
        m_error = error;
    m_file.reset();
}

void BandOutput::WriteFile(const void* data, size_t size) {
    // CFile takes 32-bit counts.
    for (const auto* p = static_cast<const uint8_t*>(data); size > 0;) {
        const size_t chunk = std::min<size_t>(size, size_t{1} << 30);
        m_file->Write(p, static_cast<UINT>(chunk));
        p += chunk;
        size -= chunk;
    }
}

void BandOutput::Write(const void* data, size_t size) {
    if (m_file == nullptr)
        return;
    if (m_spool != nullptr) {
        if (std::fwrite(data, 1, size, m_spool) != size)
            Fail(std::string("The temporary file for the new content could not be written: ") +
                 std::strerror(errno));
        return;
    }
    try {
        WriteFile(data, size);
    } catch (CFileException* e) {
        Fail(e);
    }
}

bool BandOutput::Commit(std::string& error) {
    if (m_file != nullptr) {
        try {
            if (m_spool != nullptr) {
                std::rewind(m_spool);
                std::vector<uint8_t> chunk(size_t{1} << 20);
                for (size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), m_spool)) > 0;)
                    WriteFile(chunk.data(), n);
                if (std::ferror(m_spool) != 0) {
                    // What was copied so far changed the old file; the rest is not to be had.
                    Fail(std::string("The temporary file for the new content could not be read: ") +
                         std::strerror(errno) + ". The old file may be damaged.");
                    error = m_error;
                    return false;
                }
            }
            m_file->Commit();
            return true;
        } catch (CFileException* e) {
            Fail(e);
        }
    }
    error = m_error;
    return false;
}
