// Reading and writing .BMP files: uncompressed, with the 40-byte info header.
#include "dib/dib.h"

#include "dib/dib_layout.h"
#include "platform/afx/cfile.h"
#include "platform/afx/replace_file.h"

namespace {

constexpr WORD kBitmapType = 0x4D42; // "BM"
constexpr UINT kErrorBufferSize = 256;

// Sets errorText to the exception's own description and releases the exception.
void TakeFileError(CFileException* e, CString& errorText) {
    TCHAR text[kErrorBufferSize];
    e->GetErrorMessage(text, kErrorBufferSize);
    errorText = text;
    e->Delete();
}

} // namespace

BOOL CDib::Read(LPCTSTR fileName, CString& errorText) {
    try {
        CFile file(fileName, CFile::modeRead | CFile::shareDenyWrite);

        BITMAPFILEHEADER fileHeader;
        if (file.Read(&fileHeader, sizeof fileHeader) < sizeof fileHeader) {
            errorText = "Can not read image header";
            return FALSE;
        }
        if (fileHeader.bfType != kBitmapType) {
            errorText = "File is not an .BMP bitmap";
            return FALSE;
        }
        BITMAPINFOHEADER header;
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
        if (header.biClrUsed == 0 && header.biBitCount <= 8)
            header.biClrUsed = 1u << header.biBitCount;

        // Everything the header promises is checked before anything is allocated or read, so a
        // small file can never claim a large amount of memory.
        if (header.biWidth < 0) {
            errorText.Format("Can not read a bitmap of negative width (%ld pixels)",
                             static_cast<long>(header.biWidth));
            return FALSE;
        }
        if (header.biHeight < 0) {
            errorText.Format("Can not read top-down bitmaps (the height is %ld pixels)",
                             static_cast<long>(header.biHeight));
            return FALSE;
        }
        const ULONGLONG remaining = file.GetLength() - file.GetPosition();
        if (4ULL * header.biClrUsed > remaining) {
            if (IsValid())
                Destroy();
            errorText = "Can not read image palette";
            return FALSE;
        }
        if (header.biHeight > kMaxDibHeight) {
            errorText.Format("Can not read a bitmap of %ld rows: at most %lld rows are supported",
                             static_cast<long>(header.biHeight), static_cast<long long>(kMaxDibHeight));
            return FALSE;
        }
        DibLayout layout;
        if (!CalcDibLayout(header.biWidth, header.biHeight, header.biBitCount, header.biClrUsed,
                           sizeof header, layout)) {
            errorText.Format(
                "Can not read a bitmap of %ld x %ld pixels at %u bits per pixel%s: it needs more "
                "than 2 GB",
                static_cast<long>(header.biWidth), static_cast<long>(header.biHeight),
                static_cast<unsigned>(header.biBitCount),
                header.biBitCount > 8 && header.biClrUsed != 0 ? " with a color table" : "");
            return FALSE;
        }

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
            errorText = "Can not read complete bitmap.\nBitmap will appear truncated";
        return TRUE;
    } catch (CFileException* e) {
        if (IsValid())
            Destroy();
        TakeFileError(e, errorText);
        return FALSE;
    }
}

BOOL CDib::Save(LPCTSTR fileName, CString& errorText) const {
    try {
        // The old file stays as it was until the new one is complete on the disk.
        CReplaceFile file(fileName);

        const int numColors = GetNumColors();
        const DWORD tableSize = static_cast<DWORD>(numColors) * sizeof(RGBQUAD);
        const DWORD imageSize = static_cast<DWORD>(GetBytesPerLine()) * static_cast<DWORD>(GetHeight());
        const DWORD bitsOffset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + tableSize + 2;

        BITMAPFILEHEADER fileHeader = {};
        fileHeader.bfType = kBitmapType;
        fileHeader.bfSize = bitsOffset + imageSize;
        fileHeader.bfOffBits = bitsOffset;
        file.Write(&fileHeader, sizeof fileHeader);
        file.Write(m_pHeader, sizeof(BITMAPINFOHEADER));
        if (numColors != 0) {
            CRgbQuadArray colors;
            GetColorTable(0, numColors, colors);
            file.Write(colors.GetData(), tableSize);
        }
        // Two zero bytes put the pixels at a file offset that is a multiple of four.
        static const BYTE gap[2] = {0, 0};
        file.Write(gap, sizeof gap);
        file.Write(m_pBits, imageSize);
        file.Commit();
        return TRUE;
    } catch (CFileException* e) {
        TakeFileError(e, errorText);
        return FALSE;
    }
}
