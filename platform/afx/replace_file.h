// A file written in full before it takes the place of the old one: the bytes go to a new file in
// the same folder, and Commit flushes it to the disk and renames it over the target. Until then the
// old file is untouched; a file that is never committed is removed again. A target that cannot be
// replaced so (a device or a pipe, a file whose owner and group the new file could not keep, a file
// in a folder that may not be added to) is written in place instead.
#pragma once

#include "platform/afx/cfile.h"

#include <string>

class CReplaceFile : public CFile {
public:
    // Raises CFileException, naming lpszFileName, when the file cannot be written.
    explicit CReplaceFile(LPCTSTR lpszFileName);
    ~CReplaceFile() override;

    // Raises CFileException, as the constructor would, for a file that could not be written at all
    // (a folder, a file or a folder that may not be written, a folder that is not there); touches
    // nothing. What only writing can tell (a full disk) is still the constructor's and Commit's.
    static void CheckWritable(LPCTSTR lpszFileName);

    // Raises CFileException when the data cannot be made durable or put in place.
    void Commit();

private:
    void WriteInPlace();
    void Discard();

    std::string m_target;    // the file to replace, symbolic links followed
    std::string m_temporary; // the new file; empty when the target is written in place
};
