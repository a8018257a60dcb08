#!/usr/bin/env python3
"""The real viewer under Xvfb with openbox, driven with xdotool through what a user does after
opening a picture: scrolling a picture larger than its window with the wheel (with Shift sideways)
and the keys, print preview from the File menu, the recent-file list across a restart after nine
files were opened, the keyboard with a floating toolbar, F10, the document window's system menu,
the Window menu's list and its More Windows, a message box over the main window as the screen shows
it, and a doubled scale.
Exits 77 (skipped) where the X tools are missing.

Usage: xvfb_workflow_test.py PIXMORA SOURCE_DIR
"""
import collections
import os
import shutil
import subprocess
import sys
import time

from xvfb_session import (Checks, Session, exit_status, find_picture, geometry, keys, missing_tools, read_bmp, stop, wait_for,
                          window_content, windows, write_bmp24)

VIEWER, SOURCE = sys.argv[1], os.path.abspath(sys.argv[2])
check = Checks()

# The scrolling picture: every pixel tells where it is, red and green the low bits of x and y,
# blue their high bits.
BIG_WIDTH, BIG_HEIGHT = 1500, 1200


def big_color(x, y):
    return x & 255, y & 255, (x >> 8) | ((y >> 8) << 4)


def shown_part(screen):
    """The part of the scrolling picture on the screen, as (left, top, width, height) in the
    picture, when every pixel of one screen rectangle shows it one to one; else None."""
    offsets = collections.Counter()
    for sy in range(0, len(screen), 4):
        for sx in range(0, len(screen[sy]), 4):
            r, g, b = screen[sy][sx]
            px, py = r | (b & 15) << 8, g | (b >> 4) << 8
            if px < BIG_WIDTH and py < BIG_HEIGHT:
                offsets[(sx - px, sy - py)] += 1
    if not offsets:
        return None
    (dx, dy), _ = offsets.most_common(1)[0]

    def shows(sx, sy):
        return 0 <= sy < len(screen) and 0 <= sx < len(screen[sy]) and screen[sy][sx] == big_color(sx - dx, sy - dy)

    # The rectangle around the best offset, grown from its first sample while its edges match.
    seed = next((sx, sy) for sy in range(0, len(screen), 4) for sx in range(0, len(screen[sy]), 4)
                if shows(sx, sy))
    left, top = seed
    while shows(left - 1, top):
        left -= 1
    while shows(left, top - 1):
        top -= 1
    right, bottom = left, top
    while shows(right + 1, top):
        right += 1
    while shows(left, bottom + 1):
        bottom += 1
    if not all(shows(sx, sy) for sy in range(top, bottom + 1) for sx in range(left, right + 1)):
        return None
    return left - dx, top - dy, right - left + 1, bottom - top + 1


def scrolling(session):
    big = os.path.join(session.work, "big.bmp")
    write_bmp24(big, BIG_WIDTH, BIG_HEIGHT, big_color)
    proc = session.start(big)
    main = wait_for(lambda: windows("^Pixmora - big"))
    if not check(main is not None, "the large picture opens"):
        stop(proc)
        return

    def settled(expected, *actions):
        """What shows once the actions were sent and the screen meets the expectation, or what
        showed last when it never did."""
        for action in actions:
            subprocess.run(["xdotool", *action])
        seen = [None]

        def meets():
            seen[0] = shown_part(session.screenshot())
            return seen[0] is not None and expected(seen[0])
        wait_for(meets, seconds=15)
        return seen[0]

    part = settled(lambda p: p[:2] == (0, 0) and 100 < p[2] < BIG_WIDTH and 100 < p[3] < BIG_HEIGHT)
    if not check(part is not None and part[:2] == (0, 0),
                 "a picture larger than its window shows its top-left corner one to one: %s" % (part,)):
        stop(proc)
        return
    size = part[2:]

    # The pointer over the view: the wheel scrolls down. Each time the whole window must show
    # the picture one to one, which stale or shifted pixels would break.
    x, y = geometry(main[0])[:2]
    found = find_picture(session.screenshot(), [[big_color(i, 0) for i in range(8)]])
    if found:
        x, y = found[0] + 20, found[1] + 20
    moved = settled(lambda p: p[1] > 0, ["mousemove", str(x), str(y)], ["click", "--repeat", "3", "--delay", "80", "5"])
    check(moved is not None and moved[0] == 0 and moved[1] > 0 and moved[2:] == size,
          "the wheel scrolls the picture down, the whole window still one to one: %s" % (moved,))
    top = moved[1] if moved else 0
    # With Shift the wheel scrolls sideways by lines, and back; with Ctrl (zoom elsewhere) not at all.
    shifted = settled(lambda p: p[0] > 0, ["keydown", "shift"], ["click", "--repeat", "2", "--delay", "80", "5"],
                      ["keyup", "shift"])
    check(shifted is not None and 0 < shifted[0] < size[0] and shifted[1] == top and shifted[2:] == size,
          "Shift and the wheel scroll the picture sideways by lines: %s" % (shifted,))
    unshifted = settled(lambda p: p[0] == 0, ["keydown", "shift"], ["click", "--repeat", "2", "--delay", "80", "4"],
                        ["keyup", "shift"])
    check(unshifted is not None and unshifted[:2] == (0, top), "and back: %s" % (unshifted,))
    subprocess.run(["xdotool", "keydown", "ctrl", "click", "--repeat", "3", "--delay", "80", "5", "keyup", "ctrl"])
    time.sleep(0.5)
    still = settled(lambda p: True)
    check(still is not None and still[:2] == (0, top) and still[2:] == size,
          "Ctrl and the wheel leave the picture where it is: %s" % (still,))
    paged = settled(lambda p: p[1] > top, ["key", "--delay", "80", "Next"])
    check(paged is not None and paged[0] == 0 and paged[1] > top and paged[2:] == size,
          "Page Down scrolls further: %s" % (paged,))
    sideways = settled(lambda p: p[0] > 0, ["key", "--delay", "80", "Right", "Right", "Right"])
    check(sideways is not None and sideways[0] > 0 and sideways[2:] == size,
          "the right arrow scrolls the picture sideways: %s" % (sideways,))
    corner = (BIG_WIDTH - size[0], BIG_HEIGHT - size[1])
    end = settled(lambda p: p[:2] == corner, ["key", "--delay", "15", *["Next"] * 12],
                  ["key", "--delay", "15", *["Right"] * 200])
    check(end is not None and end[:2] == corner and end[2:] == size,
          "scrolled to the end the bottom-right corner shows: %s" % (end,))
    back = settled(lambda p: p[:2] == (0, 0), ["key", "--delay", "15", *["Prior"] * 12],
                   ["key", "--delay", "15", *["Left"] * 200])
    check(back is not None and back[:2] == (0, 0) and back[2:] == size,
          "scrolled back the top-left corner shows again: %s" % (back,))
    stop(proc)


def preview_page(screen, window, picture):
    """The page in the preview window: (width, height, sampled pixels of the picture that match,
    samples, the colour below the picture); None while no framed page shows."""
    wx, wy, ww, wh = window
    # The page is framed in black on the grey desk: find its top edge, then its left edge.
    frame = None
    for sy in range(wy, min(wy + wh, len(screen))):
        row = screen[sy]
        runs = [sx for sx in range(wx, min(wx + ww, len(row))) if row[sx] == (0, 0, 0)]
        if len(runs) >= 100 and runs[-1] - runs[0] + 1 == len(runs):
            frame = (runs[0], sy, runs[-1])
            break
    if frame is None:
        return None
    left, top, right = frame[0] + 1, frame[1] + 1, frame[2] - 1
    bottom = top
    while bottom + 1 < len(screen) and screen[bottom + 1][frame[0]] == (0, 0, 0):
        bottom += 1
    width, height = right - left + 1, bottom - top
    # A wide picture fills the page's width from its top-left corner, each of its pixels a square
    # of the same colour; sampled at the squares' centres.
    scale = width / len(picture[0])
    samples = [(i, j) for j in range(0, len(picture), 3) for i in range(0, len(picture[0]), 3)]
    hits = sum(screen[top + int((j + 0.5) * scale)][left + int((i + 0.5) * scale)] == picture[j][i]
               for i, j in samples)
    below_y = min(top + int(len(picture) * scale) + 3, len(screen) - 1)
    return width, height, hits, len(samples), screen[below_y][left + width // 2]


def print_preview(session):
    rings = os.path.join(SOURCE, "samples", "rings-24bpp.bmp")
    picture = read_bmp(rings)
    proc = session.start(rings)
    main = wait_for(lambda: windows("^Pixmora - rings"))
    if not check(main is not None, "the picture opens for the preview"):
        stop(proc)
        return
    keys(main[0], "alt+f", "v")
    preview = wait_for(lambda: windows("^Print Preview$"))
    check(preview is not None, "File, Print Preview opens the preview")
    if preview:
        seen = [None]

        def full_page():
            seen[0] = preview_page(session.screenshot(), geometry(preview[0]), picture)
            if seen[0] is None:
                return False
            width, height, hits, samples, below = seen[0]
            return height > 300 and height > width and hits >= 0.95 * samples and below == (255, 255, 255)
        check(wait_for(full_page, seconds=15) is not None,
              "the preview shows a full page with the picture across its width: %s" % (seen[0],))
        keys(preview[0], "Escape")
        check(wait_for(lambda: not windows("^Print Preview$")) is not None and proc.poll() is None,
              "Escape closes the preview and the viewer goes on")
        check(wait_for(lambda: find_picture(session.screenshot(), picture)) is not None,
              "after the preview the view shows the picture again")
    stop(proc)


def recent_files(session):
    names = ["picture%d.bmp" % n for n in range(1, 10)]
    paths = [os.path.join(session.work, name) for name in names]
    for path in paths:
        shutil.copyfile(os.path.join(SOURCE, "samples", "bars-4bpp.bmp"), path)
    proc = session.start(*paths)
    main = wait_for(lambda: windows("^Pixmora - picture9"))
    check(main is not None, "nine files on the command line open, the last one active")
    if main:
        keys(main[0], "alt+F4")
    check(exit_status(proc) == 0, "closing the main window ends the viewer")
    profile = session.profile()
    listed = ["File%d=%s" % (i + 1, paths[8 - i]) in profile for i in range(8)]
    check(all(listed) and "File9=" not in profile and paths[0] not in profile,
          "the profile lists the eight most recent files, newest first")

    # After a restart the File menu offers them by number, 8 the oldest kept; the one opened from
    # the list heads it, the newest before it moves to 2.
    proc = session.start()
    main = wait_for(lambda: windows("^Pixmora$"))
    if main:
        keys(main[0], "alt+f", "8")
        check(wait_for(lambda: windows("^Pixmora - picture2")) is not None, "after a restart, File 8 opens the eighth")
        keys(main[0], "alt+f", "2")
        check(wait_for(lambda: windows("^Pixmora - picture9")) is not None, "then File 2 opens the newest")
        keys(main[0], "alt+f", "9")
        time.sleep(0.8)
        keys(main[0], "Escape")
        check(not windows("picture1"), "there is no ninth entry")
    else:
        check(False, "the viewer starts again")
    stop(proc)


def window_menu(session):
    """Eleven pictures: the Window menu lists nine by number, and More Windows all of them."""
    paths = [os.path.join(session.work, "w%02d.bmp" % n) for n in range(1, 12)]
    for path in paths:
        shutil.copyfile(os.path.join(SOURCE, "samples", "bars-4bpp.bmp"), path)
    proc = session.start(*paths)
    main = wait_for(lambda: windows("^Pixmora - w11"))
    if not check(main is not None, "eleven pictures open"):
        stop(proc)
        return
    keys(main[0], "alt+w", "9")
    check(wait_for(lambda: windows("^Pixmora - w09")) is not None, "Window 9 goes to the ninth window")

    def select(*actions):
        """Opens More Windows and does the actions in its dialog; False when it did not open."""
        keys(main[0], "alt+w", "m")
        dialog = wait_for(lambda: windows("^Select Window$"))
        if dialog is None:
            return False
        for action in actions:
            action(dialog[0])
        return wait_for(lambda: not windows("^Select Window$"), seconds=5) is not None

    check(select(lambda dialog: keys(dialog, "Up", "Return")) and
          wait_for(lambda: windows("^Pixmora - w08")) is not None,
          "More Windows lists the windows with the active one marked; Up and Enter choose the one above")

    def double_click_first(dialog):
        # The first row, below the dialog's margin.
        xdo("mousemove", "--window", dialog, "40", "20")
        xdo("click", "--repeat", "2", "--delay", "80", "1")

    check(select(double_click_first) and wait_for(lambda: windows("^Pixmora - w01")) is not None,
          "a double click on the first window in More Windows goes to it")
    check(select(lambda dialog: keys(dialog, "Down", "Escape")) and windows("^Pixmora - w01"),
          "Esc in More Windows goes nowhere")
    stop(proc)


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def floating_toolbar_and_f10(session):
    proc = session.start()
    main = wait_for(lambda: windows("^Pixmora$"))
    if not check(main is not None, "the viewer starts for the keyboard"):
        stop(proc)
        return
    x, y = geometry(main[0])[:2]
    # The toolbar's handle is at its left end, below the menu bar: dragged away, the bar floats.
    xdo("mousemove", str(x + 5), str(y + 12))
    xdo("mousedown", "1")
    for step in range(1, 11):
        xdo("mousemove", str(x + 5 + 30 * step), str(y + 12 + 30 * step))
        time.sleep(0.05)
    xdo("mouseup", "1")
    time.sleep(0.5)
    xdo("click", "1")
    check(wait_for(lambda: xdo("getactivewindow") == main[0]) is not None,
          "after a click on the floating toolbar the main window is active again")
    xdo("key", "ctrl+o")
    opened = wait_for(lambda: windows("^Open$"))
    check(opened is not None, "Ctrl+O opens the Open dialog after the floating toolbar was clicked")
    if opened:
        keys(opened[0], "Escape")
        wait_for(lambda: not windows("^Open$"))
    # F10 opens the menu bar: its File popup, where O is Open.
    keys(main[0], "F10")
    time.sleep(0.5)
    xdo("key", "o")
    opened = wait_for(lambda: windows("^Open$"))
    check(opened is not None, "F10 opens the menu bar (F10, O: the Open dialog)")
    if opened:
        keys(opened[0], "Escape")
    stop(proc)


def system_menu(session):
    first = os.path.join(SOURCE, "samples", "rings-24bpp.bmp")
    second = os.path.join(SOURCE, "samples", "bars-4bpp.bmp")
    proc = session.start(first, second)
    main = wait_for(lambda: windows("^Pixmora - bars"))
    if not check(main is not None, "two pictures open for the system menu"):
        stop(proc)
        return
    time.sleep(0.5)
    x, y, w, h = geometry(main[0])
    screen = session.screenshot()
    # The first window sits at the client area's corner, the second a caption lower: the first
    # one's title bar shows above the second. The area's background is found at its right edge.
    desk = screen[y + h // 2][x + w - 5]
    top = next((row for row in range(y, y + h) if screen[row][x + w - 5] == desk), y)
    xdo("mousemove", str(x + w // 3), str(top + 8))
    xdo("click", "3")
    check(wait_for(lambda: windows("^Pixmora - rings")) is not None,
          "a right click on the first window's title bar makes it the active one")
    time.sleep(0.5)
    # Next (T) in the first window's system menu goes to the second.
    xdo("key", "t")
    check(wait_for(lambda: windows("^Pixmora - bars")) is not None,
          "the system menu of the first window has Next, which goes to the second")
    # Ctrl+F6 goes on to the next window, Ctrl+F4 closes it.
    keys(main[0], "ctrl+F6")
    check(wait_for(lambda: windows("^Pixmora - rings")) is not None, "Ctrl+F6 goes to the next document window")
    keys(main[0], "ctrl+F4")
    check(wait_for(lambda: windows("^Pixmora - bars")) is not None, "Ctrl+F4 closes the active document window")
    # Maximised from its system menu (X), the window's name stands in brackets after the title.
    time.sleep(0.5)
    screen = session.screenshot()
    column = x + w // 3
    edge = next((row for row in range(top, y + h) if screen[row][column] != desk), None)
    if check(edge is not None, "the remaining document window shows"):
        xdo("mousemove", str(column), str(edge + 8))
        xdo("click", "3")
        time.sleep(0.5)
        xdo("key", "x")
        check(wait_for(lambda: windows(r"^Pixmora - \[bars-4bpp\.bmp\]$")) is not None,
              "a maximised document window's name stands in brackets after the title")
    stop(proc)


def message_box_over_the_window(session):
    """A message box raised while the viewer runs, over its main window, shows on the screen what
    its window holds: the screen is read as the X server holds it, not window by window."""
    text = os.path.join(session.work, "notes.bmp")
    with open(text, "w") as out:
        out.write("plain text, not a bitmap\n" * 20)
    proc = session.start(os.path.join(SOURCE, "samples", "rings-24bpp.bmp"))
    main = wait_for(lambda: windows("^Pixmora - rings"))
    if not check(main is not None, "the viewer starts for a message box over its window"):
        stop(proc)
        return
    keys(main[0], "ctrl+o")
    opened = wait_for(lambda: windows("^Open$"))
    box = None
    if check(opened is not None, "Ctrl+O opens the Open dialog for a file that is no bitmap"):
        time.sleep(0.5)
        xdo("type", "--delay", "10", text)
        xdo("key", "Return")
        box = wait_for(lambda: windows("^Pixmora$"))
    if check(box is not None, "opening a file that is no bitmap shows a message box"):
        time.sleep(1)
        (x, y), own = window_content(box[0])
        w, h = len(own[0]), len(own)
        screen = session.screenshot()
        same = sum(screen[y + j][x + i] == own[j][i] for j in range(h) for i in range(w))
        black = sum(screen[y + j][x + i] == (0, 0, 0) for j in range(h) for i in range(w))
        check(same == w * h, f"the screen shows the message box as its window holds it ({same} of {w * h} "
                             f"pixels, {black} black)")
        keys(box[0], "Return")
    stop(proc)


def doubled_scale():
    """Started on a 1024 x 768 screen at scale 2, the main window fits the screen."""
    with Session(VIEWER) as session:
        proc = subprocess.Popen([VIEWER], env=dict(session.env, QT_SCALE_FACTOR="2"), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        main = wait_for(lambda: windows("^Pixmora$"))
        if check(main is not None, "the viewer starts at scale 2"):
            time.sleep(0.5)
            x, y, w, h = geometry(main[0])
            check(w <= 1024 and h <= 768 and x + w <= 1024 and y + h <= 768,
                  "at scale 2 the main window fits the 1024 x 768 screen: %s" % ((x, y, w, h),))
            keys(main[0], "ctrl+o")
            opened = wait_for(lambda: windows("^Open$"))
            if check(opened is not None, "at scale 2 Ctrl+O opens the Open dialog"):
                x, y, w, h = geometry(opened[0])
                check(w <= 1024 and h <= 768, "at scale 2 the Open dialog fits the screen: %s" % ((x, y, w, h),))
                keys(opened[0], "Escape")
        stop(proc)


def main():
    if missing_tools():
        print(", ".join(missing_tools()) + " missing: skipped")
        return 77
    with Session(VIEWER) as session:
        scrolling(session)
        print_preview(session)
        recent_files(session)
        floating_toolbar_and_f10(session)
        system_menu(session)
        message_box_over_the_window(session)
        window_menu(session)
    doubled_scale()
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
