// A file written in full before it takes the place of the old one: the bytes go to a new, unnamed
// file in the same folder, and Commit flushes it to the disk and links it over the target. Until
// then the old file is untouched, and a file that is never committed (a failure, a signal, even
// SIGKILL) leaves nothing behind. Where the file system makes no unnamed files, the new file has a
// hidden name that the catchable signals remove.
//
// A target that cannot be replaced so (a device or a pipe, also through /dev/stdout or /proc/self/fd,
// a file that the links there name in no reachable path, a file with other hard links, a file whose
// owner and group the new file could not keep, a file in a folder that may not be added to) is
// written in place instead: a regular file only once the whole new length is secured on the disk,
// so that a full disk refuses the save before the old content changes, and with the ending signals
// held until it is whole again. A pipe without a reader is refused, never waited for. A socket that
// is a descriptor of this process (standard output, say) is written through that; a descriptor not
// open for writing is refused. Symbolic links planted by another user in a sticky folder that
// everyone may write are not followed.
#pragma once

#include "platform/afx/cfile.h"

#include <string>

class CReplaceFile : public CFile {
public:
    // nLength is the number of bytes that will be written. Raises CFileException, naming
    // lpszFileName, when the file cannot be written, or when it must be written in place and that
    // length cannot be secured; the old file is then as it was.
    CReplaceFile(LPCTSTR lpszFileName, ULONGLONG nLength);
    ~CReplaceFile() override;

    // Raises CFileException, as the constructor would, for a file that could not be written at all
    // (a folder, a file or a folder that may not be written, a folder that is not there); touches
    // nothing. What only writing can tell (a full disk, a pipe without a reader) is still the
    // constructor's and Commit's.
    static void CheckWritable(LPCTSTR lpszFileName);

    // A failure after the old content began to change raises an exception that says so.
    void Write(const void* lpBuf, UINT nCount) override;

    // Raises CFileException when the data cannot be made durable or put in place.
    void Commit();

    // Whether the old file is being overwritten in place, so that every write changes it at once.
    BOOL IsInPlace() const { return m_kind == Kind::inPlace ? TRUE : FALSE; }

private:
    enum class Kind {
        unnamed, // a new file without a name until Commit
        named,   // a new file under a hidden name
        inPlace, // the old regular file, overwritten
        stream,  // a device or a pipe, written as it is
    };

    void Open();
    void CreateBeside(bool exists);
    void WriteInPlace();
    void Secure();
    void PutInPlace();
    void Discard();
    void EndHold();
    [[noreturn]] void ThrowDamaged(CFileException* e);

    std::string m_target;       // the file to replace, symbolic links followed where they can be
    bool m_bReplaceable = true; // false: m_target is reached only through links, and written in place
    std::string m_name;         // its name within m_folder
    int m_folder = -1;          // the target's folder, for the calls relative to it
    Kind m_kind = Kind::stream;
    std::string m_hidden; // the name of a named new file
    int m_pending = -1;   // the signal handlers' record of m_hidden
    ULONGLONG m_nLength;
    ULONGLONG m_nOldLength = 0; // in place: the old file's length
    ULONGLONG m_nEnd = 0;       // in place: the end of what has been written
    bool m_bWritten = false;    // in place: the old content may have changed
    bool m_bHolding = false;    // in place: ending signals wait until the file is whole
};
