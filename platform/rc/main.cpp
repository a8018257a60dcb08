// pixmora-rc: compiles a resource script into C++ tables of a resource module.
//
//   pixmora-rc [-I DIR]... --entry NAME --output FILE.cpp [--depfile FILE.d] SCRIPT.rc
//
// A fault in the script is reported as file:line and stops with status 1; nothing is written then.
#include "platform/rc/emitter.h"
#include "platform/rc/script.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: pixmora-rc [-I DIR]... --entry NAME --output FILE.cpp [--depfile FILE.d] SCRIPT.rc\n";

// Make's rule syntax: spaces and # in names are escaped.
std::string DepfileName(const fs::path& path) {
    std::string out;
    for (const char c : path.generic_string()) {
        if (c == ' ' || c == '#' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Writes beside the target and renames, so that a failed run leaves no half-written file.
bool WriteFile(const fs::path& path, const std::string& text) {
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> includeDirs;
    std::string entry;
    fs::path output;
    fs::path depfile;
    fs::path script;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "-I") == 0 && hasValue) {
            includeDirs.emplace_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--entry") == 0 && hasValue) {
            entry = argv[++i];
        } else if (std::strcmp(argv[i], "--output") == 0 && hasValue) {
            output = argv[++i];
        } else if (std::strcmp(argv[i], "--depfile") == 0 && hasValue) {
            depfile = argv[++i];
        } else if (argv[i][0] != '-' && script.empty()) {
            script = argv[i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (script.empty() || output.empty() || entry.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        const rc::Script parsed = rc::ParseScript(script, includeDirs);
        if (!WriteFile(output, rc::EmitModule(parsed, entry))) {
            std::fprintf(stderr, "pixmora-rc: cannot write %s\n", output.string().c_str());
            return 1;
        }
        if (!depfile.empty()) {
            std::string rule = DepfileName(output) + ":";
            for (const fs::path& file : parsed.files)
                rule += " " + DepfileName(fs::absolute(file));
            if (!WriteFile(depfile, rule + "\n")) {
                std::fprintf(stderr, "pixmora-rc: cannot write %s\n", depfile.string().c_str());
                return 1;
            }
        }
    } catch (const rc::CompileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
