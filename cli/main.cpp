// pixmora-cli: inspects and rewrites .BMP files with the viewer's own bitmap code.
#include "dib/packed_dib.h"
#include "platform/afx/exceptions.h"
#include "platform/win32/version_flags.h"
#include "res/resources.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage = "usage: pixmora-cli info FILE | resave IN OUT | --help | --version\n";

constexpr const char* kHelp =
    "Inspects and rewrites Windows bitmap files (.BMP) as the Pixmora viewer does.\n"
    "\n"
    "  info FILE       print the file's name, bits per pixel, color table size,\n"
    "                  width and height\n"
    "  resave IN OUT   read IN and save it as OUT\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Exit status: 0 done (a warning may go to stderr), 1 the file could not be\n"
    "read or written, 2 wrong usage.\n";

void Report(const CString& text) {
    std::fprintf(stderr, "%s\n", text.GetString());
}

// Reads the file as the viewer opens it: a failure is reported and ends the command, a warning is
// reported and the picture is kept.
bool ReadDib(CDib& dib, const char* fileName) {
    CString errorText;
    BOOL ok = dib.Read(fileName, errorText);
    if (!errorText.IsEmpty())
        Report(errorText);
    return ok != FALSE;
}

std::string AbsolutePath(const char* fileName) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(fileName, error);
    return error ? std::string(fileName) : path.lexically_normal().string();
}

int Info(char** args) {
    CPackedDib dib;
    if (!ReadDib(dib, args[0]))
        return kExitFailure;
    std::printf("File name: %s\n", AbsolutePath(args[0]).c_str());
    std::printf("Bits per pixel: %d\n", dib.GetBitCount());
    std::printf("Color table size: %d\n", dib.GetNumColors());
    std::printf("Width: %d\n", dib.GetWidth());
    std::printf("Height: %d\n", dib.GetHeight());
    return kExitOk;
}

int Resave(char** args) {
    CPackedDib dib;
    if (!ReadDib(dib, args[0]))
        return kExitFailure;
    CString errorText;
    if (!dib.Save(args[1], errorText)) {
        Report(errorText);
        return kExitFailure;
    }
    return kExitOk;
}

// The product version of the program's version block, as dotted numbers.
std::string ProductVersion() {
    const VersionInfo* version = LoadVersionInfo(PixmoraResourceHandle(), VS_VERSION_INFO);
    if (version == nullptr)
        return "unknown";
    const VS_FIXEDFILEINFO& fixed = version->fixed;
    return std::to_string(fixed.dwProductVersionMS >> 16) + "." +
           std::to_string(fixed.dwProductVersionMS & 0xFFFF) + "." +
           std::to_string(fixed.dwProductVersionLS >> 16) + "." +
           std::to_string(fixed.dwProductVersionLS & 0xFFFF);
}

struct Command {
    const char* name;
    int argumentCount;
    int (*run)(char** args);
};

constexpr Command kCommands[] = {
    {"info", 1, Info},
    {"resave", 2, Resave},
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("pixmora-cli %s\n", ProductVersion().c_str());
        return kExitOk;
    }
    for (const Command& command : kCommands) {
        if (argc >= 2 && std::strcmp(argv[1], command.name) == 0 && argc - 2 == command.argumentCount) {
            try {
                return command.run(argv + 2);
            } catch (CMemoryException* e) {
                e->Delete();
                Report("Out of memory");
                return kExitFailure;
            }
        }
    }
    std::fputs(kUsage, stderr);
    return kExitUsage;
}
