/*
 * Turns the argument vector into one CliOptions. A first look for help, then for the version, can
 * answer at once; otherwise one pass sorts the arguments into options and plain words, and the
 * first word picks a row of the command table. That row then decides which options and how many
 * operands are accepted. The action becomes run only after the last check, and a refusal returns a
 * usage result with a one-line reason.
 */
#include "cli/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr const char* kDepthError = "--to takes 1, 4, 8, 16, 24 or 32";
constexpr const char* kJobsError = "-j takes a number of files to write at once, 1 or more";
constexpr const char* kIntoError = "--into takes a folder";

struct Command {
    const char* name;
    bool takesDepth;               // --to
    bool takesInto;                // --into
    std::vector<const char*> args; // the operands' names without --into
};

// The length of the last column is also the exact operand count required without --into, and its
// names go into the "missing" messages, so order matters.
const Command kCommands[] = {
    {"info", false, false, {"FILE"}},
    {"resave", false, false, {"IN", "OUT"}},
    {"convert", true, true, {"IN", "OUT"}},
    {"normalize", false, true, {"IN", "OUT"}},
};

// A whole decimal number in [1, max], else 0.
unsigned long Number(const std::string& text, unsigned long max) {
    // strtoul would skip leading blanks and take a sign, so the first character must be a digit:
    // "-1" and " 8" both give 0.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    // Trailing characters, overflow and values above max all give 0, as a plain "0" does, so
    // callers can treat 0 as refused.
    return *end != '\0' || errno != 0 || value > max ? 0 : value;
}

// Starts from a fresh CliOptions, whose action is already usage, so nothing parsed before the
// error reaches the caller.
CliOptions Usage(std::string error) {
    CliOptions options;
    options.error = std::move(error);
    return options;
}

} // namespace

CliOptions ParseCommandLine(int argc, const char* const* argv) {
    CliOptions options;
    // Help and the version are answered whatever else the line holds, as far as the options go.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            options.action = CliOptions::Action::help;
            return options;
        }
    }
    // A second pass rather than a test in the first, so that help wins in "--version --help" too.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            options.action = CliOptions::Action::version;
            return options;
        }
    }

    bool toGiven = false;
    std::vector<std::string> words; // the command and its operands
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" and an empty argument count as words, and so does everything after "--", even
        // when it begins with a dash.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            words.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--quiet") {
            options.quiet = true;
            continue;
        }
        // The options that take a value: "--to N", "--to=N", "--into DIR", "--into=DIR", "-j N", "-jN".
        std::string_view name = arg;
        std::string value;
        bool hasValue = false;
        // "--to=8" splits into "--to" and "8". "--to=" still has a value, an empty one, so it is
        // refused below instead of taking the next argument.
        if (const size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
            name = arg.substr(0, equals);
            value = std::string(arg.substr(equals + 1));
            hasValue = true;
        } else if (arg.starts_with("-j") && arg.size() > 2) {
            name = "-j";
            value = std::string(arg.substr(2));
            hasValue = true;
        }
        // Settled before a value is fetched, so an unknown option is named as such and never
        // consumes the argument after it.
        const char* missing = nullptr;
        if (name == "--to")
            missing = kDepthError;
        else if (name == "--into")
            missing = kIntoError;
        else if (name == "-j")
            missing = kJobsError;
        else
            return Usage("unknown option '" + std::string(arg) + "'");
        if (!hasValue) {
            if (i + 1 >= argc)
                return Usage(missing);
            // The next argument is taken whatever it looks like, and the increment keeps the loop
            // from reading it again as an option or word.
            value = argv[++i];
        }
        if (name == "--to") {
            const unsigned long depth = Number(value, 32);
            if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
                return Usage(kDepthError);
            options.depth = static_cast<int>(depth);
            toGiven = true;
        } else if (name == "--into") {
            // An empty folder is refused because an empty into later means that the option was not
            // given.
            if (value.empty())
                return Usage(kIntoError);
            options.into = value;
        } else {
            options.jobs = static_cast<unsigned>(Number(value, 4096));
            if (options.jobs == 0)
                return Usage(kJobsError);
        }
    }

    if (words.empty())
        return Usage("missing command");
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (words[0] == c.name)
            command = &c;
    if (command == nullptr)
        return Usage("unknown command '" + words[0] + "'");
    options.command = words[0];
    options.operands.assign(words.begin() + 1, words.end());
    if (toGiven && !command->takesDepth)
        return Usage("--to is for convert only");
    if (command->takesDepth && !toGiven)
        return Usage("missing --to N");
    if (!options.into.empty()) {
        if (!command->takesInto)
            return Usage("--into is for normalize and convert only");
        if (options.operands.empty())
            return Usage("missing IN");
        // With --into any number of inputs from one up is accepted, but not standard input.
        for (const std::string& operand : options.operands)
            if (operand == "-")
                return Usage("--into takes files by name, not - (standard input)");
    } else {
        // The operand count indexes the first name not supplied: "convert --to 8 a.bmp" has one
        // operand, so args[1] gives "missing OUT".
        if (options.operands.size() < command->args.size())
            return Usage(std::string("missing ") + command->args[options.operands.size()]);
        if (options.operands.size() > command->args.size())
            return Usage("extra operand '" + options.operands[command->args.size()] + "'");
    }
    options.action = CliOptions::Action::run;
    return options;
}
