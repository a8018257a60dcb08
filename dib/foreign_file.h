// A .BMP file of a variant that CDib::Read refuses but other programs write (OS/2 and larger
// headers, run-length encoding, colour masks, top-down rows, 2 and 64 bits per pixel), read through
// the foreign-bitmap decoder in the plain form: the decoder writes the picture straight into the
// packed block that a CPackedDib then takes over, so that the picture costs one block.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/file_view.h"

class CPackedDib;

class CForeignFile {
public:
    // Maps the whole file and asks the decoder whether it takes it; FALSE, keeping nothing, when it
    // does not, when its picture is larger than the bitmap model holds, when the file cannot be read, or when
    // it is no regular file with bytes (a pipe's bytes went to the reader that came first).
    BOOL Open(LPCTSTR lpszFileName);
    // Decodes the file opened into dib, which takes over the block, and lets the file go. TRUE:
    // errorText is untouched, or holds the reader's truncation warning where the pixels end before
    // the picture does (the rest is left blank). FALSE, with dib empty, when nothing was opened or
    // the file was cut short meanwhile. Raises CMemoryException when the block cannot be had.
    BOOL Decode(CPackedDib& dib, CString& errorText);

private:
    pixmora::FileView m_view;
};
