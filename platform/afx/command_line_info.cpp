#include "platform/afx/command_line_info.h"

#include <strings.h>

BOOL CCommandLineInfo::IsSwitch(LPCTSTR pszArg) {
    if (pszArg == nullptr || (pszArg[0] != '/' && pszArg[0] != '-')) {
        return FALSE;
    }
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
    if (bLast && m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) {
        m_nShellCommand = FileOpen;
    }
}
