#!/usr/bin/env python3
"""Writes a folder of COUNT .BMP files for the batch benchmark: sizes spread evenly on a log scale
from MIN_BYTES to MAX_BYTES (1 KB to 64 MB by default), in the variants that normalize rewrites in
turn (plain 24 and 8 bpp, top-down 24 bpp, a 124-byte header, 5-6-5 and 8-8-8-8 channel masks,
RLE8 in absolute runs), each of them a file that ImageMagick reads too. The same arguments write
the same files.

Usage: make_batch_folder.py DIR [COUNT [MIN_BYTES [MAX_BYTES]]]
"""
import math
import os
import random
import struct
import sys

VARIANTS = ["24", "8", "24-top-down", "24-v5", "565", "8888", "rle8"]


def header(size, width, height, bits, compression, image, colors=0, extra=b""):
    info = struct.pack("<IiiHHIIiiII", 40 + len(extra), width, height, 1, bits, compression, image,
                       2835, 2835, colors, 0) + extra
    offset = 14 + len(info) + 4 * colors
    return struct.pack("<2sIHHI", b"BM", offset + image, 0, 0, offset) + info


def rows(width, height, stride, pattern):
    """height rows of stride bytes, each a slice of a longer pattern, so that neighbours differ."""
    rng = pattern * (stride // len(pattern) + 2)
    return b"".join(rng[(y * 7) % len(pattern):(y * 7) % len(pattern) + stride] for y in range(height))


def bitmap(variant, target, rng):
    bits = {"8": 8, "rle8": 8, "565": 16, "8888": 32}.get(variant, 24)
    # About the target size: a width of a few thousand pixels at most, the height from the size.
    width = max(4, min(4096, int(math.sqrt(target * 8 / bits))))
    stride = (width * bits + 31) // 32 * 4
    height = max(1, target // stride)
    pattern = bytes(rng.randrange(256) for _ in range(4099))
    palette = bytes(rng.randrange(256) for _ in range(1024)) if bits == 8 else b""
    if variant == "rle8":
        # Absolute runs of 255 pixels, then the rest of the row and an end of line.
        row = bytearray()
        for start in range(0, width, 255):
            count = min(255, width - start)
            if count < 3:
                row += bytes([count, pattern[start % 256]])
                continue
            row += bytes([0, count]) + pattern[start % 4000:start % 4000 + count] + b"\0" * (count & 1)
        data = bytes(row + b"\0\0") * height + b"\0\1"
        return header(0, width, height, 8, 1, len(data), 256) + palette + data
    pixels = rows(width, height, stride, pattern)
    if variant == "565":
        masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
        return header(0, width, height, 16, 3, len(pixels), extra=masks) + pixels
    if variant == "8888":
        masks = struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
        # A 56-byte header: the masks, alpha included, in the header itself.
        return header(0, width, height, 32, 3, len(pixels), extra=masks) + pixels
    if variant == "24-v5":
        # Masks, sRGB, end points and gamma (unused), then the intent and no profile: 124 bytes.
        v5 = b"\0" * 16 + struct.pack("<I", 0x73524742) + b"\0" * 48 + struct.pack("<IIII", 4, 0, 0, 0)
        return header(0, width, height, 24, 0, len(pixels), extra=v5) + pixels
    if variant == "24-top-down":
        return header(0, width, -height, 24, 0, len(pixels)) + pixels
    return header(0, width, height, bits, 0, len(pixels), 256 if bits == 8 else 0) + palette + pixels


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    low = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    high = int(sys.argv[4]) if len(sys.argv) > 4 else 64_000_000
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(23)
    sizes = [int(low * (high / low) ** (i / max(1, count - 1))) for i in range(count)]
    rng.shuffle(sizes)
    total = 0
    for i, size in enumerate(sizes):
        variant = VARIANTS[i % len(VARIANTS)]
        data = bitmap(variant, size, rng)
        with open(os.path.join(folder, f"{i:04d}-{variant}.bmp"), "wb") as f:
            f.write(data)
        total += len(data)
    print(f"{count} files, {total / 1e6:.0f} MB in {folder}")


if __name__ == "__main__":
    main()
