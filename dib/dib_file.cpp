// Reading and writing .BMP files: uncompressed, with the 40-byte info header. Reading checks, in
// order, that the file is a regular one, the file header, the info header, the compression, the
// geometry as storage would refuse it, a colour table no longer than the rest of the file, then
// table and pixels together; only then does it make storage, so that a small or damaged file never
// costs a large allocation. The pixels then come in one read, straight into the storage.
#include "dib/dib_file.h"

#include "dib/dib.h"

#include "decoder/bmp_sizes.h"
#include "platform/afx/replace_file.h"
#include "platform/win32/dib_layout.h"

namespace {

// Refuses, with a text that names the cause, a width, height or bit count whose storage no DIB can
// have: negative dimensions, too many rows, a scan line or pixel data too large for 32-bit sizes.
BOOL CheckGeometry(const BITMAPINFOHEADER& header, CString& errorText) {
    const long width = header.biWidth;
    const long height = header.biHeight;
    const unsigned bitCount = header.biBitCount;
    if (width < 0) {
        errorText.Format("Can not read a bitmap of negative width (%ld pixels)", width);
        return FALSE;
    }
    if (height < 0) {
        errorText.Format("Can not read top-down bitmaps (the height is %ld pixels)", height);
        return FALSE;
    }
    if (height > pixmora::kMaxDibHeight) {
        errorText.Format("Can not read a bitmap of %ld rows: at most %lld rows are supported", height,
                         static_cast<long long>(pixmora::kMaxDibHeight));
        return FALSE;
    }
    if (!bmpdecode::ScanLineFits(width, static_cast<int>(bitCount))) {
        errorText.Format("Can not read a bitmap %ld pixels wide at %u bits per pixel: a scan line would "
                         "exceed %s",
                         width, bitCount, bmpdecode::MaxScanLineText().c_str());
        return FALSE;
    }
    pixmora::DibLayout layout;
    if (!pixmora::CalcDibLayout(width, height, bitCount, 0, sizeof header, layout)) {
        errorText.Format("Can not read a bitmap of %ld x %ld pixels at %u bits per pixel: its pixel data "
                         "would exceed %s",
                         width, height, bitCount, bmpdecode::MaxBytesText().c_str());
        return FALSE;
    }
    return TRUE;
}

// Refuses a colour table of header.biClrUsed entries that, with the pixels, no DIB can hold.
BOOL CheckTableLayout(const BITMAPINFOHEADER& header, pixmora::DibLayout& layout, CString& errorText) {
    if (pixmora::CalcDibLayout(header.biWidth, header.biHeight, header.biBitCount, header.biClrUsed,
                               sizeof header, layout))
        return TRUE;
    errorText.Format("Can not read a bitmap of %ld x %ld pixels at %u bits per pixel with %lu colors: "
                     "its pixel data and color table would exceed %s",
                     static_cast<long>(header.biWidth), static_cast<long>(header.biHeight),
                     static_cast<unsigned>(header.biBitCount), static_cast<unsigned long>(header.biClrUsed),
                     bmpdecode::MaxBytesText().c_str());
    return FALSE;
}

} // namespace

BOOL ReadDibFileHeaders(CFile& file, DibFileHeaders& headers, CString& errorText) {
    // A pipe or a device has no length to check the header against nor positions to seek to, and
    // one held open by a silent writer would keep the reader waiting for as long as it lives: it is
    // refused before the first byte is read.
    if (!file.IsRegularFile()) {
        errorText = "Can not read pipes or devices, only files";
        return FALSE;
    }
    BITMAPFILEHEADER& fileHeader = headers.file;
    if (file.Read(&fileHeader, sizeof fileHeader) < sizeof fileHeader) {
        errorText = "Can not read image header";
        return FALSE;
    }
    if (fileHeader.bfType != pixmora::kDibFileType) {
        errorText = "File is not an .BMP bitmap";
        return FALSE;
    }
    BITMAPINFOHEADER& header = headers.info;
    if (file.Read(&header, sizeof header) < sizeof header) {
        errorText = "Can not read bitmap info header";
        return FALSE;
    }
    if (header.biSize != sizeof header) {
        errorText = "Can not read CORE bitmaps";
        return FALSE;
    }
    if (header.biCompression != BI_RGB) {
        errorText = "Can not read compressed .BMPs";
        return FALSE;
    }
    header.biClrUsed = static_cast<DWORD>(pixmora::DibTableEntries(header));

    // What the header promises is checked before anything is allocated or read, so that a small
    // file never claims much memory: the geometry first, as storage would refuse it, then the
    // colour table against what is left of the file, then the size of the whole.
    if (!CheckGeometry(header, errorText))
        return FALSE;
    if (4ULL * header.biClrUsed > file.GetLength() - file.GetPosition()) {
        headers.bTableTooLong = TRUE;
        errorText = "Can not read image palette";
        return FALSE;
    }
    return CheckTableLayout(header, headers.layout, errorText);
}

BITMAPFILEHEADER ComposeSaveFileHeader(DWORD tableSize, DWORD imageSize) {
    const DWORD bitsOffset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + tableSize + kDibSaveGap;
    BITMAPFILEHEADER fileHeader = {};
    fileHeader.bfType = pixmora::kDibFileType;
    fileHeader.bfSize = bitsOffset + imageSize;
    fileHeader.bfOffBits = bitsOffset;
    return fileHeader;
}

BOOL CDib::CheckReadSize(const BITMAPINFOHEADER& header, CString& errorText) {
    BITMAPINFOHEADER counted = header;
    counted.biClrUsed = static_cast<DWORD>(pixmora::DibTableEntries(header));
    pixmora::DibLayout layout;
    return CheckGeometry(counted, errorText) && CheckTableLayout(counted, layout, errorText);
}

BOOL CDib::Read(LPCTSTR fileName, CString& errorText) {
    try {
        CFile file(fileName, CFile::modeRead | CFile::shareDenyWrite);
        DibFileHeaders headers = {};
        if (!ReadDibFileHeaders(file, headers, errorText)) {
            if (headers.bTableTooLong && IsValid())
                Destroy();
            return FALSE;
        }
        const BITMAPFILEHEADER& fileHeader = headers.file;
        const BITMAPINFOHEADER& header = headers.info;
        const pixmora::DibLayout& layout = headers.layout;

        Create(header.biWidth, header.biHeight, header.biBitCount, static_cast<int>(header.biClrUsed));
        if (!IsValid()) {
            errorText = "Out of memory";
            return FALSE;
        }

        const int numColors = GetNumColors();
        if (numColors != 0) {
            CRgbQuadArray colors;
            colors.SetSize(numColors);
            const UINT tableSize = static_cast<UINT>(numColors) * sizeof(RGBQUAD);
            if (file.Read(colors.GetData(), tableSize) < tableSize) {
                Destroy();
                errorText = "Can not read image palette";
                return FALSE;
            }
            SetColorTable(0, numColors, colors);
        }

        if (file.Seek(fileHeader.bfOffBits, CFile::begin) != fileHeader.bfOffBits) {
            Destroy();
            errorText = "Can not locate bitmap contents";
            return FALSE;
        }

        // Straight into the storage, in one read.
        const UINT imageSize = static_cast<UINT>(layout.imageSize);
        if (file.Read(m_pBits, imageSize) < imageSize)
            errorText = kDibTruncatedText;
        return TRUE;
    } catch (CFileException* e) {
        if (IsValid())
            Destroy();
        errorText = pixmora::TakeErrorText(e);
        return FALSE;
    }
}

BOOL CDib::Save(LPCTSTR fileName, CString& errorText) const {
    try {
        const int numColors = GetNumColors();
        const DWORD tableSize = static_cast<DWORD>(numColors) * sizeof(RGBQUAD);
        const DWORD imageSize = static_cast<DWORD>(GetBytesPerLine()) * static_cast<DWORD>(GetHeight());
        const BITMAPFILEHEADER fileHeader = ComposeSaveFileHeader(tableSize, imageSize);

        // The old file stays as it was until the new one is complete on the disk.
        CReplaceFile file(fileName, static_cast<ULONGLONG>(fileHeader.bfOffBits) + imageSize);

        file.Write(&fileHeader, sizeof fileHeader);
        file.Write(m_pHeader, sizeof(BITMAPINFOHEADER));
        if (numColors != 0) {
            CRgbQuadArray colors;
            GetColorTable(0, numColors, colors);
            file.Write(colors.GetData(), tableSize);
        }
        // Two zero bytes put the pixels at a file offset that is a multiple of four.
        static const BYTE gap[kDibSaveGap] = {0, 0};
        file.Write(gap, sizeof gap);
        file.Write(m_pBits, imageSize);
        file.Commit();
        return TRUE;
    } catch (CFileException* e) {
        errorText = pixmora::TakeErrorText(e);
        return FALSE;
    }
}
