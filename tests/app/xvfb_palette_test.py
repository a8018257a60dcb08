#!/usr/bin/env python3
"""The emulated 256-colour display (PIXMORA_PALETTE_DISPLAY=1) under Xvfb: three 8-bpp documents of
256 colours each (the 20 static colours and 236 of their own) never show more than 256 colours
together; the active document's picture is exact, the others show the nearest colours of the
system palette as the active one left it, and each activation turns the roles round. Exits 77
(skipped) where the X tools are missing.

Usage: xvfb_palette_test.py PIXMORA
"""
import os
import random
import struct
import subprocess
import sys

from xvfb_session import Checks, Session, find_picture, keys, missing_tools, read_bmp, stop, wait_for, windows

VIEWER = sys.argv[1]
SIDE = 32  # each of the 256 colours shows four times
STATICS = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (192, 220, 192), (166, 202, 240), (255, 251, 240), (160, 160, 164), (128, 128, 128),
           (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
check = Checks()


def palettes(count):
    """For each document the static colours, turned by its number so that its top row's first 20
    pixels tell it from the others in any state, then 236 colours no other document has."""
    rng = random.Random(14)
    taken = set(STATICS)
    result = []
    for k in range(count):
        own = []
        while len(own) < 236:
            colour = (rng.randrange(256), rng.randrange(256), rng.randrange(256))
            if colour not in taken:
                taken.add(colour)
                own.append(colour)
        result.append(STATICS[k:] + STATICS[:k] + own)
    return result


def write_bmp8(path, colours):
    """A 32 x 32 8-bpp .BMP whose pixel (x, y), top row 0, has colour (32 y + x) mod 256."""
    body = bytearray()
    for y in reversed(range(SIDE)):
        body += bytes((SIDE * y + x) % 256 for x in range(SIDE))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, 8, 0, len(body), 2835, 2835, 256, 0)
    open(path, "wb").write(header + info + table + body)


def distance(a, b):
    return sum((p - q) ** 2 for p, q in zip(a, b))


def state(screen, pictures):
    """Where each picture stands (by its static marker), and what its area shows; None until all
    three are found."""
    found = []
    for picture in pictures:
        where = find_picture(screen, [picture[0][:20]])
        if where is None:
            return None
        x, y = where
        found.append((where, [row[x: x + SIDE] for row in screen[y: y + SIDE]]))
    return found


def main():
    if missing_tools():
        print(", ".join(missing_tools()) + " missing: skipped")
        return 77
    with Session(VIEWER) as session:
        session.env["PIXMORA_PALETTE_DISPLAY"] = "1"
        paths = []
        for k, colours in enumerate(palettes(3)):
            paths.append(os.path.join(session.work, "palette%d.bmp" % (k + 1)))
            write_bmp8(paths[-1], colours)
        pictures = [read_bmp(path) for path in paths]
        proc = session.start(*paths)
        main_window = wait_for(lambda: windows("^Pixmora - palette3"))
        if not check(main_window is not None, "three 8-bpp documents open"):
            stop(proc)
            return 1
        # Tiled, no document window covers another's picture.
        keys(main_window[0], "alt+w", "t")

        def verdicts(found, active):
            """Each check of the screen with the picture of `active` in the foreground."""
            out = [(found[active][1] == pictures[active], "palette%d.bmp active: its picture is exact" % (active + 1))]
            colours = {pixel for _, area in found for row in area for pixel in row}
            out.append((len(colours) <= 256, "palette%d.bmp active: the three pictures show %d colours together, "
                        "at most 256" % (active + 1, len(colours))))
            # What the system palette holds: the static colours and the active palette's own.
            system = {pixel for row in pictures[active] for pixel in row}
            for k, (_, area) in enumerate(found):
                if k != active:
                    nearest = all(distance(shown, wanted) == min(distance(wanted, s) for s in system)
                                  for shown_row, wanted_row in zip(area, pictures[k])
                                  for shown, wanted in zip(shown_row, wanted_row))
                    out.append((area != pictures[k] and nearest,
                                "palette%d.bmp in the background shows the nearest colours of the system palette"
                                % (k + 1)))
            return out

        for active in (2, 0, 1, 2):
            # The repaints that the activation brings settle into the state checked.
            last = [None]

            def settled():
                last[0] = state(session.screenshot(), pictures)
                return last[0] is not None and all(ok for ok, _ in verdicts(last[0], active))
            wait_for(settled, seconds=15)
            found = last[0]
            if not check(found is not None, "the three pictures show on the screen"):
                break
            for ok, what in verdicts(found, active):
                check(ok, what)
            # A click into the next picture activates its window.
            (x, y), _ = found[{2: 0, 0: 1, 1: 2}[active]]
            subprocess.run(["xdotool", "mousemove", str(x + SIDE // 2), str(y + SIDE // 2), "click", "1"])
        stop(proc)
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
