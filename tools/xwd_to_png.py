#!/usr/bin/env python3
"""Converts an X window dump (xwd, 24- or 32-bit TrueColor) to PNG, with the standard library only.

Usage: xwd_to_png.py IN.xwd OUT.png
As a module, read_xwd(data) gives (width, height, rows), each row a bytes object of R, G, B triples.
"""
import struct
import sys
import zlib


def _shift(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift


def read_xwd(data):
    if len(data) < 100:
        raise ValueError("not an xwd file: too short")
    fields = struct.unpack(">25I", data[:100])
    header_size, version = fields[0], fields[1]
    if version != 7:
        raise ValueError("not an xwd file of version 7")
    width, height = fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if bits_per_pixel not in (24, 32):
        raise ValueError("only 24- and 32-bit pixels are supported")
    offset = header_size + 12 * ncolors
    if offset + bytes_per_line * height > len(data) or bytes_per_line * 8 < width * bits_per_pixel:
        raise ValueError("xwd file is shorter than its header says")
    step = bits_per_pixel // 8
    order = "<" if byte_order == 0 else ">"
    shifts = (_shift(red_mask), _shift(green_mask), _shift(blue_mask))
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * step]
        out = bytearray(width * 3)
        for x in range(width):
            chunk = line[x * step: x * step + step]
            pixel = struct.unpack(order + "I", chunk if step == 4 else (chunk + b"\0" if order == "<" else b"\0" + chunk))[0]
            out[3 * x] = (pixel & red_mask) >> shifts[0]
            out[3 * x + 1] = (pixel & green_mask) >> shifts[1]
            out[3 * x + 2] = (pixel & blue_mask) >> shifts[2]
        rows.append(bytes(out))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


def main(argv):
    if len(argv) != 3:
        print("usage: xwd_to_png.py IN.xwd OUT.png", file=sys.stderr)
        return 2
    with open(argv[1], "rb") as src:
        width, height, rows = read_xwd(src.read())
    write_png(argv[2], width, height, rows)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
