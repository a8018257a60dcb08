// pixmora-cli normalize: any .BMP variant the decoder takes, written in the plain form that the
// viewer and most other readers open.
#pragma once

// Reports on stderr and returns the exit status: 0 written (perhaps with a warning), 1 not.
int NormalizeFile(const char* inName, const char* outName);

// Whether normalize would take the file (its headers alone are checked).
bool CanNormalize(const char* fileName);
