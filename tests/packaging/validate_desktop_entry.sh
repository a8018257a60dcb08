#!/bin/sh
# Checks the desktop entry with desktop-file-validate; skipped (77) where the tool is missing.
entry="$1"
if ! command -v desktop-file-validate >/dev/null 2>&1; then
    echo "desktop-file-validate is not installed: skipped"
    exit 77
fi
output=$(desktop-file-validate "$entry" 2>&1)
status=$?
if [ -n "$output" ]; then
    echo "$output"
fi
# Hints are advice; errors and warnings fail.
if [ $status -ne 0 ] || echo "$output" | grep -q -e "error:" -e "warning:"; then
    exit 1
fi
# Both MIME names of .BMP files, and start-up feedback (Qt ends it when the first window maps).
for line in 'MimeType=image/bmp;image/x-bmp;' 'Exec=pixmora %F' 'StartupNotify=true'; do
    grep -qx "$line" "$entry" || { echo "no $line"; exit 1; }
done
echo "valid: $entry"
