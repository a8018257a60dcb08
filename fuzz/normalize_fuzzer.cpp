// pixmora-cli normalize end to end, as a user runs it: any bytes as the input file, the plain file it
// writes opened by the viewer's reader, which must take it without a word and find the table and
// pixels that the decoder made.
#include "cli/normalize.h"
#include "decoder/bmp_decoder.h"
#include "dib/packed_dib.h"
#include "fuzz/input_file.h"
#include "fuzz/promised_size.h"
#include "platform/afx/exceptions.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The output, a memory file too: normalize writes it in place through its /proc/self/fd path.
std::string EmptyOutputFile() {
    static const int fd = memfd_create("plain", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0)
        return std::string();
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // normalize's messages go through stdio's stderr, one or two a run: they would fill the log.
    // The sanitizers and the fuzzing engine write to the descriptor itself, which stays.
    if (FILE* quiet = std::fopen("/dev/null", "w"))
        stderr = quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Larger pictures only spend the run on clearing memory (see promised_size.h).
    if (bmpdecode::Inspect(data, size).blockSize > kMaxFuzzedBlock)
        return 0;
    const std::string in = WriteInputFile(data, size);
    const std::string out = EmptyOutputFile();
    if (in.empty() || out.empty())
        return 0;

    std::vector<uint8_t> block;
    const bmpdecode::Result decoded = bmpdecode::Decode(data, size, [&block](size_t blockSize) {
        block.assign(blockSize, 0);
        return block.data();
    });
    const int status = NormalizeFile(in.c_str(), out.c_str());
    // Every picture of this size fits the reader, so normalize writes exactly what decodes, but for
    // a file that ends before its first pixel byte.
    const bool holdsPixels = decoded.imageSize == 0 || size > decoded.pixelOffset;
    if ((status == 0) != (decoded.status == bmpdecode::Status::kDecoded && holdsPixels))
        std::abort();
    if (status != 0)
        return 0;

    CPackedDib dib;
    CString errorText;
    try {
        if (!dib.Read(out.c_str(), errorText) || !errorText.IsEmpty())
            std::abort();
    } catch (CMemoryException* e) {
        e->Delete();
        return 0;
    }
    // The reader's geometry, table and rows are the decoded block's, byte for byte.
    BITMAPINFOHEADER header;
    std::memcpy(&header, block.data(), sizeof header);
    const size_t table = 4 * static_cast<size_t>(dib.GetNumColors());
    const size_t pixels = static_cast<size_t>(dib.GetBytesPerLine()) * static_cast<size_t>(dib.GetHeight());
    if (dib.GetWidth() != header.biWidth || dib.GetHeight() != header.biHeight ||
        dib.GetBitCount() != header.biBitCount || table != 4 * size_t{header.biClrUsed} ||
        sizeof header + table + pixels != block.size() ||
        std::memcmp(dib.m_pColors, block.data() + sizeof(BITMAPINFOHEADER), table) != 0 ||
        std::memcmp(dib.m_pBits, block.data() + sizeof(BITMAPINFOHEADER) + table, pixels) != 0)
        std::abort();
    return 0;
}
