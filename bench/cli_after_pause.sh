#!/bin/bash
# pixmora-cli as a user runs it: once, after a few seconds of doing something else, not in a warm
# loop. For each task, rounds of: a pause, pixmora-cli, a pause, `cp` of pixmora-cli's own output to
# a fresh name. Prints the medians, their ratio (the goal beside it) and the peak private memory
# (RssAnon) and mapped file memory (RssFile + RssShmem) of pixmora-cli, sampled every 2 ms. The
# files are 8192 x 8192 on tmpfs, so the disk plays no part. A benchmark, not a test: CI does not
# run it.
#
#   bench/cli_after_pause.sh [ROUNDS]        (default 5)
#
# Environment: PIXMORA_CLI (default: a Release build in build-pause/), PAUSE_DIR (default: a new
# folder under /dev/shm, removed afterwards), PAUSE_SIDE (default 8192), PAUSE_SECONDS (default 4),
# PAUSE_TASKS (a regular expression: only the tasks whose names it finds).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
rounds=${1:-5}
python=/usr/bin/python3

if ! "$python" -c 'import numpy' 2>/dev/null; then
    echo "Installing python3-numpy"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq python3-numpy >/dev/null
fi

cli=${PIXMORA_CLI:-}
if [ -z "$cli" ]; then
    cmake -S "$root" -B "$root/build-pause" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXMORA_TESTS=OFF \
        -DPIXMORA_BENCH=OFF >/dev/null
    cmake --build "$root/build-pause" --target pixmora-cli >/dev/null
    cli=$root/build-pause/cli/pixmora-cli
fi

work=${PAUSE_DIR:-}
if [ -z "$work" ]; then
    work=$(mktemp -d /dev/shm/pixmora-pause-XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi

PYTHONPATH="$root/bench" "$python" - "$cli" "$work" "$rounds" <<'PYTHON'
import os
import re
import statistics
import struct
import subprocess
import sys
import threading
import time

import numpy as np

from gradient_picture import gradient_picture

cli, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
SIDE = int(os.environ.get("PAUSE_SIDE", "8192"))
PAUSE = float(os.environ.get("PAUSE_SECONDS", "4"))
ONLY = re.compile(os.environ.get("PAUSE_TASKS", ""))


def write_file(name, header_size, bits, compression, pixels, table=b""):
    info = struct.pack("<IiiHHIIiiII", header_size, SIDE, SIDE, 1, bits, compression, len(pixels), 2835, 2835,
                       len(table) // 4, 0)
    info += bytes(header_size - len(info))
    offset = 14 + len(info) + len(table)
    with open(f"{work}/{name}", "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + info + table)
        f.write(pixels)


def rle_rows(bits, rng, count=64):
    """count distinct encoded rows of a picture of flat patches and detail: runs of 1 to 40 pixels
    of one index, each short run but the first of a stretch of detail sent as part of an absolute
    run, as encoders write them."""
    rows = []
    per_byte = 8 // bits
    for _ in range(count):
        lengths = rng.geometric(1 / 6, size=SIDE).clip(1, 40)
        values = rng.integers(0, 1 << bits, size=SIDE)
        out = bytearray()
        pending = []

        def flush():
            for at in range(0, len(pending), 252):
                chunk = pending[at:at + 252]
                if len(chunk) < 3:
                    for v in chunk:
                        out.extend((1, v * 17 if bits == 4 else v))
                    continue
                if bits == 8:
                    data = bytes(chunk)
                else:
                    padded = chunk + [0] * (len(chunk) % 2)
                    data = bytes((padded[i] << 4) | padded[i + 1] for i in range(0, len(padded), 2))
                out.extend((0, len(chunk)))
                out.extend(data + (b"\0" if len(data) % 2 else b""))
            pending.clear()

        x = 0
        for n, v in zip(lengths.tolist(), values.tolist()):
            n = min(n, SIDE - x)
            if n <= 0:
                break
            if n >= 3:
                flush()
                out.extend((n, v * 17 if bits == 4 else v))
            else:
                pending.extend([v] * n)
            x += n
        flush()
        out.extend((0, 0))
        rows.append(bytes(out))
    return rows


def make_inputs():
    rng = np.random.default_rng(2027)
    x, y, noise, b, g, r = gradient_picture(SIDE, rng)
    bgr = np.stack([b, g, r], axis=2)
    write_file("in24.bmp", 40, 24, 0, bgr.tobytes())
    write_file("in32.bmp", 40, 32, 0, np.concatenate([bgr, np.zeros_like(b)[..., None]], axis=2).tobytes())
    word = (b.astype(np.uint16) >> 3) | (g.astype(np.uint16) >> 3) << 5 | (r.astype(np.uint16) >> 3) << 10
    write_file("in16.bmp", 40, 16, 0, word.astype("<u2").tobytes())
    bits = ((x // 16 + y // 16) % 2 ^ (noise > 9)).astype(np.uint8)
    write_file("in1.bmp", 40, 1, 0, np.packbits(bits, axis=1).tobytes(), bytes([0, 0, 0, 0, 255, 255, 255, 0]))
    nibbles = ((x * 16 // SIDE) ^ (noise > 10)).astype(np.uint8) & 15
    palette16 = bytes(v for i in range(16) for v in (i * 17, 255 - i * 17, (i * 67) & 255, 0))
    write_file("in4.bmp", 40, 4, 0, ((nibbles[:, 0::2] << 4) | nibbles[:, 1::2]).tobytes(), palette16)
    write_file("v5.bmp", 124, 24, 0, bgr.tobytes())
    palette256 = bytes(v for i in range(256) for v in (i, 255 - i, (i * 7) & 255, 0))
    for bits, name, compression, palette in ((8, "rle8.bmp", 1, palette256), (4, "rle4.bmp", 2, palette16)):
        rows = rle_rows(bits, rng)
        stream = b"".join(rows[i % len(rows)] for i in range(SIDE)) + b"\0\1"
        write_file(name, 40, bits, compression, stream, palette)


# (name, input, arguments, goal as a multiple of cp)
TASKS = [
    ("resave 24 bpp", "in24.bmp", ["resave"], 1.2),
    ("convert 32 -> 24", "in32.bmp", ["convert", "--to", "24"], 1.5),
    ("convert 24 -> 16", "in24.bmp", ["convert", "--to", "16"], 1.5),
    ("convert 24 -> 32", "in24.bmp", ["convert", "--to", "32"], 1.5),
    ("convert 16 -> 24", "in16.bmp", ["convert", "--to", "24"], 1.5),
    ("convert 32 -> 16", "in32.bmp", ["convert", "--to", "16"], 1.5),
    ("convert 1 -> 8", "in1.bmp", ["convert", "--to", "8"], 1.5),
    ("convert 4 -> 8", "in4.bmp", ["convert", "--to", "8"], 1.5),
    ("normalize 124-byte 24", "v5.bmp", ["normalize"], 1.3),
    ("normalize RLE8", "rle8.bmp", ["normalize"], 2.0),
    ("normalize RLE4", "rle4.bmp", ["normalize"], 2.0),
]


def memory(pid):
    """RssAnon and RssFile + RssShmem of the process, in KiB, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            fields = dict(line.split(":", 1) for line in f if line.startswith("Rss"))
    except (OSError, ValueError):
        return None
    kib = {k: int(v.split()[0]) for k, v in fields.items()}
    if "RssAnon" not in kib:
        return None
    return kib["RssAnon"], kib.get("RssFile", 0) + kib.get("RssShmem", 0)


def run_sampled(argv):
    """Seconds, peak RssAnon and peak mapped file memory (KiB) of one run."""
    peak = [0, 0]
    start = time.perf_counter()
    process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    done = threading.Event()

    def sample():
        while not done.is_set():
            m = memory(process.pid)
            if m:
                peak[0], peak[1] = max(peak[0], m[0]), max(peak[1], m[1])
            time.sleep(0.002)

    sampler = threading.Thread(target=sample)
    sampler.start()
    err = process.communicate()[1]
    seconds = time.perf_counter() - start
    done.set()
    sampler.join()
    if process.returncode != 0:
        sys.exit(f"{' '.join(argv)} failed: {err.decode(errors='replace').strip()}")
    return seconds, peak[0], peak[1]


def timed(argv):
    start = time.perf_counter()
    subprocess.run(argv, check=True)
    return time.perf_counter() - start


print(f"Generating the {SIDE} x {SIDE} inputs in {work}", flush=True)
make_inputs()
print(f"{rounds} rounds per task: a {PAUSE:g} s pause, pixmora-cli, a {PAUSE:g} s pause, cp of its output.\n")
print(f"{'task':24} {'pixmora-cli':>11} {'cp':>8} {'ratio':>6} {'goal':>5}  {'RssAnon':>8} {'RssFile':>8}")
for name, source, arguments, goal in TASKS:
    if not ONLY.search(name):
        continue
    out, copy = f"{work}/out.bmp", f"{work}/copy.bmp"
    runs, copies, anon, mapped = [], [], [], []
    for _ in range(rounds):
        time.sleep(PAUSE)
        seconds, a, m = run_sampled([cli] + arguments + [f"{work}/{source}", out])
        runs.append(seconds)
        anon.append(a)
        mapped.append(m)
        time.sleep(PAUSE)
        copies.append(timed(["cp", out, copy]))
        os.remove(copy)
    os.remove(out)
    mine, theirs = statistics.median(runs), statistics.median(copies)
    ratio = mine / theirs
    print(f"{name:24} {mine:9.3f} s {theirs:6.3f} s {ratio:5.2f}x {goal:4.1f}x  {max(anon) / 1024:5.1f} MiB"
          f" {max(mapped) / 1024:5.1f} MiB" + ("" if ratio <= goal else "  (over the goal)"), flush=True)
PYTHON
