// What the program was asked to do on its command line: open a file, print one (/p FILE), print one
// to a named printer (/pt FILE PRINTER DRIVER PORT), or nothing beyond starting (File New).
// Switches begin with '/' or '-' and are matched without regard to case; anything else, including
// a path that begins with '/', is a parameter. "--" ends the switches: every argument after it is a
// parameter, so a file whose name begins with '-' can be named.
#pragma once

#include "platform/afx/cstring.h"

class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileNothing };

    virtual ~CCommandLineInfo() = default;

    // One argument: bFlag when it is a switch (given without its '/' or '-'), bLast for the last one.
    virtual void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast);

    // Gives each argument after the program name (argv[1] to argv[argc - 1]) to ParseParam, and
    // notes in m_strUsageError what makes them wrong usage.
    void ParseArguments(int argc, char* const argv[]);

    ShellCommand m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;
    // Set by ParseArguments: an option this program does not know, or a print switch without its
    // file (/p) or without all four of file, printer, driver and port (/pt). Empty when none.
    CString m_strUsageError;

    // Whether the argument is one of the switches this program knows ("p", "pt").
    static BOOL IsSwitch(LPCTSTR pszArg);
};
