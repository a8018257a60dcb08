// The parts of the .BMP reader and writer that pixmora-cli's streaming commands share with CDib's
// Read and Save, so that a file streamed through them reads and writes the very same bytes.
#pragma once

#include "platform/afx/cfile.h"
#include "platform/afx/cstring.h"
#include "platform/win32/dib_layout.h"
#include "platform/win32/types.h"

// The warning of a file whose pixel data ends early.
inline constexpr const char* kDibTruncatedText =
    "Can not read complete bitmap.\nBitmap will appear truncated";

struct DibFileHeaders {
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;     // as read, biClrUsed set to the colour count that the table holds
    pixmora::DibLayout layout; // of a DIB with the info header's geometry and colour count
    // Set when the refusal is a colour table longer than the rest of the file.
    BOOL bTableTooLong = FALSE;
};

// Reads the file and info headers from the start of the file and checks them, and the colour table's
// length against the file's, before any storage is made: FALSE with the refusal's text. On TRUE the
// file stands at the colour table. File errors are raised as CFileException.
BOOL ReadDibFileHeaders(CFile& file, DibFileHeaders& headers, CString& errorText);

// The file header that Save writes for a colour table and pixel data of these sizes; the pixels
// follow the table after a gap of kDibSaveGap zero bytes.
inline constexpr DWORD kDibSaveGap = 2;
BITMAPFILEHEADER ComposeSaveFileHeader(DWORD tableSize, DWORD imageSize);
