// Depth conversion: which conversions are offered for a DIB, and one routine per target depth.
// Each routine (except ConvertTo1Bpp, which does nothing) creates the target anew through its own
// Create with the source's geometry and colour count, copies the colour table and writes every
// pixel; the source is only read. A DIB passed as its own target is left alone.
#pragma once

#include "dib/dib.h"

// The loop that converts one row of `width` pixels of an offered pair of depths, else nullptr. It
// writes the pixel bytes of the target row only (its alignment bytes keep what they held); pixmora-cli
// converts its bands of rows with the same loops.
using RowConverter = void (*)(const BYTE* src, BYTE* dst, int width);
RowConverter FindRowConverter(int sourceBits, int targetBits);

// Only the source's bit count decides: 1 to 4 or 8, 4 to 8, and 16, 24 and 32 among each other.
BOOL CanConvert(CDib* pDib, int nBitCount);

// Copies the source's colour table into the target, as far as the target's table reaches.
void CopyColorTable(CDib* pSrc, CDib* pDst);

void ConvertTo1Bpp(CDib* pSrc, CDib* pDst);
void ConvertTo4Bpp(CDib* pSrc, CDib* pDst);
void ConvertTo8Bpp(CDib* pSrc, CDib* pDst);
void ConvertTo16Bpp(CDib* pSrc, CDib* pDst);
void ConvertTo24Bpp(CDib* pSrc, CDib* pDst);
void ConvertTo32Bpp(CDib* pSrc, CDib* pDst);
