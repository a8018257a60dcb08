// What the program was asked to do on its command line: open a file, print one (/p FILE), print one
// to a named printer (/pt FILE PRINTER DRIVER PORT), or nothing beyond starting (File New).
// Switches begin with '/' or '-' and are matched without regard to case; anything else, including
// a path that begins with '/', is a parameter. "--" ends the switches: every argument after it is a
// parameter, so a file whose name begins with '-' can be named.
#pragma once

#include "platform/afx/cstring.h"

#include <span>
#include <vector>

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

namespace pixmora {

// The arguments after the program's name, sorted once at the start: the window system takes its own
// out of argv afterwards (KeepOnly), and every CCommandLineInfo is filled from what is left.
class CommandLineArguments {
public:
    // Asked for before anything else, up to "--": the first --help (or -h) or --version.
    enum class Request { None, Help, Version };

    CommandLineArguments() = default;
    CommandLineArguments(int argc, char* const argv[]);

    Request GetRequest() const { return m_request; }
    // Drops the arguments that argv no longer holds. The window system takes its options out of
    // argv in place, so what stays is recognised by its address.
    void KeepOnly(int argc, char* const argv[]);
    // Gives each switch and parameter to rInfo.ParseParam, the last one marked, and notes in
    // rInfo.m_strUsageError what makes them wrong usage.
    void ParseInto(CCommandLineInfo& rInfo) const;

private:
    enum class Kind { Switch, Param, Unknown };
    struct Argument {
        LPCTSTR pszArg; // the argv entry itself
        Kind kind;
    };
    std::vector<Argument> m_arguments;
    Request m_request = Request::None;
};

// What a program says of its command line: the forms it takes after the program's name (the usage
// lines, also told after wrong usage) and, for --help, the text that follows them.
struct CommandLineHelp {
    std::span<const LPCTSTR> forms;
    LPCTSTR pszHelp = "";
};

} // namespace pixmora
