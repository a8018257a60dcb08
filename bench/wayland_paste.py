#!/usr/bin/env python3
"""How long the viewer's window takes to answer while another program waits for the PNG of a large
copied picture, on Wayland: the procedure of tests/app/wayland_viewer_test.py (weston's X11 backend
nested in Xvfb, random pixels, wl-paste --type image/png, Page Down once wl-paste has taken the
keyboard) at a chosen size, run RUNS times. Prints, for each run, the seconds from Page Down to the
scrolled picture (the screen is read over and over) and from Page Down to the end of wl-paste.
A benchmark, not a test: CI does not run it.

Usage: bench/wayland_paste.py PIXMORA [WIDTH HEIGHT [RUNS]]   (default 8000 x 7500, 3 runs)
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
viewer = sys.argv[1]
width, height = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (8000, 7500)
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
sys.path.insert(0, os.path.join(ROOT, "tests", "app"))
sys.argv = [sys.argv[0], viewer, ROOT]  # what the test's module reads
import wayland_viewer_test as wayland  # noqa: E402
from xvfb_session import Session  # noqa: E402

for run in range(runs):
    with Session(viewer, size="1024x768x24", window_manager=False) as session:
        weston = wayland.Weston("--backend=x11-backend.so", "--width=1024", "--height=768")
        try:
            times = wayland.large_copy_checks(weston, session, width, height) if weston.ready() else None
        finally:
            weston.close()
    if times is None or None in times:
        print("run %d: not measured %s" % (run + 1, times))
        continue
    pressed, scrolled, ended = times
    print("run %d: %d x %d, answered %.2f s after Page Down, wl-paste ended %.2f s after it"
          % (run + 1, width, height, scrolled - pressed, ended - pressed))
