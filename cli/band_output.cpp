#include "cli/band_output.h"

#include <algorithm>

BandOutput::BandOutput(const char* fileName, uint64_t length) {
    try {
        m_file = std::make_unique<CReplaceFile>(fileName, length);
    } catch (CFileException* e) {
        Fail(e);
    }
}

void BandOutput::Fail(CFileException* e) {
    m_error = TakeErrorText(e).GetString();
    m_file.reset();
}

void BandOutput::Write(const void* data, size_t size) {
    if (m_file == nullptr)
        return;
    try {
        // CFile takes 32-bit counts.
        for (const auto* p = static_cast<const uint8_t*>(data); size > 0;) {
            const size_t chunk = std::min<size_t>(size, size_t{1} << 30);
            m_file->Write(p, static_cast<UINT>(chunk));
            p += chunk;
            size -= chunk;
        }
    } catch (CFileException* e) {
        Fail(e);
    }
}

bool BandOutput::Commit(std::string& error) {
    if (m_file != nullptr) {
        try {
            m_file->Commit();
            return true;
        } catch (CFileException* e) {
            Fail(e);
        }
    }
    error = m_error;
    return false;
}
