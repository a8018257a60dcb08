#include "cli/stream_plain.h"

#include "cli/band_output.h"
#include "cli/dib_input.h"
#include "cli/input_file.h"
#include "cli/report.h"
#include "dib/convert.h"
#include "dib/create_header.h"
#include "dib/dib_file.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// A plain .BMP file opened as CDib::Read opens it, its colour table read and the file at its pixels.
struct PlainInput {
    std::optional<CFile> file;
    DibFileHeaders headers = {};
    std::vector<RGBQUAD> colors;
    uint64_t promised = 0; // the pixel bytes that the file's length holds when opened
};

// False with the reason reported, the texts CDib::Read gives, for IN as `seekable` reaches it.
bool OpenPlain(const char* fileName, const SeekableInput& seekable, PlainInput& input) {
    CString errorText;
    try {
        input.file.emplace(seekable.Path().c_str(), CFile::modeRead | CFile::shareDenyWrite);
        CFile& file = *input.file;
        if (ReadDibFileHeaders(file, input.headers, errorText)) {
            const BITMAPINFOHEADER& header = input.headers.info;
            input.colors.resize(
                static_cast<size_t>(CreateColorCount(header.biBitCount, static_cast<int>(header.biClrUsed))));
            const UINT tableSize = static_cast<UINT>(input.colors.size() * sizeof(RGBQUAD));
            const DWORD offset = input.headers.file.bfOffBits;
            if (file.Read(input.colors.data(), tableSize) < tableSize) {
                errorText = "Can not read image palette";
            } else if (file.Seek(offset, CFile::begin) != offset) {
                errorText = "Can not locate bitmap contents";
            } else {
                const uint64_t length = file.GetLength();
                input.promised = std::min<uint64_t>(length > offset ? length - offset : 0,
                                                    static_cast<uint64_t>(input.headers.layout.imageSize));
                return true;
            }
        }
    } catch (CFileException* e) {
        errorText = pixmora::TakeErrorText(e);
    }
    Report(fileName, seekable.Named(errorText).c_str());
    return false;
}

// Reads the pixel bytes a band at a time, zeros past the end of the file as in the zeroed storage
// that the viewer reads into.
class PixelReader {
public:
    explicit PixelReader(PlainInput& input) : m_input(input) {}

    // Fills size bytes; false when a read failed (the text is kept).
    bool Next(uint8_t* data, size_t size) {
        size_t got = 0;
        if (m_error.empty()) {
            try {
                while (got < size) {
                    const auto want = static_cast<UINT>(std::min<size_t>(size - got, size_t{1} << 30));
                    const UINT count = m_input.file->Read(data + got, want);
                    got += count;
                    if (count < want)
                        break;
                }
            } catch (CFileException* e) {
                m_error = pixmora::TakeErrorText(e).GetString();
            }
        }
        std::memset(data + got, 0, size - got);
        m_read += got;
        m_asked += size;
        return m_error.empty();
    }

    bool Short() const { return m_read < m_asked; }
    // A file that held fewer bytes than its length promised when it was opened was cut meanwhile.
    bool Changed() const { return m_read < std::min(m_asked, m_input.promised); }
    const std::string& Error() const { return m_error; }

private:
    PlainInput& m_input;
    uint64_t m_read = 0;
    uint64_t m_asked = 0;
    std::string m_error;
};

// The target's file header, info header (as its Create makes it) and colour table: an offered
// conversion keeps the colour count, so the table is the source's entry for entry.
struct Target {
    BITMAPFILEHEADER fileHeader;
    BITMAPINFOHEADER header;
    pixmora::DibLayout layout;
};

Target MakeTarget(const PlainInput& input, int bitCount) {
    const BITMAPINFOHEADER& source = input.headers.info;
    Target target = {};
    target.header =
        ComposeCreateHeader(source.biWidth, source.biHeight, bitCount,
                            CreateColorCount(bitCount, static_cast<int>(input.colors.size())), target.layout);
    target.fileHeader = ComposeSaveFileHeader(static_cast<DWORD>(target.layout.colorTableSize),
                                              static_cast<DWORD>(target.layout.imageSize));
    return target;
}

// Copies, or converts with convertRow, every row from the input to the output, until the input or
// the output fails; then waits for the output's writes.
void Pump(PlainInput& input, PixelReader& reader, const Target& target, RowConverter convertRow,
          BandOutput& output) {
    const BITMAPINFOHEADER& source = input.headers.info;
    const int width = source.biWidth;
    const int height = source.biHeight;
    const auto sourceStride = static_cast<size_t>(input.headers.layout.bytesPerLine);
    const auto targetStride = static_cast<size_t>(target.layout.bytesPerLine);
    const int bandRows = static_cast<int>(
        std::min<size_t>(std::max<size_t>(1, kBandBytes / std::max<size_t>({sourceStride, targetStride, 1})),
                         static_cast<size_t>(height)));
    // A resave reads straight into the output's bands.
    std::vector<uint8_t> band(convertRow != nullptr ? static_cast<size_t>(bandRows) * sourceStride : 0);
    for (int done = 0; done < height && !output.Failed();) {
        const int rows = std::min(bandRows, height - done);
        if (convertRow == nullptr) {
            const size_t size = static_cast<size_t>(rows) * sourceStride;
            uint8_t* out = output.Band(static_cast<size_t>(bandRows) * sourceStride);
            const bool read = reader.Next(out, size);
            output.Send(read ? size : 0);
            if (!read)
                break;
        } else {
            if (!reader.Next(band.data(), static_cast<size_t>(rows) * sourceStride))
                break;
            // Every band of the output's has this layout, and the row loops write only the pixel
            // bytes: alignment bytes stay the zeros that the buffers began as, as Create made them.
            uint8_t* converted = output.Band(static_cast<size_t>(bandRows) * targetStride);
            for (int y = 0; y < rows; ++y)
                convertRow(band.data() + static_cast<size_t>(y) * sourceStride,
                           converted + static_cast<size_t>(y) * targetStride, width);
            output.Send(static_cast<size_t>(rows) * targetStride);
        }
        done += rows;
    }
    output.Flush();
}

// depth: the target depth of a conversion, none to resave as read.
int Stream(const char* inName, std::optional<long> depth, const char* outName) {
    // A pipe or standard input is read as far as its headers promise, into a file of memory.
    SeekableInput seekable;
    if (!seekable.Open(inName))
        return 1;
    PlainInput input;
    if (!OpenPlain(inName, seekable, input))
        return 1;
    const auto imageSize = static_cast<uint64_t>(input.headers.layout.imageSize);
    if (imageSize > 0 && input.promised == 0) {
        Report(inName, kNoPixelsText);
        return 1;
    }
    const int sourceBits = input.headers.info.biBitCount;
    RowConverter convertRow = nullptr;
    if (depth) {
        convertRow = *depth <= 32 ? FindRowConverter(sourceBits, static_cast<int>(*depth)) : nullptr;
        if (convertRow == nullptr) {
            if (input.promised < imageSize)
                Report(inName, kDibTruncatedText);
            CString text;
            text.Format("Can not convert from %d bpp to %ld bpp", sourceBits, *depth);
            Report(inName, text);
            return 1;
        }
    }
    const Target target = MakeTarget(input, depth ? static_cast<int>(*depth) : sourceBits);
    BandOutput output(outName, static_cast<uint64_t>(target.fileHeader.bfOffBits) + target.layout.imageSize);
    static const BYTE gap[kDibSaveGap] = {0, 0};
    output.Write(&target.fileHeader, sizeof target.fileHeader);
    output.Write(&target.header, sizeof target.header);
    output.Write(input.colors.data(), static_cast<size_t>(target.layout.colorTableSize));
    output.Write(gap, sizeof gap);
    PixelReader reader(input);
    Pump(input, reader, target, convertRow, output);

    // A read is made only once the bands before it were given to the output: where a write of those
    // failed, the output's failure came first.
    if (!reader.Error().empty() && !output.Failed()) {
        Report(inName, seekable.Named(reader.Error().c_str()).c_str());
        return 1;
    }
    // An output that failed ended the reading early: what the file's length promised tells.
    const bool read = !output.Failed();
    if (read && reader.Changed()) {
        Report(inName, kInputChangedText);
        return 1;
    }
    if (read ? reader.Short() : input.promised < imageSize)
        Report(inName, kDibTruncatedText);
    std::string error;
    if (!output.Commit(error)) {
        Report(outName, error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int ResaveStreamed(const char* inName, const char* outName) {
    return Stream(inName, std::nullopt, outName);
}

int ConvertStreamed(const char* inName, long bitCount, const char* outName) {
    return Stream(inName, bitCount, outName);
}

bool HoldsNoPixels(const char* fileName) {
    struct stat status = {};
    if (stat(fileName, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    try {
        CFile file(fileName, CFile::modeRead | CFile::shareDenyWrite);
        DibFileHeaders headers = {};
        CString errorText;
        return ReadDibFileHeaders(file, headers, errorText) && headers.layout.imageSize > 0 &&
               file.GetLength() <= headers.file.bfOffBits;
    } catch (CFileException* e) {
        e->Delete();
        return false;
    }
}
