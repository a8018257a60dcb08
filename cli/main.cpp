// pixmora-cli: inspects and rewrites .BMP files with the viewer's own bitmap code.
#include "cli/input_file.h"
#include "cli/normalize.h"
#include "cli/report.h"
#include "cli/stream_plain.h"
#include "dib/packed_dib.h"
#include "platform/afx/exceptions.h"
#include "platform/win32/version_flags.h"
#include "platform/win32/zeroed_pages.h"
#include "res/resources.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage = "usage: pixmora-cli info FILE | resave IN OUT | convert --to N IN OUT | "
                               "normalize IN OUT | --help | --version\n";

constexpr const char* kHelp =
    "Inspects and rewrites Windows bitmap files (.BMP) as the Pixmora viewer does.\n"
    "\n"
    "  info FILE       print the file's name, bits per pixel, color table size,\n"
    "                  width and height\n"
    "  resave IN OUT   read IN and save it as OUT\n"
    "  convert --to N IN OUT\n"
    "                  read IN, convert it to N bits per pixel and save it as OUT;\n"
    "                  offered: 1 to 4 or 8, 4 to 8, and 16, 24 and 32 to each other\n"
    "  normalize IN OUT\n"
    "                  read IN, a .BMP file of any common variant (OS/2 or larger\n"
    "                  headers, run-length encoding, color masks, 2 or 64 bits per\n"
    "                  pixel, top-down rows), and write it as OUT in the plain form:\n"
    "                  40-byte header, uncompressed, bottom-up; the depth is kept\n"
    "                  wherever that form holds the picture exactly\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Exit status: 0 done (a warning may go to stderr), 1 the file could not be\n"
    "read or written or the conversion is not offered, 2 wrong usage. Messages\n"
    "read \"pixmora-cli: FILE: text\".\n";

// Reads the file as the viewer opens it: a failure is reported and ends the command, a warning is
// reported and the picture is kept.
bool ReadDib(CDib& dib, const char* fileName) {
    CString errorText;
    BOOL ok = dib.Read(fileName, errorText);
    if (!errorText.IsEmpty())
        Report(fileName, errorText);
    return ok != FALSE;
}

std::string AbsolutePath(const char* fileName) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(fileName, error);
    return error ? std::string(fileName) : path.lexically_normal().string();
}

int Info(char** args) {
    if (HoldsNoPixels(args[0])) {
        Report(args[0], kNoPixelsText);
        return kExitFailure;
    }
    CPackedDib dib;
    if (!ReadDib(dib, args[0])) {
        if (CanNormalize(args[0]))
            Report(args[0], "pixmora-cli normalize writes this file in the form that the viewer opens");
        return kExitFailure;
    }
    std::printf("File name: %s\n", AbsolutePath(args[0]).c_str());
    std::printf("Bits per pixel: %d\n", dib.GetBitCount());
    std::printf("Color table size: %d\n", dib.GetNumColors());
    std::printf("Width: %d\n", dib.GetWidth());
    std::printf("Height: %d\n", dib.GetHeight());
    return kExitOk;
}

int Resave(char** args) {
    return ResaveStreamed(args[0], args[1]);
}

// The depth of `--to N`: a decimal number, else -1.
long ParseDepth(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < 0)
        return -1;
    return value;
}

// args: "--to", N, IN, OUT. Converts as the viewer's conversion commands do; a conversion that is
// not offered for IN is refused before OUT is touched.
int Convert(char** args) {
    const long depth = ParseDepth(args[1]);
    if (std::strcmp(args[0], "--to") != 0 || depth < 0) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    return ConvertStreamed(args[2], depth, args[3]);
}

int Normalize(char** args) {
    return NormalizeFile(args[0], args[1]);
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
    int inputArgument; // the one that names the file being read
    int (*run)(char** args);
};

constexpr Command kCommands[] = {
    {"info", 1, 0, Info},
    {"resave", 2, 0, Resave},
    {"convert", 4, 2, Convert},
    {"normalize", 2, 0, Normalize},
};

} // namespace

int main(int argc, char** argv) {
    // The one large block left is info's picture, read once after whatever the user did before:
    // huge pages that the kernel must clear afresh made that read 3.6 times slower.
    SetHugePages(HugePages::Never);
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
                Report(argv[2 + command.inputArgument], "Out of memory");
                return kExitFailure;
            } catch (const std::bad_alloc&) {
                // The decoder's own containers (a colour table as long as the file allows).
                Report(argv[2 + command.inputArgument], "Out of memory");
                return kExitFailure;
            }
        }
    }
    std::fputs(kUsage, stderr);
    return kExitUsage;
}
