/*
 * Turns argv into a shell command with its file and printer names. ParseArguments sorts the
 * arguments into switches and parameters, replays them in order through ParseParam, then checks
 * the parameter count; the first problem found stays in m_strUsageError.
 */
#include "platform/afx/command_line_info.h"

#include <strings.h>

#include <cstring>
#include <vector>

BOOL CCommandLineInfo::IsSwitch(LPCTSTR pszArg) {
    if (pszArg == nullptr || (pszArg[0] != '/' && pszArg[0] != '-')) {
        return FALSE;
    }
    // The whole rest must match, in either case, so a path such as /home/p is not a switch.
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
        // Parameters fill the fields by position: after /pt, the arguments a.txt P D O become
        // file, printer, driver and port.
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
    // A lone file name means open, while /p or /pt has already replaced FileNew and stays.
    if (bLast && m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) {
        m_nShellCommand = FileOpen;
    }
}

void CCommandLineInfo::ParseArguments(int argc, char* const argv[]) {
    struct Argument {
        LPCTSTR text;
        BOOL bFlag;
    };
    // Collected first, so that ParseParam learns which argument is the last one even when a "--"
    // or an unknown option comes after it.
    std::vector<Argument> arguments;
    int nParams = 0;
    bool bSwitchesEnded = false;
    for (int i = 1; i < argc; ++i) {
        LPCTSTR arg = argv[i];
        if (!bSwitchesEnded && std::strcmp(arg, "--") == 0) {
            bSwitchesEnded = true;
        } else if (!bSwitchesEnded && IsSwitch(arg)) {
            arguments.push_back({arg + 1, TRUE});
        } else if (!bSwitchesEnded && arg[0] == '-' && arg[1] != '\0') {
            // A single "-" does not get here; it counts as a parameter.
            if (m_strUsageError.IsEmpty())
                m_strUsageError.Format("unknown option \"%s\"", arg);
        } else {
            arguments.push_back({arg, FALSE});
            // Counts even parameters that ParseParam drops, so "/p a b" gives 2 and is reported
            // below.
            ++nParams;
        }
    }
    for (size_t i = 0; i < arguments.size(); ++i)
        ParseParam(arguments[i].text, arguments[i].bFlag, i + 1 == arguments.size() ? TRUE : FALSE);

    if (!m_strUsageError.IsEmpty())
        return;
    if (m_nShellCommand == FilePrint && nParams != 1)
        m_strUsageError = "/p takes one FILE to print";
    else if (m_nShellCommand == FilePrintTo && nParams != 4)
        m_strUsageError = "/pt takes a FILE, a PRINTER, a DRIVER and a PORT";
}
