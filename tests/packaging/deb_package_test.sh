#!/bin/sh
# Makes the Debian package from the build with cpack and checks it: every file in its place, its
# dependencies found from the binaries, no lintian errors (where lintian is installed), and the
# programs, manual pages and metainfo it holds working once unpacked. Skipped (77) without dpkg-deb.
set -u
build="$1"
if ! command -v dpkg-deb >/dev/null 2>&1 || ! command -v dpkg-shlibdeps >/dev/null 2>&1; then
    echo "dpkg-deb or dpkg-shlibdeps is not installed: skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAILED: $*"; status=1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "cpack failed"; exit 1; }
deb=$(ls "$work"/out/pixmora_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "cpack made no pixmora_VERSION_amd64.deb"; exit 1; }
echo "made $(basename "$deb")"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
for file in /usr/bin/pixmora /usr/bin/pixmora-cli /usr/share/applications/pixmora.desktop \
    /usr/share/man/man1/pixmora.1.gz /usr/share/man/man1/pixmora-cli.1.gz \
    /usr/share/bash-completion/completions/pixmora-cli /usr/share/zsh/vendor-completions/_pixmora-cli \
    /usr/share/doc/pixmora/README.md /usr/share/doc/pixmora/copyright /usr/share/doc/pixmora/changelog.gz; do
    grep -qx "$file" "$work/files" || fail "the package lacks $file"
done
for size in 16 22 24 32 48 64 128 256; do
    grep -qx "/usr/share/icons/hicolor/${size}x${size}/apps/pixmora.png" "$work/files" ||
        fail "the package lacks the ${size} x ${size} icon"
done
grep -q '^/usr/share/metainfo/.*\.metainfo\.xml$' "$work/files" || fail "the package lacks the metainfo"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libqt6widgets6 libqt6printsupport6 libcups2 libstdc++6; do
    echo "$depends" | grep -q "$library" || fail "the dependencies lack $library"
done

if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || { cat "$work/lintian"; fail "lintian reports errors"; }
    grep -v 'root privileges' "$work/lintian"
else
    echo "lintian is not installed: not run"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/pixmora-cli" --version | grep -q '^pixmora-cli ' || fail "the packaged pixmora-cli does not run"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/pixmora" --version | grep -q '^Pixmora ' || fail "the packaged pixmora does not run"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null ||
        fail "the packaged metainfo is not valid"
fi
[ $status -eq 0 ] && echo "the package holds what it should, and its programs run"
exit $status
