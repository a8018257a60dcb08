#!/bin/bash
# Throughput of `pixmora-cli normalize --into` over a folder of many files of mixed sizes (1 KB to
# 64 MB, bench/make_batch_folder.py): on all cores in one run, beside the same files one process
# at a time (a shell loop), and beside ImageMagick's `mogrify -path DIR -format bmp -compress None`
# on the same folder (skipped where mogrify is missing). The input is read once beforehand, so
# every run finds it in the page cache; each run writes into an empty folder. Prints seconds,
# MB/s of input, each run's time over the batch's, and the batch's peak memory: the resident
# memory of all its processes together, sampled, beside the folder's size. A benchmark, not a
# test: CI does not run it.
#
#   bench/batch.sh [COUNT]        (files, default 1000)
#
# Environment: PIXMORA_CLI (a pixmora-cli to use; default: a Release build in build-batch/),
# BATCH_DIR (where the files go; default: a new folder under /tmp, removed afterwards),
# BATCH_MAX_BYTES (the largest file, default 64000000), BATCH_JOBS (-j, default: every core).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
count=${1:-1000}
max=${BATCH_MAX_BYTES:-64000000}

cli=${PIXMORA_CLI:-}
if [ -z "$cli" ]; then
    cmake -S "$root" -B "$root/build-batch" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXMORA_TESTS=OFF \
        -DPIXMORA_BENCH=OFF >/dev/null
    cmake --build "$root/build-batch" --target pixmora-cli >/dev/null
    cli=$root/build-batch/cli/pixmora-cli
fi
jobs=${BATCH_JOBS:-$(nproc)}

work=${BATCH_DIR:-}
if [ -z "$work" ]; then
    work=$(mktemp -d /tmp/pixmora-batch-XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
if [ ! -d "$work/in" ]; then
    python3 "$root/bench/make_batch_folder.py" "$work/in" "$count" 1000 "$max"
fi
cat "$work"/in/*.bmp >/dev/null
input_mb=$(du -sm --apparent-size "$work/in" | cut -f1)

# Seconds of the command, run in a fresh output folder.
run() {
    rm -rf "$work/out"
    mkdir "$work/out"
    sync
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

# The largest sum of the resident memory of the processes named pixmora-cli, in MB, sampled
# every 20 ms until the file "$work/stop" appears.
sample_memory() {
    local peak=0 now
    while [ ! -e "$work/stop" ]; do
        now=$({ ps -C pixmora-cli -o rss= || true; } | awk '{ sum += $1 } END { print int(sum / 1024) }')
        if [ "$now" -gt "$peak" ]; then peak=$now; fi
        sleep 0.02
    done
    echo "$peak"
}

one_at_a_time() {
    local f
    for f in "$work"/in/*.bmp; do
        "$cli" normalize "$f" "$work/out/${f##*/}"
    done
}

rm -f "$work/stop"
sample_memory >"$work/peak" &
sampler=$!
batch=$(run "$cli" normalize --quiet -j "$jobs" --into "$work/out" "$work"/in/*.bmp)
touch "$work/stop"
wait "$sampler"
peak=$(cat "$work/peak")
loop=$(run one_at_a_time)
if command -v mogrify >/dev/null; then
    magick=$(run mogrify -path "$work/out" -format bmp -compress None "$work"/in/*.bmp)
else
    magick=""
    echo "mogrify is missing (Debian package imagemagick): ImageMagick is not timed"
fi

echo
echo "$count files, $input_mb MB in; $jobs at once"
printf "%-44s %9s %9s %9s\n" "run" "seconds" "MB/s" "x batch"
line() { printf "%-44s %9.2f %9.0f %9.1f\n" "$1" "$2" "$(echo "$input_mb / $2" | bc -l)" "$(echo "$2 / $batch" | bc -l)"; }
line "pixmora-cli normalize --into -j $jobs" "$batch"
line "pixmora-cli normalize, one process a file" "$loop"
[ -z "$magick" ] || line "mogrify -format bmp -compress None" "$magick"
echo "peak memory of the batch: $peak MB (the folder holds $input_mb MB)"
