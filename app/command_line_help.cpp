/*
 * Builds the constant command-line help, three usage forms and the text explaining them, which
 * main passes to AfxWinMain.
 */
#include "app/command_line_help.h"

namespace {

constexpr LPCTSTR kForms[] = {"[FILE...]", "/p FILE", "/pt FILE PRINTER DRIVER PORT"};

} // namespace

// A namespace-scope const is internal by default; the header's extern declaration, seen first,
// lets main.cpp link to it.
const pixmora::CommandLineHelp g_pixmoraCommandLineHelp{
    kForms, "Shows Windows bitmap files (.BMP), each in a window of its own.\n"
            "\n"
            "  FILE...    bitmaps to open at start-up\n"
            "  /p         print FILE on the default printer, then exit\n"
            "  /pt        print FILE on PRINTER, then exit; PRINTER \"PDF\" writes the PDF\n"
            "             file PORT\n"
            "  --         ends the options: every argument after it is a FILE\n"
            "  -h, --help show this help and exit\n"
            "  --version  show the version and exit\n"};
