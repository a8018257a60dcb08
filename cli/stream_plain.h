// pixmora-cli resave and convert: a plain .BMP file read as the viewer's reader reads it and written
// as its Save writes it, converted on the way by the viewer's own row loops, a band of rows at a time
// so that no picture is ever held whole. The bytes are those of reading into a packed DIB,
// converting into a new one and saving that; a file that shrinks while it is read writes nothing.
#pragma once

// Reports on stderr and returns the exit status: 0 written (perhaps with a warning), 1 not.
int ResaveStreamed(const char* inName, const char* outName);
// bitCount: the target depth; a conversion that is not offered for the input writes nothing.
int ConvertStreamed(const char* inName, long bitCount, const char* outName);

// Whether the regular file is a plain bitmap that holds none of its pixels (only a regular file is
// looked at: a pipe's bytes belong to the reader that follows).
bool HoldsNoPixels(const char* fileName);
