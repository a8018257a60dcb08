// pixmora-cli's command line, taken as GNU tools take theirs: options anywhere after the command
// and in either order, `--` ending them, `-` an operand (standard input or output), -h and --help
// answered wherever they stand before `--`.
#pragma once

#include <string>
#include <vector>

struct CliOptions {
    enum class Action { run, help, version, usage };
    Action action = Action::usage;
    std::string error; // usage: what was wrong, in one line

    std::string command;               // info, resave, convert or normalize
    int depth = 0;                     // convert --to
    std::string into;                  // --into DIR; empty: IN OUT
    unsigned jobs = 0;                 // -j N; 0: one per core
    bool quiet = false;                // --quiet
    std::vector<std::string> operands; // FILE, IN OUT, or the INs of --into
};

CliOptions ParseCommandLine(int argc, const char* const* argv);
