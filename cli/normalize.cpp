#include "cli/normalize.h"

#include "cli/input_file.h"
#include "cli/report.h"
#include "decoder/bmp_decoder.h"
#include "dib/dib.h"
#include "platform/afx/cfile.h"
#include "platform/afx/replace_file.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

// The most of a pipe or a device that is ever read: the file header, the largest info header (124
// bytes) with the masks a 40-byte header may have after it, then as much colour table and pixels
// as one DIB may hold. A regular file is mapped instead, and needs no such bound.
constexpr uint64_t kMaxStreamInput = bmpdecode::kFileHeaderSize + 124 + 16 + bmpdecode::kMaxBytes;

constexpr const char* kChanged = "The file changed while it was read";

struct FreeBlock {
    void operator()(uint8_t* p) const { std::free(p); }
};

// Writes the file header and the block; the old OUT stays until the new one is complete.
bool WritePlainFile(const char* outName, const uint8_t* block, size_t blockSize, std::string& error) {
    uint8_t fileHeader[bmpdecode::kFileHeaderSize];
    bmpdecode::WriteFileHeader(block, blockSize, fileHeader);
    try {
        CReplaceFile file(outName, sizeof fileHeader + blockSize);
        file.Write(fileHeader, sizeof fileHeader);
        file.Write(block, static_cast<UINT>(blockSize));
        file.Commit();
        return true;
    } catch (CFileException* e) {
        error = TakeErrorText(e).GetString();
        return false;
    }
}

// Whether the viewer's reader would take the plain file for the size it states; else its refusal.
bool ViewerReads(const bmpdecode::Result& inspected, std::string& refusal) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, inspected.infoHeader, sizeof header);
    CString text;
    if (CDib::CheckReadSize(header, text))
        return true;
    refusal = text.GetString();
    return false;
}

} // namespace

int NormalizeFile(const char* inName, const char* outName) {
    InputFile input;
    std::string error;
    // A stream is read as far as its headers promise: what follows the bitmap is not waited for.
    if (!input.Open(inName, kMaxStreamInput, error, bmpdecode::Extent)) {
        Report(inName, error.c_str());
        return 1;
    }
    return NormalizeInput(input, inName, outName);
}

int NormalizeInput(const InputFile& input, const char* inName, const char* outName) {
    // A plain file that the viewer would refuse for its size is not worth writing.
    std::string refusal;
    if (const bmpdecode::Result inspected = bmpdecode::Inspect(input.Data(), input.Size());
        inspected.status == bmpdecode::Status::kDecoded && !ViewerReads(inspected, refusal)) {
        Report(inName, refusal.c_str());
        return 1;
    }
    // Zeroed pages from the system: the rows a short file never reaches cost nothing until written.
    std::unique_ptr<uint8_t, FreeBlock> block;
    const bmpdecode::Result result = bmpdecode::Decode(input.Data(), input.Size(), [&block](size_t size) {
        block.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
        return block.get();
    });
    if (input.Changed()) {
        Report(inName, kChanged);
        return 1;
    }
    if (result.status != bmpdecode::Status::kDecoded) {
        Report(inName, result.message.c_str());
        return 1;
    }
    if (!result.message.empty())
        Report(inName, result.message.c_str());
    std::string error;
    if (!WritePlainFile(outName, result.block, result.blockSize, error)) {
        Report(outName, error.c_str());
        return 1;
    }
    return 0;
}

bool CanNormalize(const char* fileName) {
    struct stat status = {};
    if (stat(fileName, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    InputFile input;
    std::string error;
    if (!input.Open(fileName, kMaxStreamInput, error))
        return false;
    const bmpdecode::Result inspected = bmpdecode::Inspect(input.Data(), input.Size());
    return inspected.status == bmpdecode::Status::kDecoded && ViewerReads(inspected, error) &&
           !input.Changed();
}
