#!/bin/sh
# Installs the build into a scratch prefix and checks what lands where.
set -u
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
status=0
for file in bin/pixmora bin/pixmora-cli share/applications/pixmora.desktop share/icons/hicolor/48x48/apps/pixmora.png; do
    if [ ! -f "$prefix/$file" ]; then
        echo "missing: $file"
        status=1
    fi
done
for program in pixmora pixmora-cli; do [ -x "$prefix/bin/$program" ] || { echo "bin/$program is not executable"; status=1; }; done
# A PNG whose header says 48 x 48 pixels.
icon="$prefix/share/icons/hicolor/48x48/apps/pixmora.png"
if [ -f "$icon" ]; then
    header=$(od -A n -t x1 -N 24 "$icon" | tr -d ' \n')
    case "$header" in
        89504e470d0a1a0a0000000d49484452000000300000003*) ;;
        *) echo "not a 48 x 48 PNG: $header"; status=1 ;;
    esac
fi
[ $status -eq 0 ] && echo "installed: bin/pixmora, bin/pixmora-cli, the desktop entry and the 48 x 48 icon"
exit $status
