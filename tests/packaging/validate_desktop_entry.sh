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
grep -qx 'MimeType=image/bmp;' "$entry" || { echo "no MimeType=image/bmp;"; exit 1; }
grep -qx 'Exec=pixmora %F' "$entry" || { echo "no Exec=pixmora %F"; exit 1; }
echo "valid: $entry"
