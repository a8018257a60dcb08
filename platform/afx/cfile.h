// The framework's file class and its exception, on the system's file descriptors. A failure
// becomes a CFileException with the cause, the system's error number and the file name, whose text
// names both and fits the caller's buffer (the name shortened from its front). Pipes are opened
// without waiting for the other end; shareDenyWrite has no equivalent here and is accepted without
// effect, as a save that replaces a file leaves its readers the file they opened.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/exceptions.h"

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
        // A symbolic link that another user may have planted, in a folder everyone may write to.
        untrustedLink
    };

    CFileException(int cause, LONG lOsError, LPCTSTR lpszFileName);

    // Fills the buffer with at most nMaxError - 1 characters that name the cause and the file.
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

    // The cause that a system error number stands for.
    static int OsErrorToException(LONG lOsError);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
    // Set where the failure came after the file's old content began to be overwritten; the message
    // then says so.
    BOOL m_bMayBeDamaged = FALSE;
};

// Raises a CFileException for the system error number and the file.
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName);

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyWrite = 0x0020,
        modeCreate = 0x1000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    // Opens the file or raises CFileException.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    // The number of bytes read: fewer than asked only at the end of the file.
    UINT Read(void* lpBuf, UINT nCount);
    // Writes every byte or raises CFileException.
    virtual void Write(const void* lpBuf, UINT nCount);
    // The new position from the start of the file.
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    ULONGLONG GetPosition() const;
    ULONGLONG GetLength() const;
    // Whether the file is a regular one, not a pipe, a device or a socket: only a regular file has
    // a length and positions to seek to, and only its reads never wait on another program.
    BOOL IsRegularFile() const;
    // Pushes what was written to the disk.
    void Flush();
    void Close();

protected:
    // For derived classes that open the descriptor themselves.
    CFile(int hFile, LPCTSTR lpszFileName) : m_hFile(hFile), m_strFileName(lpszFileName) {}
    [[noreturn]] void ThrowOsError(int error) const;

    int m_hFile = -1;
    CString m_strFileName;
};
