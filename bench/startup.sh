#!/bin/bash
# From process start to the first screen that shows the picture one to one: Pixmora beside feh and
# nsxiv (sxiv where nsxiv is not packaged), and an empty Qt window as Qt's own share, under one
# Xvfb (1920x1080x24) with openbox. Each viewer starts as a new user (fresh home and configuration
# folders) on four pictures: 8192 x 8192 at 24 and 8 bpp, 4096 x 4096 at 1 bpp, 1920 x 1080 at
# 24 bpp. After one warm-up round, RUNS rounds run every viewer on every picture in turn, each start
# after a pause (as a user opens a picture after doing something else, not in a warm loop: the
# kernel's state of memory then is what a start meets). The tables give medians: the first frame and
# Pixmora's time over the fastest peer's, then each viewer's resident memory once settled, its
# private part (RssAnon) and its mapped files' (RssFile), and Pixmora's private memory over the
# picture's own size. A benchmark, not a test: CI does not run it.
#
#   bench/startup.sh [RUNS]        (rounds, default 5)
#
# Environment: PIXMORA_BUILD (a build folder holding app/pixmora and bench/pixmora_first_frame;
# default: a Release build in build-startup/), STARTUP_CPUS (the cores the viewers are pinned to,
# default 4-7), STARTUP_SERVER_CPUS (Xvfb and openbox, default 8-9), STARTUP_WATCHER_CPUS (the
# watcher, default 10-11: it searches every grab, and on the server's cores it would hold back
# the server's answers to the viewer), PIXMORA_ARGS (words put before the file on Pixmora's
# command line), STARTUP_PAUSE (seconds of idleness before each start, default 4).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-5}
cpus=${STARTUP_CPUS:-4-7}
server_cpus=${STARTUP_SERVER_CPUS:-8-9}
watcher_cpus=${STARTUP_WATCHER_CPUS:-10-11}

# The display, the peers and the tools come from Debian's packages.
missing=()
for tool in Xvfb:xvfb openbox:openbox feh:feh python3:python3 pkg-config:pkg-config; do
    command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
pkg-config --exists xcb || missing+=(libxcb1-dev)
if ! command -v nsxiv >/dev/null && ! command -v sxiv >/dev/null; then
    if apt-cache show nsxiv >/dev/null 2>&1; then missing+=(nsxiv); else missing+=(sxiv); fi
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
nsxiv=$(command -v nsxiv || command -v sxiv)

build=${PIXMORA_BUILD:-}
if [ -z "$build" ]; then
    build=$root/build-startup
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXMORA_TESTS=OFF >/dev/null
    cmake --build "$build" --target pixmora pixmora_first_frame pixmora_qt_window >/dev/null
fi

work=$(mktemp -d /tmp/pixmora-startup-XXXXXX)
helpers=()
cleanup() {
    for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

"$build/bench/pixmora_first_frame" pictures "$work"

# Xvfb names the display it found free.
taskset -c "$server_cpus" Xvfb -displayfd 9 -noreset -nolisten tcp -screen 0 1920x1080x24 \
    9>"$work/display" >/dev/null 2>&1 &
helpers+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$work/display")
taskset -c "$server_cpus" openbox >/dev/null 2>&1 &
helpers+=($!)
sleep 1

STARTUP_CPUS=$cpus STARTUP_WATCHER_CPUS=$watcher_cpus python3 - "$build" "$work" "$runs" "$nsxiv" <<'PYTHON'
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import time

build, work, runs, nsxiv = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
cpus, watcher_cpus = os.environ["STARTUP_CPUS"], os.environ["STARTUP_WATCHER_CPUS"]
pause = float(os.environ.get("STARTUP_PAUSE", "4"))
watcher = os.path.join(build, "bench", "pixmora_first_frame")
pixmora = [os.path.join(build, "app", "pixmora")] + shlex.split(os.environ.get("PIXMORA_ARGS", ""))

pictures = [("8192x8192 24 bpp (192 MiB)", "huge24.bmp", 24),
            ("8192x8192 8 bpp (64 MiB)", "huge8.bmp", 8),
            ("4096x4096 1 bpp (2 MiB)", "mono1.bmp", 1),
            ("1920x1080 24 bpp (6 MiB)", "screen24.bmp", 24)]
viewers = [("pixmora", lambda f: pixmora + [f]),
           ("feh", lambda f: ["feh", f]),
           (os.path.basename(nsxiv) + " -z 100", lambda f: [nsxiv, "-z", "100", f])]
qt_window = ("empty Qt window", [os.path.join(build, "bench", "pixmora_qt_window")])


def run(command, bits):
    """(ms, settled KiB, peak KiB, RssAnon KiB, RssFile KiB) of one start as a new user after a
    pause, or None when it failed."""
    home = os.path.join(work, "home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=home, QT_QPA_PLATFORM="xcb")
    time.sleep(pause)
    out = subprocess.run(["taskset", "-c", watcher_cpus, watcher, "watch", str(bits), "--",
                          "taskset", "-c", cpus] + command, env=env, capture_output=True, text=True)
    if out.returncode != 0:
        print("failed:", " ".join(command), out.stderr.strip(), file=sys.stderr)
        return None
    ms, rss, peak, anon, file = out.stdout.split()
    return float(ms), int(rss), int(peak), int(anon), int(file)


results = {}
for round_ in range(runs + 1):  # round 0 warms the caches and is not counted
    for title, name, bits in pictures:
        path = os.path.join(work, name)
        for viewer, command in viewers:
            got = run(command(path), bits)
            if round_ > 0 and got:
                results.setdefault((title, viewer), []).append(got)
    got = run(qt_window[1], 24)
    if round_ > 0 and got:
        results.setdefault(("", qt_window[0]), []).append(got)


def median(key, i):
    values = [r[i] for r in results.get(key, [])]
    return statistics.median(values) if values else None


def ms(value):
    return "-" if value is None else "%.0f" % value


def mib(value):
    return "-" if value is None else "%.0f" % (value / 1024)


names = [v for v, _ in viewers]
print("\nFirst frame after a %g s pause, median of %d runs (ms); viewers on cores %s" % (pause, runs, cpus))
print("| picture | " + " | ".join(names) + " | pixmora / fastest peer |")
print("|---" * (len(names) + 2) + "|")
for title, _, _ in pictures:
    times = [median((title, v), 0) for v in names]
    peers = [t for t in times[1:] if t is not None]
    ratio = "%.2f" % (times[0] / min(peers)) if times[0] is not None and peers else "-"
    print("| %s | %s | %s |" % (title, " | ".join(ms(t) for t in times), ratio))
print("\n%s: first frame %s ms" % (qt_window[0], ms(median(("", qt_window[0]), 0))))

print("\nMemory once settled, medians (MiB): resident / RssAnon / RssFile")
print("| picture | " + " | ".join(names) + " | pixmora RssAnon over the picture's size |")
print("|---" * (len(names) + 2) + "|")
for title, name, _ in pictures:
    cells = ["%s / %s / %s" % tuple(mib(median((title, v), i)) for i in (1, 3, 4)) for v in names]
    anon = median((title, "pixmora"), 3)
    over = "-" if anon is None else "%.1f" % ((anon - os.path.getsize(os.path.join(work, name)) / 1024) / 1024)
    print("| %s | %s | %s |" % (title, " | ".join(cells), over))
print("\n%s: %s / %s / %s MiB" % ((qt_window[0],) + tuple(mib(median(("", qt_window[0]), i)) for i in (1, 3, 4))))
print("\nPixmora's peak memory (MiB): " + ", ".join(
    "%s %s" % (title.split(" (")[0], mib(median((title, "pixmora"), 2))) for title, _, _ in pictures))
PYTHON
