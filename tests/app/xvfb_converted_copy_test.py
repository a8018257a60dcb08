#!/usr/bin/env python3
"""The real viewer under Xvfb with openbox, offered the variants of .BMP that other programs write
(a 124-byte header at 24 bpp and at 32 bpp with alpha, RLE8, RLE4, the OS/2 12-byte header, 5-6-5
colour masks), each written here: Yes (the default, Return, or Alt+Y) shows the picture one to one
and exact as "NAME (converted)" while the original's bytes stay as they were and the recent-file
list names it; Save As writes the plain form; No (Alt+N) opens nothing and leaves the recent-file
list as it was. Exits 77 (skipped) where the X tools are missing.

Usage: xvfb_converted_copy_test.py PIXMORA
"""
import os
import struct
import subprocess
import sys

from xvfb_session import Checks, Session, exit_status, find_picture, keys, missing_tools, read_bmp, stop, wait_for, windows

VIEWER = sys.argv[1]
WIDTH, HEIGHT = 36, 20
check = Checks()


def rgb(x, y):
    return ((x * 7 + y * 3) * 5 % 256, (x * 11 + 40) % 256, (y * 13 + x * x) % 256)


def index(x, y, colours):
    """A colour index whose first six pixels in each row are one run."""
    return (y * 5) % colours if x < 6 else (x * 3 + y * 5 + (x * y) % 7) % colours


def palette(colours):
    return [((i * 37) % 256, (255 - i * 11) % 256, (i * 73 + 5) % 256) for i in range(colours)]


def file_header(size, off_bits):
    return struct.pack("<2sIHHI", b"BM", size, 0, 0, off_bits)


def v5_header(bits, compression, image_size, masks=(0, 0, 0, 0)):
    """A 124-byte BITMAPV5HEADER: sRGB, no profile."""
    head = struct.pack("<IiiHHIIiiII", 124, WIDTH, HEIGHT, 1, bits, compression, image_size, 2835, 2835, 0, 0)
    head += struct.pack("<IIII", *masks) + b"BGRs" + bytes(36) + bytes(12) + struct.pack("<IIII", 4, 0, 0, 0)
    assert len(head) == 124
    return head


def rows_bottom_up(pack_row):
    stride_rows = []
    for y in reversed(range(HEIGHT)):
        line = pack_row(y)
        stride_rows.append(line + bytes(-len(line) % 4))
    return b"".join(stride_rows)


def v5_24():
    body = rows_bottom_up(lambda y: b"".join(bytes(reversed(rgb(x, y))) for x in range(WIDTH)))
    off = 14 + 124
    return file_header(off + len(body), off) + v5_header(24, 0, len(body)) + body, \
        [[rgb(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]


def v5_32_alpha():
    def row(y):
        return b"".join(bytes(reversed(rgb(x, y))) + bytes([(x * 7 + y) % 256]) for x in range(WIDTH))
    body = rows_bottom_up(row)
    off = 14 + 124
    masks = (0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    return file_header(off + len(body), off) + v5_header(32, 3, len(body), masks) + body, \
        [[rgb(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]


def table(colours, entry=4):
    return b"".join(bytes((b, g, r)) + bytes(entry - 3) for r, g, b in palette(colours))


def indexed_picture(colours):
    pal = palette(colours)
    return [[pal[index(x, y, colours)] for x in range(WIDTH)] for y in range(HEIGHT)]


def rle(bits, colours):
    """Each row bottom-up: the run of six as one encoded run, the rest in absolute mode."""
    stream = b""
    for y in reversed(range(HEIGHT)):
        first = index(0, y, colours)
        rest = [index(x, y, colours) for x in range(6, WIDTH)]
        if bits == 8:
            stream += bytes((6, first)) + bytes((0, len(rest))) + bytes(rest)
            stream += bytes(len(rest) % 2)
        else:
            stream += bytes((6, first << 4 | first)) + bytes((0, len(rest)))
            packed = bytes((rest[i] << 4 | (rest[i + 1] if i + 1 < len(rest) else 0)) for i in range(0, len(rest), 2))
            stream += packed + bytes(len(packed) % 2)
        stream += b"\0\0"
    stream += b"\0\1"
    off = 14 + 40 + 4 * colours
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, bits, 1 if bits == 8 else 2, len(stream), 2835, 2835,
                       colours, 0)
    return file_header(off + len(stream), off) + info + table(colours) + stream, indexed_picture(colours)


def os2():
    body = rows_bottom_up(lambda y: bytes(index(x, y, 256) for x in range(WIDTH)))
    off = 14 + 12 + 3 * 256
    info = struct.pack("<IHHHH", 12, WIDTH, HEIGHT, 1, 8)
    return file_header(off + len(body), off) + info + table(256, entry=3) + body, indexed_picture(256)


def masks_565():
    def word(x, y):
        r, g, b = rgb(x, y)
        return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
    body = rows_bottom_up(lambda y: b"".join(struct.pack("<H", word(x, y)) for x in range(WIDTH)))
    off = 14 + 40 + 12
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 16, 3, len(body), 2835, 2835, 0, 0)
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)

    def shown(x, y):
        r, g, b = rgb(x, y)
        return ((r >> 3) * 255 + 15) // 31, ((g >> 2) * 255 + 31) // 63, ((b >> 3) * 255 + 15) // 31
    return file_header(off + len(body), off) + info + masks + body, \
        [[shown(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]


VARIANTS = [("v5-24.bmp", v5_24, "Return"), ("v5-32-alpha.bmp", v5_32_alpha, "alt+y"),
            ("rle8.bmp", lambda: rle(8, 64), "Return"), ("rle4.bmp", lambda: rle(4, 16), "alt+y"),
            ("os2.bmp", os2, "Return"), ("565.bmp", masks_565, "alt+y")]


def box_beside(main):
    """The message box: the window named Pixmora that is not the main window."""
    found = wait_for(lambda: [w for w in windows("^Pixmora$") if w != main])
    return found[0] if found else None


def type_path(window, path):
    keys(window, "ctrl+a")
    subprocess.run(["xdotool", "type", "--delay", "20", path])
    keys(window, "Return")


def main():
    if missing_tools():
        print(", ".join(missing_tools()) + " missing: skipped")
        return 77
    with Session(VIEWER) as session:
        files = {}
        for name, make, _ in VARIANTS:
            data, picture = make()
            path = os.path.join(session.work, name)
            open(path, "wb").write(data)
            files[name] = (path, data, picture)

        # Each variant on the command line: the offer comes before the main window, and Yes shows
        # the copy one to one.
        for name, _, answer in VARIANTS:
            path, data, picture = files[name]
            proc = session.start(path)
            box = box_beside(None)
            check(box is not None and not windows("^Pixmora - "), name + ": the copy is offered before the window shows")
            if box:
                keys(box, answer)
            shown = wait_for(lambda: windows("^Pixmora - " + name.replace(".", "\\.") + r" \(converted\)"))
            check(shown is not None, name + ": " + answer + " opens the copy titled as converted")
            where = wait_for(lambda: find_picture(session.screenshot(), picture)) if shown else None
            check(where is not None, name + ": the copy shows one to one and exact")
            check(open(path, "rb").read() == data, name + ": the original's bytes are unchanged")
            check("File1=" + path in session.profile(), name + ": the recent-file list names the original")
            stop(proc)

        # Save As writes the plain form: a 40-byte header, uncompressed, the same picture.
        path, data, picture = files["rle8.bmp"]
        saved = os.path.join(session.work, "saved.bmp")
        proc = session.start(path)
        box = box_beside(None)
        if box:
            keys(box, "Return")
        main_window = wait_for(lambda: windows("^Pixmora - rle8"))
        if main_window:
            keys(main_window[0], "ctrl+s")
            dialog = wait_for(lambda: windows("^Save As$"))
            if dialog:
                type_path(dialog[0], saved)
        written = wait_for(lambda: os.path.exists(saved) and os.path.getsize(saved) > 0)
        plain = open(saved, "rb").read() if written else b""
        check(len(plain) > 54 and struct.unpack_from("<IiiHHI", plain, 14)[0] == 40 and
              struct.unpack_from("<IiiHHI", plain, 14)[5] == 0 and read_bmp(saved) == picture,
              "Save As of the copy writes the plain form of the same picture")
        check(wait_for(lambda: windows("^Pixmora - saved\\.bmp$")) is not None, "the saved copy is that file's document")
        check(open(path, "rb").read() == data, "the original stays as it was")
        stop(proc)

        # No from File Open: nothing opens and the recent-file list stays as it was; Alt+N answers.
        before = session.profile()
        path, data, _ = files["rle4.bmp"]
        proc = session.start()
        main_window = wait_for(lambda: windows("^Pixmora$"))
        main = main_window[0] if main_window else None
        if main:
            keys(main, "ctrl+o")
            dialog = wait_for(lambda: windows("^Open$"))
            if dialog:
                type_path(dialog[0], path)
            box = box_beside(main)
            check(box is not None, "File Open offers the copy")
            if box:
                keys(box, "alt+n")
            closed = wait_for(lambda: not [w for w in windows("^Pixmora") if w != main])
            check(closed is not None and proc.poll() is None, "after No nothing is open and the viewer goes on")
        else:
            check(False, "the viewer shows its main window for File Open")
        stop(proc)
        check(session.profile() == before, "after No the recent-file list is unchanged")

        # No to the only file named on the command line ends the program, as a refused file does.
        proc = session.start(path)
        box = box_beside(None)
        if box:
            keys(box, "alt+n")
        check(exit_status(proc) == 1 and not windows("^Pixmora - "), "No to the command line's file ends the program")
        check(open(path, "rb").read() == data, "the declined file's bytes are unchanged")
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
