// What the program was asked to do on its command line: open a file, print one (/p FILE), print one
// to a named printer (/pt FILE PRINTER DRIVER PORT), or nothing beyond starting (File New).
// Switches begin with '/' or '-' and are matched without regard to case; anything else, including
// a path that begins with '/', is a parameter.
#pragma once

#include "platform/afx/cstring.h"

class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileNothing };

    virtual ~CCommandLineInfo() = default;

    // One argument: bFlag when it is a switch (given without its '/' or '-'), bLast for the last one.
    virtual void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast);

    ShellCommand m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

    // Whether the argument is one of the switches this program knows ("p", "pt").
    static BOOL IsSwitch(LPCTSTR pszArg);
};
