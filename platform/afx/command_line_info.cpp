/*
 * Turns argv into a shell command with its file and printer names in two passes. The constructor
 * sorts the arguments into switches, parameters and unknown options, and ParseInto later feeds the
 * first two kinds to ParseParam in order, then checks the parameter count. KeepOnly may run in
 * between. The stored pointers refer to argv's own strings, which must stay alive until the last
 * ParseInto.
 */
#include "platform/afx/command_line_info.h"

#include <strings.h>

#include <cstring>
#include <unordered_set>

BOOL CCommandLineInfo::IsSwitch(LPCTSTR pszArg) {
    if (pszArg == nullptr || (pszArg[0] != '/' && pszArg[0] != '-')) {
        return FALSE;
    }
    // The whole rest must match, so "/P" is a switch while "/pictures" is a parameter.
    return strcasecmp(pszArg + 1, "p") == 0 || strcasecmp(pszArg + 1, "pt") == 0;
}

void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) {
    if (bFlag) {
        if (strcasecmp(pszParam, "p") == 0) {
            m_nShellCommand = FilePrint;
        } else if (strcasecmp(pszParam, "pt") == 0) {
            m_nShellCommand = FilePrintTo;
        }
    } else if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
    } else if (m_nShellCommand == FilePrintTo) {
        if (m_strPrinterName.IsEmpty()) {
            m_strPrinterName = pszParam;
        } else if (m_strDriverName.IsEmpty()) {
            m_strDriverName = pszParam;
        } else if (m_strPortName.IsEmpty()) {
            m_strPortName = pszParam;
        }
    }
    // Opening is decided only at the last argument, because a switch may still follow the file: in
    // "a.png /p" the command is already FilePrint by then.
    if (bLast && m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) {
        m_nShellCommand = FileOpen;
    }
}

void CCommandLineInfo::ParseArguments(int argc, char* const argv[]) {
    pixmora::CommandLineArguments(argc, argv).ParseInto(*this);
}

pixmora::CommandLineArguments::CommandLineArguments(int argc, char* const argv[]) {
    bool bSwitchesEnded = false;
    for (int i = 1; i < argc; ++i) {
        LPCTSTR arg = argv[i];
        if (!bSwitchesEnded && std::strcmp(arg, "--") == 0) {
            bSwitchesEnded = true;
        } else if (!bSwitchesEnded && CCommandLineInfo::IsSwitch(arg)) {
            m_arguments.push_back({arg, Kind::Switch});
        } else if (!bSwitchesEnded && arg[0] == '-' && arg[1] != '\0') {
            if (m_request == Request::None &&
                (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0))
                m_request = Request::Help;
            else if (m_request == Request::None && std::strcmp(arg, "--version") == 0)
                m_request = Request::Version;
            m_arguments.push_back({arg, Kind::Unknown});
        } else {
            m_arguments.push_back({arg, Kind::Param});
        }
    }
}

void pixmora::CommandLineArguments::KeepOnly(int argc, char* const argv[]) {
    // Hashes addresses, not text, so equal arguments stay distinct. With argc 0 both ends are argv
    // and everything is dropped; otherwise argv[0] is skipped.
    const std::unordered_set<LPCTSTR> left(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    std::erase_if(m_arguments, [&left](const Argument& argument) { return !left.contains(argument.pszArg); });
}

void pixmora::CommandLineArguments::ParseInto(CCommandLineInfo& rInfo) const {
    // The last switch or parameter is known before ParseParam is called, even when an unknown
    // option comes after it.
    size_t nLast = 0;
    int nParams = 0;
    for (size_t i = 0; i < m_arguments.size(); ++i) {
        // nLast is one past the index, 0 for none. For "a.png -x" it stays 1, so a.png is marked
        // last and the command becomes FileOpen.
        if (m_arguments[i].kind != Kind::Unknown)
            nLast = i + 1;
        nParams += m_arguments[i].kind == Kind::Param ? 1 : 0;
    }
    for (size_t i = 0; i < m_arguments.size(); ++i) {
        const Argument& argument = m_arguments[i];
        const BOOL bLast = i + 1 == nLast ? TRUE : FALSE;
        if (argument.kind == Kind::Switch)
            rInfo.ParseParam(argument.pszArg + 1, TRUE, bLast);
        else if (argument.kind == Kind::Param)
            rInfo.ParseParam(argument.pszArg, FALSE, bLast);
        else if (rInfo.m_strUsageError.IsEmpty())
            rInfo.m_strUsageError.Format("unknown option \"%s\"", argument.pszArg);
    }

    if (!rInfo.m_strUsageError.IsEmpty())
        return;
    // Counts parameters because ParseParam silently ignores extra ones: "/p a b" keeps only a, but
    // nParams is 2.
    if (rInfo.m_nShellCommand == CCommandLineInfo::FilePrint && nParams != 1)
        rInfo.m_strUsageError = "/p takes one FILE to print";
    else if (rInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo && nParams != 4)
        rInfo.m_strUsageError = "/pt takes a FILE, a PRINTER, a DRIVER and a PORT";
}
