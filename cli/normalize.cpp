// pixmora-cli normalize. The input is decoded a band of rows at a time and each band written out as
// it comes (band_output.h), while the input's pages that will not be read again are given back, so
// that neither private memory nor the resident set grows with the picture: the one bound is a band
// of one row, for rows wider than a band. A pipe or device is read only as far as the headers
// promise, and no further than the largest bitmap. A mapped file cut short meanwhile is refused and
// OUT stays as it was. The plain file must be one the viewer opens, so its header goes through the
// reader's own size checks first.
#include "cli/normalize.h"

#include "cli/band_output.h"
#include "cli/input_file.h"
#include "cli/report.h"
#include "decoder/bmp_decoder.h"
#include "dib/dib.h"

#include <cstring>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

// The most of a pipe or a device that is ever read: the file header, the largest info header (124
// bytes) with the masks a 40-byte header may have after it, then as much colour table and pixels
// as one DIB may hold. A regular file is mapped instead, and needs no such bound.
constexpr uint64_t kMaxStreamInput = bmpdecode::kFileHeaderSize + 124 + 16 + bmpdecode::kMaxBytes;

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
    const bmpdecode::Result plan = bmpdecode::Inspect(input.Data(), input.Size());
    if (plan.status == bmpdecode::Status::kDecoded) {
        // A plain file that the viewer would refuse for its size is not worth writing.
        std::string refusal;
        if (!ViewerReads(plan, refusal)) {
            Report(inName, refusal.c_str());
            return 1;
        }
        if (plan.imageSize > 0 && input.Size() <= plan.pixelOffset) {
            Report(inName, kNoPixelsText);
            return 1;
        }
    }
    // The output is opened once the headers are known to be good, and written as the rows come.
    std::optional<BandOutput> output;
    const bmpdecode::BandSink sink = {
        .head =
            [&](const uint8_t* head, size_t headSize) {
                uint8_t fileHeader[bmpdecode::kFileHeaderSize];
                bmpdecode::WriteFileHeader(head, plan.blockSize, fileHeader);
                output.emplace(outName, sizeof fileHeader + plan.blockSize);
                output->Write(fileHeader, sizeof fileHeader);
                output->Write(head, headSize);
            },
        .rows =
            [&](const uint8_t*, size_t size, uint64_t below, uint64_t from) {
                output->Send(size);
                input.Release(below, from);
            },
        // The bands are decoded straight into the output's buffers.
        .room = [&](size_t size) { return output->Band(size); },
    };
    const bmpdecode::Result result = bmpdecode::DecodeInBands(input.Data(), input.Size(), kBandBytes, sink);
    if (input.Changed()) {
        Report(inName, kInputChangedText);
        return 1;
    }
    if (result.status != bmpdecode::Status::kDecoded) {
        Report(inName, result.message.c_str());
        return 1;
    }
    if (!result.message.empty())
        Report(inName, result.message.c_str());
    std::string error;
    if (!output->Commit(error)) {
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
