// pixmora-cli normalize: any .BMP variant the decoder takes, written in the plain form that the
// viewer and most other readers open.
#pragma once

class InputFile;

// Reports on stderr and returns the exit status: 0 written (perhaps with a warning), 1 not.
int NormalizeFile(const char* inName, const char* outName);

// The same for a file already open; a file that changed while it was read writes nothing.
int NormalizeInput(const InputFile& input, const char* inName, const char* outName);

// Whether normalize would take the file and write one that the viewer opens (its headers alone are
// checked). Only a regular file is looked at: a pipe's bytes have been taken by the reader that
// came first.
bool CanNormalize(const char* fileName);
