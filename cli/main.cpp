// pixmora-cli: inspects and rewrites .BMP files with the viewer's own bitmap code.
#include "cli/batch.h"
#include "cli/dib_input.h"
#include "cli/input_file.h"
#include "cli/normalize.h"
#include "cli/options.h"
#include "cli/report.h"
#include "cli/standard_streams.h"
#include "cli/stream_plain.h"
#include "dib/packed_dib.h"
#include "platform/afx/exceptions.h"
#include "platform/win32/dib_layout.h"
#include "platform/win32/version_flags.h"
#include "platform/win32/zeroed_pages.h"
#include "res/resources.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

namespace {

// These three values are the program's whole exit status. A command returns kExitUsage only for
// arguments it can't parse; a file or a conversion that is turned down gives kExitFailure.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: pixmora-cli info FILE | resave IN OUT | convert --to N IN OUT | normalize IN OUT |\n"
    "       convert --to N --into DIR IN... | normalize --into DIR IN... | --help | --version\n";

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
    "  --into DIR      with convert or normalize: write each IN as DIR/NAME, several\n"
    "                  at once; two inputs of one name, or a name that is an input,\n"
    "                  refuse the whole run before anything is written\n"
    "  -j N            write N files at once (default: one per core)\n"
    "  --quiet         no progress line on a terminal\n"
    "  -h, --help      show this text\n"
    "  --version       show the version\n"
    "  --              end of options: every word after it is a file\n"
    "\n"
    "IN - is standard input, OUT - standard output; a file named - is ./-.\n"
    "Exit status: 0 done (a warning may go to stderr), 1 a file could not be\n"
    "read or written or the conversion is not offered, 2 wrong usage. Messages\n"
    "read \"pixmora-cli: FILE: text\".\n";

std::string AbsolutePath(const char* fileName) {
    if (std::strcmp(fileName, "-") == 0)
        return fileName;
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(fileName, error);
    return error ? std::string(fileName) : path.lexically_normal().string();
}

// Points to normalize where it takes the file.
void HintNormalize(const char* fileName) {
    if (CanNormalize(std::strcmp(fileName, "-") == 0 ? "/dev/stdin" : fileName))
        Report(fileName, "pixmora-cli normalize writes this file in the form that the viewer opens");
}

int Info(const char* fileName) {
    // A stream is looked at in the copy that the reader then reads, so that it is refused as the
    // file would be.
    SeekableInput input;
    if (!input.Open(fileName))
        return kExitFailure;
    if (HoldsNoPixels(input.Path().c_str())) {
        Report(fileName, kNoPixelsText);
        return kExitFailure;
    }
    CPackedDib dib;
    if (!ReadDibInput(dib, input)) {
        HintNormalize(fileName);
        return kExitFailure;
    }
    // The reader holds 2 and 64 bits per pixel, which the viewer cannot display.
    if (!pixmora::IsDibDepth(dib.GetBitCount()))
        HintNormalize(fileName);
    std::printf("File name: %s\n", AbsolutePath(fileName).c_str());
    std::printf("Bits per pixel: %d\n", dib.GetBitCount());
    std::printf("Color table size: %d\n", dib.GetNumColors());
    std::printf("Width: %d\n", dib.GetWidth());
    std::printf("Height: %d\n", dib.GetHeight());
    return kExitOk;
}

// Runs the command for one IN and OUT: a memory shortage is reported for IN, and OUT "-" is
// standard output.
int RunFile(const FileCommand& run, const char* inName, const char* outName) {
    try {
        if (std::strcmp(outName, "-") != 0)
            return run(inName, outName);
        StandardOutput output;
        const int status = output.Path().empty() ? kExitFailure : run(inName, output.Path().c_str());
        return output.Finish() ? status : kExitFailure;
    } catch (CMemoryException* e) {
        e->Delete();
        Report(inName, "Out of memory");
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        // The decoder's own containers (a colour table as long as the file allows).
        Report(inName, "Out of memory");
        return kExitFailure;
    }
}

int Run(const CliOptions& options) {
    FileCommand run;
    if (options.command == "info")
        run = [](const char* inName, const char*) { return Info(inName); };
    else if (options.command == "resave")
        run = ResaveStreamed;
    else if (options.command == "convert")
        run = [depth = options.depth](const char* inName, const char* outName) {
            return ConvertStreamed(inName, depth, outName);
        };
    else
        run = NormalizeFile;
    if (!options.into.empty()) {
        const BatchOptions batch{options.into, options.jobs, options.quiet};
        return RunBatch(options.operands, batch, [&run](const char* inName, const char* outName) {
            return RunFile(run, inName, outName);
        });
    }
    const char* inName = options.operands[0].c_str();
    const char* outName = options.operands.size() > 1 ? options.operands[1].c_str() : "";
    return RunFile(run, inName, outName);
}

// The product version of the program's version block, as dotted numbers.
std::string ProductVersion() {
    const pixmora::VersionInfo* version = pixmora::LoadVersionInfo(PixmoraResourceHandle(), VS_VERSION_INFO);
    if (version == nullptr)
        return "unknown";
    const VS_FIXEDFILEINFO& fixed = version->fixed;
    return std::to_string(fixed.dwProductVersionMS >> 16) + "." +
           std::to_string(fixed.dwProductVersionMS & 0xFFFF) + "." +
           std::to_string(fixed.dwProductVersionLS >> 16) + "." +
           std::to_string(fixed.dwProductVersionLS & 0xFFFF);
}

} // namespace

int main(int argc, char** argv) {
    // The one large block left is info's picture, read once after whatever the user did before:
    // huge pages that the kernel must clear afresh made that read 3.6 times slower.
    pixmora::SetHugePages(pixmora::HugePages::Never);
    // A reader of standard output that goes away is a failed write, reported as such, not an end
    // without a word.
    std::signal(SIGPIPE, SIG_IGN);
    // A file past the size limit (ulimit -f) fails its write with EFBIG, which is reported, instead
    // of ending the program half-way through a save.
    std::signal(SIGXFSZ, SIG_IGN);
    const CliOptions options = ParseCommandLine(argc, argv);
    int status = kExitOk;
    switch (options.action) {
    case CliOptions::Action::help:
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        break;
    case CliOptions::Action::version:
        std::printf("pixmora-cli %s\n", ProductVersion().c_str());
        break;
    case CliOptions::Action::usage:
        std::fprintf(stderr, "pixmora-cli: %s\n", options.error.c_str());
        std::fputs(kUsage, stderr);
        return kExitUsage;
    case CliOptions::Action::run:
        status = Run(options);
        break;
    }
    if (!CloseStandardOutput())
        status = kExitFailure;
    return status;
}
