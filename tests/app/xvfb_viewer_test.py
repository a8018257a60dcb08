#!/usr/bin/env python3
"""The real viewer under Xvfb with openbox, driven as a user would with xdotool: without a file the
main window comes up empty; a bitmap on the command line shows at one pixel per pixel and heads the
recent-file list, for every depth; Window > Cascade puts the active window on top; a text file
gives its message and the program ends without a main window; Copy and Paste meet xclip, and a
fresh start's first paste takes the PNG xclip has just offered; and /pt prints into a PDF whose
picture fills the page's width. With SCREENSHOT it also saves the main window showing a sample as
a PNG there, the picture that the AppStream metainfo offers. Exits 77 (skipped) where the X tools are missing.

Usage: xvfb_viewer_test.py PIXMORA SOURCE_DIR [SCREENSHOT]
"""
import os
import shutil
import subprocess
import sys

from xvfb_session import Checks, Session, exit_status, find_picture, keys, missing_tools, read_bmp, stop, wait_for, windows
import xwd_to_png

VIEWER, SOURCE = sys.argv[1], os.path.abspath(sys.argv[2])
SCREENSHOT = sys.argv[3] if len(sys.argv) > 3 else None
SAMPLES = ["checker-1bpp.bmp", "bars-4bpp.bmp", "ramp-8bpp.bmp", "gradient-16bpp.bmp", "rings-24bpp.bmp",
           "plasma-32bpp.bmp"]
check = Checks()


def save_window(window, path):
    """The window with its frame as a PNG."""
    dump = subprocess.run(["xwd", "-silent", "-frame", "-id", window], capture_output=True, check=True).stdout
    width, height, rows = xwd_to_png.read_xwd(dump)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    xwd_to_png.write_png(path, width, height, rows)
    check(os.path.getsize(path) > 0, "the screenshot for the metainfo is saved as " + path)


def main():
    if missing_tools():
        print(", ".join(missing_tools()) + " missing: skipped")
        return 77
    with Session(VIEWER) as session:
        # No file: the main window with its title alone, no document window, nothing asked.
        proc = session.start()
        shown = wait_for(lambda: windows("^Pixmora$"))
        check(shown is not None and proc.poll() is None and not windows(" - "), "without a file the main window comes up empty")
        # CUPS and the libraries it brings load when a print asks, not at every start.
        mapped = open("/proc/%d/maps" % proc.pid).read() if shown else ""
        check(shown is not None and "libcups" not in mapped, "a start that prints nothing loads no CUPS library")
        stop(proc)

        # Each depth: the picture on screen is the file's, one pixel per pixel, and heads the list.
        for name in SAMPLES:
            path = os.path.join(SOURCE, "samples", name)
            proc = session.start(path)
            shown = wait_for(lambda: windows("^Pixmora - " + name))
            picture = read_bmp(path)
            where = wait_for(lambda: find_picture(session.screenshot(), picture)) if shown else None
            check(where is not None, name + " shows one to one")
            if SCREENSHOT and where and name.startswith("rings"):
                save_window(shown[0], SCREENSHOT)
            stop(proc)
            check("File1=" + path in session.profile(), name + " heads the recent-file list")

        # Window > Cascade after Tile: the active window on top, a caption lower and to the right of
        # the other; each picture's top-left corner is found where it stands.
        rings = os.path.join(SOURCE, "samples", "rings-24bpp.bmp")
        plasma = os.path.join(SOURCE, "samples", "plasma-32bpp.bmp")
        proc = session.start(rings, plasma)
        main_window = wait_for(lambda: windows("^Pixmora - plasma"))
        if main_window:
            keys(main_window[0], "alt+w", "t")
            keys(main_window[0], "alt+w", "c")
            corners = [[row[:30] for row in read_bmp(path)[:3]] for path in (rings, plasma)]

            def cascaded():
                screen = session.screenshot()
                back, front = (find_picture(screen, corner) for corner in corners)
                return back and front and front[0] - back[0] == front[1] - back[1] > 10
            check(wait_for(cascaded) is not None, "Cascade puts the active window on top, a caption lower and right")
        else:
            check(False, "the viewer shows its window for Cascade")
        stop(proc)

        # A text file: the message, then the program ends without its main window.
        text_file = os.path.join(session.work, "notes.bmp")
        open(text_file, "w").write("These are notes, not a bitmap.\n")
        proc = session.start(text_file)
        box = wait_for(lambda: windows("^Pixmora$"))
        check(box is not None and not windows("^Pixmora - "), "a text file shows a message box and no main window")
        if box:
            keys(box[0], "Return")
        check(exit_status(proc) == 1, "the program ends after the message, with a failure's status")

        # A pipe held open by a writer that sends nothing: the message at once, not a wait for the writer.
        pipe = os.path.join(session.work, "pipe.bmp")
        os.mkfifo(pipe)
        writer = os.open(pipe, os.O_RDWR)
        proc = session.start(pipe)
        box = wait_for(lambda: windows("^Pixmora$"))
        check(box is not None, "a pipe whose writer is silent shows a message box at once")
        if box:
            keys(box[0], "Return")
        check(exit_status(proc) == 1, "the program ends after the pipe's message, with a failure's status")
        os.close(writer)

        # Printing to a printer the system does not know: its message, and a failure's exit status.
        proc = session.start("/pt", os.path.join(SOURCE, "samples", "rings-24bpp.bmp"), "NoSuchPrinter", "d", "p")
        box = wait_for(lambda: windows("^Pixmora$"))
        check(box is not None, "an unknown printer shows a message box")
        if box:
            keys(box[0], "Return")
        check(exit_status(proc) == 1, "a failed command-line print ends with status 1")

        # Copy to xclip, then paste a picture from xclip.
        if shutil.which("xclip") is not None:
            rings = os.path.join(SOURCE, "samples", "rings-24bpp.bmp")
            plasma = os.path.join(SOURCE, "samples", "plasma-32bpp.bmp")
            proc = session.start(rings)
            main_window = wait_for(lambda: windows("^Pixmora - rings"))
            if main_window:
                keys(main_window[0], "ctrl+c")
                copied = wait_for(lambda: subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/bmp", "-o"],
                                                         capture_output=True, timeout=10).stdout) or b""
                copied_path = os.path.join(session.work, "copied.bmp")
                open(copied_path, "wb").write(copied)
                check(copied[:2] == b"BM" and read_bmp(copied_path) == read_bmp(rings), "Copy puts the picture on xclip")
                feeder = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/bmp", "-i", plasma],
                                          stderr=subprocess.DEVNULL)
                feeder.wait(10)
                offered = open(plasma, "rb").read()
                wait_for(lambda: subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/bmp", "-o"],
                                                capture_output=True, timeout=10).stdout == offered)
                keys(main_window[0], "ctrl+v")
                pasted = read_bmp(plasma)
                check(wait_for(lambda: find_picture(session.screenshot(), pasted)) is not None,
                      "Paste shows the picture from xclip")
            else:
                check(False, "the viewer shows its window for the clipboard")
            stop(proc)

            # The first paste of a fresh start, of a PNG that another program has just offered.
            picture = [[((x * 5) % 256, (y * 9) % 256, 200 if (x + y) % 2 else 60) for x in range(48)]
                       for y in range(24)]
            png = os.path.join(session.work, "offered.png")
            xwd_to_png.write_png(png, 48, 24, [bytes(c for pixel in row for c in pixel) for row in picture])
            proc = session.start(rings)
            main_window = wait_for(lambda: windows("^Pixmora - rings"))
            if main_window:
                feeder = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", png],
                                          stderr=subprocess.DEVNULL)
                feeder.wait(10)
                keys(main_window[0], "ctrl+v")
                shown = wait_for(lambda: windows("^Pixmora$") or find_picture(session.screenshot(), picture))
                check(shown is not None and not windows("^Pixmora$"),
                      "the first paste after a start shows the PNG just offered, without a message")
            else:
                check(False, "the viewer shows its window for the first paste")
            stop(proc)
        else:
            print("xclip is missing: clipboard scenario skipped")

        # Printing from the command line into a PDF: a wide picture fills the page's width.
        if shutil.which("pdftoppm") is not None:
            pdf = os.path.join(session.work, "rings.pdf")
            rings = os.path.join(SOURCE, "samples", "rings-24bpp.bmp")
            result = session.run("/pt", rings, "PDF", "PDF", pdf)
            check(result.returncode == 0 and os.path.exists(pdf), "/pt writes the PDF")
            if os.path.exists(pdf):
                page = os.path.join(session.work, "page")
                subprocess.run(["pdftoppm", "-r", "36", "-singlefile", pdf, page], check=True)
                data = open(page + ".ppm", "rb").read()
                parts = data.split(b"\n", 3)
                width, height = map(int, parts[1].split())
                pixels = parts[3]
                rows = [y for y in range(height)
                        if any(pixels[3 * (y * width + x): 3 * (y * width + x) + 3] != b"\xff\xff\xff"
                               for x in range(0, width, 4))]
                cols = [x for x in range(width) if pixels[3 * (rows[0] * width + x): 3 * (rows[0] * width + x) + 3] != b"\xff\xff\xff"] if rows else []
                # The picture is 101 x 67: it spans the page's width from the top-left corner.
                ok = bool(rows) and rows[0] == 0 and cols and cols[0] == 0 and cols[-1] >= width - 2
                expected = round(width * 67 / 101)
                ok = ok and abs((rows[-1] + 1) - expected) <= 2
                check(ok, "the printed picture fills the page's width in its proportions")
        else:
            print("pdftoppm is missing: printing scenario skipped")
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
