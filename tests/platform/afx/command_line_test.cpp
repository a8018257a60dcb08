// The command line as the framework reads it: switches, "--", and the mistakes that are wrong usage.
#include "platform/afx/command_line_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one parse left behind, copied into plain strings because the CCommandLineInfo it came from
// ends with Parse.
struct Parsed {
    CCommandLineInfo::ShellCommand command;
    std::string file;
    std::string port;
    std::string usageError;
};

// Takes the arguments by value because argv needs writable characters, which the strings of this
// copy provide.
Parsed Parse(std::vector<std::string> args) {
    // The program name goes in first, as argv[0], so the cases list only real arguments. It has to
    // be inserted before the pointers are gathered: inserting moves the strings and would leave
    // earlier pointers dangling.
    args.insert(args.begin(), "pixmora");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    CCommandLineInfo info;
    info.ParseArguments(static_cast<int>(argv.size()), argv.data());
    return {info.m_nShellCommand, std::string(info.m_strFileName), std::string(info.m_strPortName),
            std::string(info.m_strUsageError)};
}

TEST(CommandLine, SwitchesEndAtTheDoubleDashAndMistakesAreWrongUsage) {
    struct Case {
        std::vector<std::string> args;
        CCommandLineInfo::ShellCommand command;
        const char* file;
        const char* port;
        const char* usageError;
    };
    using C = CCommandLineInfo;
    // A usage error doesn't wipe what was read before it: "a.bmp -x" still gives FileOpen with
    // "a.bmp" next to the error. For /pt the port is the fourth argument, so with "PDF PDF
    // out.pdf" after the file it is "out.pdf"; printer and driver are not compared.
    const Case cases[] = {
        {{}, C::FileNew, "", "", ""},
        {{"/home/u/a.bmp"}, C::FileOpen, "/home/u/a.bmp", "", ""},
        {{"-"}, C::FileOpen, "-", "", ""},
        {{"-P", "a.bmp"}, C::FilePrint, "a.bmp", "", ""},
        {{"/pt", "a.bmp", "PDF", "PDF", "out.pdf"}, C::FilePrintTo, "a.bmp", "out.pdf", ""},
        // "--" ends the switches, also when it is the last argument.
        {{"--", "-file.bmp"}, C::FileOpen, "-file.bmp", "", ""},
        {{"--", "/p"}, C::FileOpen, "/p", "", ""},
        {{"a.bmp", "--"}, C::FileOpen, "a.bmp", "", ""},
        {{"--", "--"}, C::FileOpen, "--", "", ""},
        {{"/pt", "a.bmp", "PDF", "PDF", "--", "-out.pdf"}, C::FilePrintTo, "a.bmp", "-out.pdf", ""},
        // Wrong usage.
        {{"--foo"}, C::FileNew, "", "", "unknown option \"--foo\""},
        {{"a.bmp", "-x"}, C::FileOpen, "a.bmp", "", "unknown option \"-x\""},
        {{"/p"}, C::FilePrint, "", "", "/p takes one FILE to print"},
        {{"/p", "a.bmp", "b.bmp"}, C::FilePrint, "a.bmp", "", "/p takes one FILE to print"},
        {{"/pt"}, C::FilePrintTo, "", "", "/pt takes a FILE, a PRINTER, a DRIVER and a PORT"},
        {{"/pt", "a.bmp", "PDF", "PDF"},
         C::FilePrintTo,
         "a.bmp",
         "",
         "/pt takes a FILE, a PRINTER, a DRIVER and a PORT"},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.args);
        // Joins the arguments so that a failed check shows which command line it was.
        std::string line;
        for (const std::string& arg : c.args)
            line += arg + " ";
        EXPECT_EQ(parsed.command, c.command) << line;
        EXPECT_EQ(parsed.file, c.file) << line;
        EXPECT_EQ(parsed.port, c.port) << line;
        EXPECT_EQ(parsed.usageError, c.usageError) << line;
    }
}

} // namespace
