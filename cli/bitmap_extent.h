// How far into a stream a bitmap reaches, as far as the bytes read so far tell: a pipe or a device
// is read only as far as its headers promise, so that what follows a bitmap is never waited for and
// what is no bitmap is refused at once.
#pragma once

#include <cstddef>
#include <cstdint>

// The number of bytes that the bitmap starting at data needs, given the size bytes read so far: more
// than size while the headers read promise more, else no more than size (nothing more is wanted:
// the decoder can tell what the bytes are). UINT64_MAX for compressed pixels whose length no
// header states.
uint64_t BitmapExtent(const uint8_t* data, size_t size);
