#!/bin/bash
# pixmora-cli beside ImageMagick, GraphicsMagick, libvips, Pillow, Qt (QImage's BMP reader and
# writer, bench/qt_bmp.cpp) and netpbm (bmptopnm | ppmtobmp): the same conversions as whole
# processes on generated 8192 x 8192 files, in one run; then `pixmora-cli normalize` beside
# ImageMagick (`convert IN -compress None BMP3:OUT`), GraphicsMagick, Pillow (open and save), Qt and
# netpbm on an RLE8 file, a 124-byte-header 24-bpp file and a 5-6-5 16-bpp file, each peer's output
# checked for the same colours. Each peer's output is first checked against
# pixmora-cli's (depth, uncompressed layout, every pixel); a peer that cannot write the asked depth
# is shown as such and not timed, one whose file differs is timed but marked and never counted as
# the fastest correct peer. Prints medians, peak memory and each peer's time as a multiple of
# pixmora-cli's. A benchmark, not a test: CI does not run it.
#
#   bench/peers.sh [RUNS]        (RUNS per tool and task, default 5)
#
# Environment: PEERS_TASKS (convert, normalize or all, the default), PIXMORA_CLI (a pixmora-cli to
# use; default: a Release build in build-peers/), PIXMORA_QT_BMP (the Qt peer; default: built there
# too), PEERS_PAUSE (seconds of rest before every timed run, default 0: measured as a user runs a
# tool once, after doing something else, rather than in a warm loop),
# PEERS_DIR (where the files go; default: a new folder under /tmp, removed afterwards), PEERS_SIDE
# (the pictures' width and height, default 8192).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-5}
python=/usr/bin/python3 # Debian's, which the python3-pil package serves

# The peers and the tools for measuring come from Debian's packages.
missing=()
/usr/bin/convert -version 2>/dev/null | grep -q ImageMagick || missing+=(imagemagick)
command -v vips >/dev/null || missing+=(libvips-tools)
command -v gm >/dev/null || missing+=(graphicsmagick)
command -v bmptopnm >/dev/null || missing+=(netpbm)
"$python" -c 'import PIL, numpy' 2>/dev/null || missing+=(python3-pil python3-numpy)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cli=${PIXMORA_CLI:-}
qt=${PIXMORA_QT_BMP:-}
if [ -z "$cli" ] || [ -z "$qt" ]; then
    cmake -S "$root" -B "$root/build-peers" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXMORA_TESTS=OFF \
        -DPIXMORA_BENCH=ON >/dev/null
    cmake --build "$root/build-peers" --target pixmora-cli pixmora_qt_bmp >/dev/null
    cli=${cli:-$root/build-peers/cli/pixmora-cli}
    qt=${qt:-$root/build-peers/bench/pixmora_qt_bmp}
fi

work=${PEERS_DIR:-}
if [ -z "$work" ]; then
    work=$(mktemp -d /tmp/pixmora-peers-XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/policy"

# Debian's ImageMagick policy caps memory at 256 MiB and pictures at 128 megapixels, so these
# pictures would spill to disk (and libvips, which reads and writes BMP through ImageMagick, was
# seen returning wrong pixels under it). This run raises the limits through a policy of its own.
cat >"$work/policy/policy.xml" <<'EOF'
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="16GiB"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
  <policy domain="resource" name="area" value="4GP"/>
  <policy domain="resource" name="disk" value="32GiB"/>
</policymap>
EOF
export MAGICK_CONFIGURE_PATH=$work/policy
echo "ImageMagick limits raised for this run (MAGICK_CONFIGURE_PATH=$MAGICK_CONFIGURE_PATH):" \
    "$(/usr/bin/convert -list resource | awk '/Memory|Area/ {printf "%s %s ", $1, $2}')"

QT_QPA_PLATFORM=offscreen PYTHONPATH="$root/bench" "$python" - "$cli" "$work" "$runs" "${PEERS_TASKS:-all}" "$qt" <<'PYTHON'
import os
import statistics
import struct
import subprocess
import sys
import time

import numpy as np

from gradient_picture import gradient_picture

cli, work, runs, which, qt = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
SIDE = int(os.environ.get("PEERS_SIDE", "8192"))
PAUSE = float(os.environ.get("PEERS_PAUSE", "0"))
IM = "/usr/bin/convert"
GM = "/usr/bin/gm"
PY = "/usr/bin/python3"


def netpbm(bits):
    return ["/bin/sh", "-c", f'bmptopnm "$0" | ppmtobmp -bpp {bits} >"$1"', "IN", "OUT"]


def pil(code):
    return [PY, "-c", "import sys; from PIL import Image; " + code]


# task: (title, input depth, output depth, {tool: command with IN and OUT, or None: cannot})
TASKS = [
    ("24 -> 16", 24, 16, {
        "pixmora-cli": [cli, "convert", "--to", "16", "IN", "OUT"],
        "ImageMagick": [IM, "IN", "-define", "bmp:subtype=RGB555", "OUT"],
        "GraphicsMagick": None,
        "libvips": None,
        "Pillow": None,
        "Qt": None,
        "netpbm": None,
    }),
    ("16 -> 24", 16, 24, {
        "pixmora-cli": [cli, "convert", "--to", "24", "IN", "OUT"],
        "ImageMagick": [IM, "IN", "-type", "TrueColor", "BMP3:OUT"],
        "GraphicsMagick": [GM, "convert", "IN", "-type", "TrueColor", "BMP3:OUT"],
        "libvips": ["vips", "copy", "IN", "OUT"],
        "Pillow": pil("Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2])") + ["IN", "OUT"],
        "Qt": [qt, "IN", "OUT", "rgb888"],
        "netpbm": netpbm(24),
    }),
    ("24 -> 32", 24, 32, {
        "pixmora-cli": [cli, "convert", "--to", "32", "IN", "OUT"],
        "ImageMagick": [IM, "IN", "-alpha", "set", "-define", "bmp3:alpha=true", "BMP3:OUT"],
        "GraphicsMagick": [GM, "convert", "IN", "-matte", "BMP3:OUT"],
        "libvips": ["vips", "bandjoin_const", "IN", "OUT", "255"],
        "Pillow": pil("Image.open(sys.argv[1]).convert('RGBA').save(sys.argv[2])") + ["IN", "OUT"],
        "Qt": [qt, "IN", "OUT", "argb32"],
        "netpbm": None,
    }),
    ("32 -> 24", 32, 24, {
        "pixmora-cli": [cli, "convert", "--to", "24", "IN", "OUT"],
        "ImageMagick": [IM, "IN", "-alpha", "off", "-type", "TrueColor", "BMP3:OUT"],
        "GraphicsMagick": [GM, "convert", "IN", "+matte", "-type", "TrueColor", "BMP3:OUT"],
        "libvips": ["vips", "extract_band", "IN", "OUT", "0", "--n", "3"],
        "Pillow": pil("Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2])") + ["IN", "OUT"],
        "Qt": [qt, "IN", "OUT", "rgb888"],
        "netpbm": netpbm(24),
    }),
    ("1 -> 8", 1, 8, {
        "pixmora-cli": [cli, "convert", "--to", "8", "IN", "OUT"],
        "ImageMagick": [IM, "IN", "-type", "Palette", "BMP3:OUT"],
        "GraphicsMagick": [GM, "convert", "IN", "-type", "Palette", "BMP3:OUT"],
        "libvips": ["vips", "magicksave", "IN", "OUT", "--format", "bmp", "--bitdepth", "8"],
        "Pillow": pil("Image.open(sys.argv[1]).convert('L').save(sys.argv[2])") + ["IN", "OUT"],
        "Qt": [qt, "IN", "OUT", "indexed8"],
        "netpbm": netpbm(8),
    }),
    ("4 -> 8", 4, 8, {
        "pixmora-cli": [cli, "convert", "--to", "8", "IN", "OUT"],
        "ImageMagick": [IM, "IN", "-type", "Palette", "BMP3:OUT"],
        "GraphicsMagick": [GM, "convert", "IN", "-type", "Palette", "BMP3:OUT"],
        "libvips": ["vips", "magicksave", "IN", "OUT", "--format", "bmp", "--bitdepth", "8"],
        "Pillow": pil("Image.open(sys.argv[1]).save(sys.argv[2])") + ["IN", "OUT"],
        "Qt": [qt, "IN", "OUT", "indexed8"],
        "netpbm": netpbm(8),
    }),
    ("read+save 24", 24, 24, {
        "pixmora-cli": [cli, "resave", "IN", "OUT"],
        "ImageMagick": [IM, "IN", "BMP3:OUT"],
        "GraphicsMagick": [GM, "convert", "IN", "BMP3:OUT"],
        "libvips": ["vips", "copy", "IN", "OUT"],
        "Pillow": pil("Image.open(sys.argv[1]).save(sys.argv[2])") + ["IN", "OUT"],
        "Qt": [qt, "IN", "OUT"],
        "netpbm": netpbm(24),
    }),
]
TOOLS = ["pixmora-cli", "ImageMagick", "GraphicsMagick", "libvips", "Pillow", "Qt", "netpbm"]
NO_WRITER = {"GraphicsMagick": "no 16-bpp writer", "libvips": "no 16-bpp writer",
             "Pillow": "no 16-bpp writer", "Qt": "no 16-bpp writer", "netpbm": "no 16- or 32-bpp writer"}


def write_bmp(path, bits, pixels, palette=None):
    """An uncompressed bottom-up .BMP with the 40-byte header; pixels are the rows' bytes."""
    stride = (SIDE * bits + 31) // 32 * 4
    assert pixels.shape == (SIDE, stride)
    table = b"" if palette is None else bytes(np.asarray(palette, dtype=np.uint8).tobytes())
    offset = 54 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + pixels.nbytes, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, bits, 0, pixels.nbytes, 0, 0,
                       len(table) // 4, 0)
    with open(path, "wb") as f:
        f.write(header + info + table)
        f.write(pixels.tobytes())


def make_inputs():
    """Smooth gradients with some noise, one file per source depth."""
    rng = np.random.default_rng(8192)
    x, y, noise, b, g, r = gradient_picture(SIDE, rng)
    bgr = np.stack([b, g, r], axis=2)
    write_bmp(f"{work}/in24.bmp", 24, bgr.reshape(SIDE, SIDE * 3))
    write_bmp(f"{work}/in32.bmp", 32, np.concatenate([bgr, np.zeros_like(b)[..., None]], axis=2)
              .reshape(SIDE, SIDE * 4))
    word = (b.astype(np.uint16) >> 3) | (g.astype(np.uint16) >> 3) << 5 | (r.astype(np.uint16) >> 3) << 10
    write_bmp(f"{work}/in16.bmp", 16, word.view(np.uint8).reshape(SIDE, SIDE * 2))
    bits = ((x // 16 + y // 16) % 2 ^ (noise > 9)).astype(np.uint8)
    write_bmp(f"{work}/in1.bmp", 1, np.packbits(bits, axis=1), [[0, 0, 0, 0], [255, 255, 255, 0]])
    nibbles = ((x * 16 // SIDE) ^ (noise > 10)).astype(np.uint8) & 15
    packed = (nibbles[:, 0::2] << 4) | nibbles[:, 1::2]
    palette = [[i * 17, 255 - i * 17, (i * 67) & 255, 0] for i in range(16)]
    write_bmp(f"{work}/in4.bmp", 4, packed, palette)


def read_bmp(path):
    """(header facts, pixels in a comparable form) of any uncompressed or bitfields .BMP."""
    data = np.fromfile(path, dtype=np.uint8)
    if data.size < 54 or bytes(data[:2]) != b"BM":
        return None, "not a .BMP file"
    offset = struct.unpack_from("<I", data, 10)[0]
    size, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    colors = struct.unpack_from("<I", data, 46)[0]
    facts = {"header": size, "width": width, "height": height, "bits": bits, "compression": compression}
    if bits <= 8 and colors == 0:
        colors = 1 << bits
    stride = (abs(width) * bits + 31) // 32 * 4
    rows = data[offset:offset + stride * abs(height)]
    if rows.size < stride * abs(height):
        return facts, "pixel data cut short"
    rows = rows.reshape(abs(height), stride)
    if height < 0:
        rows = rows[::-1]
    w = abs(width)
    if bits <= 8:
        table = data[14 + size:14 + size + 4 * colors].reshape(-1, 4)[:, :3]
        if bits == 1:
            index = np.unpackbits(rows, axis=1)[:, :w]
        elif bits == 4:
            index = np.stack([rows >> 4, rows & 15], axis=2).reshape(abs(height), -1)[:, :w]
        else:
            index = rows[:, :w]
        if index.max() >= len(table):
            return facts, "index beyond the colour table"
        return facts, table[index]
    if bits == 16:
        return facts, rows[:, :2 * w].copy().view("<u2") & 0x7FFF
    if bits == 24:
        return facts, rows[:, :3 * w].reshape(-1, w, 3)
    if bits == 32:
        return facts, rows[:, :4 * w].reshape(-1, w, 4)
    return facts, f"{bits} bpp"


def check(reference, output, asked):
    """'same', or why the output is not the file that pixmora-cli wrote; None when the depth is
    not the one asked for (the peer cannot write it)."""
    ref_facts, ref_pixels = read_bmp(reference)
    facts, pixels = read_bmp(output)
    if facts is None:
        return "differs: " + pixels
    if facts["bits"] != asked:
        return None
    notes = []
    if facts["header"] != 40:
        notes.append(f"{facts['header']}-byte header")
    if facts["compression"] != 0:
        return "differs: bitfields" if facts["compression"] == 3 else f"differs: compression {facts['compression']}"
    if facts["height"] < 0:
        return "differs: top-down rows"
    if isinstance(pixels, str):
        return "differs: " + pixels
    if asked == 32:
        # The fourth byte carries no colour in an uncompressed file; pixmora-cli writes 0.
        fourth = np.unique(pixels[..., 3])
        if not (fourth.size == 1 and fourth[0] == 0):
            notes.append("fourth byte " + (str(fourth[0]) if fourth.size == 1 else "varies"))
        pixels, ref_pixels = pixels[..., :3], ref_pixels[..., :3]
    if pixels.shape != ref_pixels.shape:
        return "differs: size"
    unequal = np.any(pixels != ref_pixels, axis=-1) if pixels.ndim == 3 else pixels != ref_pixels
    count = int(np.count_nonzero(unequal))
    if count:
        return f"differs: {100.0 * count / unequal.size:.1f}% of pixels"
    return "same" + (f" ({', '.join(notes)})" if notes else "")


def run(command, source, target):
    """Seconds and peak resident KiB of one run, or the error text."""
    names = {"IN": source, "OUT": target, "BMP3:OUT": "BMP3:" + target}
    argv = [names.get(a, a) for a in command]
    stats = f"{work}/time.txt"
    time.sleep(PAUSE)
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", stats] + argv,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        return None, (done.stderr.strip().splitlines() or ["exit %d" % done.returncode])[-1]
    kib = open(stats).read().split()[-1]
    return (seconds, int(kib)), None


def write_file(path, header_size, bits, compression, pixels, table=b"", masks=b""):
    """A .BMP with an info header of header_size bytes; colour masks inside it from offset 40, or
    after a 40-byte one."""
    info = struct.pack("<IiiHHIIiiII", header_size, SIDE, SIDE, 1, bits, compression, len(pixels), 2835, 2835,
                       len(table) // 4, 0) + masks
    info += bytes(max(header_size - len(info), 0))
    offset = 14 + len(info) + len(table)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + info + table)
        f.write(pixels)


def make_normalize_inputs():
    """What ImageMagick and GIMP write by default: RLE8, a 124-byte header, 5-6-5 bitfields."""
    rng = np.random.default_rng(124)
    y, x = np.mgrid[0:SIDE, 0:SIDE].astype(np.int32)
    # An 8-bit picture of bands and blobs, encoded as ImageMagick does: runs where values repeat,
    # absolute runs where they do not.
    index = ((x // 37 + y // 23) % 7 * 30 + (rng.integers(0, 4, size=(SIDE, SIDE)) == 0) * 7).astype(np.uint8)
    stream = bytearray()

    def absolute(values):
        """Values that do not repeat: absolute runs (padded to 16 bits), runs of one below three."""
        for at in range(0, len(values), 255):
            chunk = values[at:at + 255]
            if len(chunk) >= 3:
                stream.extend(bytes([0, len(chunk)]) + chunk + (b"\0" if len(chunk) % 2 else b""))
            else:
                for v in chunk:
                    stream.extend(bytes([1, v]))

    for row in index:
        changes = np.flatnonzero(np.diff(row)) + 1
        starts = np.concatenate(([0], changes))
        ends = np.concatenate((changes, [SIDE]))
        pending = bytearray()
        for s0, e0 in zip(starts.tolist(), ends.tolist()):
            n = e0 - s0
            if n >= 3:
                absolute(pending)
                pending = bytearray()
                while n > 0:
                    stream += bytes([min(n, 255), int(row[s0])])
                    n -= 255
            else:
                pending += bytes(row[s0:e0].tolist())
        absolute(pending)
        stream += b"\0\0"
    stream += b"\0\1"
    palette = bytes(np.array([[i, 255 - i, (i * 7) & 255, 0] for i in range(256)], dtype=np.uint8).tobytes())
    write_file(f"{work}/rle8.bmp", 40, 8, 1, bytes(stream), palette)
    noise = rng.integers(-12, 13, size=(SIDE, SIDE), dtype=np.int32)
    b = np.clip(x * 255 // (SIDE - 1) + noise, 0, 255).astype(np.uint8)
    g = np.clip(y * 255 // (SIDE - 1) - noise, 0, 255).astype(np.uint8)
    r = (((x // 7) ^ (y // 5)) & 255).astype(np.uint8)
    write_file(f"{work}/v5.bmp", 124, 24, 0, np.stack([b, g, r], axis=2).tobytes())
    word = (b.astype(np.uint16) >> 3) | (g.astype(np.uint16) >> 2) << 5 | (r.astype(np.uint16) >> 3) << 11
    # As ffmpeg writes it: a 40-byte header and the three masks after it.
    write_file(f"{work}/rgb565.bmp", 40, 16, 3, word.astype("<u2").tobytes(),
               masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F))


def colours(path):
    """Every pixel's blue, green and red as the file shows them, or why not."""
    facts, pixels = read_bmp(path)
    if facts is None or isinstance(pixels, str):
        return pixels if facts is not None else "not a .BMP file"
    if facts["compression"] != 0:
        return f"compression {facts['compression']}"
    if facts["bits"] == 16:
        return "16 bpp"
    return pixels[..., :3]


NORMALIZE = [
    ("RLE8", "rle8.bmp"),
    ("124-byte 24", "v5.bmp"),
    ("5-6-5 16", "rgb565.bmp"),
]
NORMALIZERS = {
    "pixmora-cli": [cli, "normalize", "IN", "OUT"],
    "ImageMagick": [IM, "IN", "-compress", "None", "BMP3:OUT"],
    "GraphicsMagick": [GM, "convert", "IN", "-compress", "None", "BMP3:OUT"],
    "Pillow": pil("Image.open(sys.argv[1]).save(sys.argv[2])") + ["IN", "OUT"],
    "Qt": [qt, "IN", "OUT"],
    "netpbm": netpbm(24),
}


def normalize_tasks():
    print(f"Generating the {SIDE} x {SIDE} files to normalize in {work}", flush=True)
    make_normalize_inputs()
    print("\nnormalize: median time, peak memory, and the fastest correct peer / pixmora-cli:\n")
    for title, name in NORMALIZE:
        source = f"{work}/{name}"
        reference = f"{work}/ref.bmp"
        timing = {}
        for tool, command in NORMALIZERS.items():
            target = reference if tool == "pixmora-cli" else f"{work}/out.bmp"
            first, error = run(command, source, target)
            if error:
                print(f"  {title:12} {tool:12} failed: {error}", flush=True)
                if tool == "pixmora-cli":
                    sys.exit("pixmora-cli must write the file that the peers are checked against")
                continue
            status = "same"
            if tool != "pixmora-cli":
                mine, theirs = colours(reference), colours(target)
                if isinstance(theirs, str):
                    status = "differs: " + theirs
                elif theirs.shape != mine.shape:
                    status = "differs: size"
                else:
                    count = int(np.count_nonzero(np.any(theirs != mine, axis=-1)))
                    most = int(np.abs(theirs.astype(np.int16) - mine.astype(np.int16)).max())
                    status = "same" if count == 0 else \
                        f"differs: {100.0 * count / (SIDE * SIDE):.1f}% of pixels, by up to {most}"
            timings = [t for t in (run(command, source, target)[0] for _ in range(runs)) if t]
            median = statistics.median(t[0] for t in timings)
            timing[tool] = (median, status)
            print(f"  {title:12} {tool:12} {median:7.3f} s {max(t[1] for t in timings) / 1024:8.0f} MiB  {status}",
                  flush=True)
        mine = timing["pixmora-cli"][0]
        right = [(t, s[0]) for t, s in timing.items() if t != "pixmora-cli" and s[1] == "same"]
        if right:
            best = min(right, key=lambda p: p[1])
            ratio = best[1] / mine
            print(f"  {title:12} fastest correct peer: {best[0]} {ratio:.2f}x"
                  + (" (goal 2x met)" if ratio >= 2 else " (goal 2x NOT met)"), flush=True)
        else:
            print(f"  {title:12} no correct peer", flush=True)
        if os.path.exists(f"{work}/out.bmp"):
            os.remove(f"{work}/out.bmp")


if which in ("all", "convert"):
    print(f"Generating {SIDE} x {SIDE} inputs in {work}", flush=True)
    make_inputs()
    print(f"{runs} timed runs per tool and task, one untimed first run each; peers run with their own"
          f" threading on {os.cpu_count()} cores, pixmora-cli making its bands on one thread and writing"
          " them on another.\n", flush=True)

    results = []
    for title, source_bits, target_bits, commands in TASKS:
        source = f"{work}/in{source_bits}.bmp"
        reference = f"{work}/ref.bmp"
        row = {"task": title}
        for tool in TOOLS:
            command = commands[tool]
            if command is None:
                row[tool] = ("cannot", NO_WRITER.get(tool, "no way to ask for it"), None)
                continue
            target = reference if tool == "pixmora-cli" else f"{work}/out.bmp"
            first, error = run(command, source, target)
            if error:
                row[tool] = ("failed", error, None)
                print(f"  {title:13} {tool:12} failed: {error}", flush=True)
                if tool == "pixmora-cli":
                    sys.exit("pixmora-cli must write the file that the peers are checked against")
                continue
            status = "same" if tool == "pixmora-cli" else check(reference, target, target_bits)
            if status is None:
                row[tool] = ("cannot", f"writes {read_bmp(target)[0]['bits']} bpp", None)
                continue
            timings = [run(command, source, target)[0] for _ in range(runs)]
            timings = [t for t in timings if t]
            median = statistics.median(t[0] for t in timings)
            peak = max(t[1] for t in timings) / 1024
            row[tool] = (status, None, (median, peak))
            print(f"  {title:13} {tool:12} {median:7.3f} s {peak:8.0f} MiB  {status}", flush=True)
        if os.path.exists(f"{work}/out.bmp"):
            os.remove(f"{work}/out.bmp")
        results.append(row)

    print("\nMedian time, peak memory, and the peer's time / pixmora-cli's; '≠' marks a file that"
          " differs from pixmora-cli's (timed, never counted as correct):\n")
    header = f"{'task':13} | {'pixmora-cli':>17} | " + " | ".join(f"{t:>26}" for t in TOOLS[1:]) + \
             " | fastest correct peer / pixmora-cli"
    print(header)
    print("-" * len(header))
    for row in results:
        mine = row["pixmora-cli"][2]
        cells = []
        best = None
        for tool in TOOLS[1:]:
            status, why, timing = row[tool]
            if timing is None:
                cells.append(f"{status} ({why})"[:26].rjust(26))
                continue
            mark = "" if status.startswith("same") else "≠ "
            ratio = timing[0] / mine[0]
            cells.append(f"{mark}{timing[0]:.3f} s {timing[1]:.0f} MiB {ratio:.2f}x".rjust(26))
            if status.startswith("same") and (best is None or timing[0] < best[1]):
                best = (tool, timing[0])
        mine_cell = f"{mine[0]:.3f} s {mine[1]:.0f} MiB"
        verdict = "no correct peer" if best is None else \
            f"{best[0]} {best[1] / mine[0]:.2f}x" + (" (goal 2x met)" if best[1] / mine[0] >= 2 else " (goal 2x NOT met)")
        print(f"{row['task']:13} | {mine_cell:>16} | " + " | ".join(cells) + " | " + verdict)

    print("\nNotes on the peers' files:")
    for row in results:
        for tool in TOOLS[1:]:
            status, why, timing = row[tool]
            if timing is not None and status != "same":
                print(f"  {row['task']}, {tool}: {status}")

if which in ("all", "normalize"):
    normalize_tasks()
PYTHON
