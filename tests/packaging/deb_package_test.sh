#!/bin/sh
# Checks the Debian package: every file in its place, its dependencies found from the binaries, its
# programs reporting the package's version, lintian without errors on the source and binary
# packages (where lintian is installed), and the programs, manual pages and metainfo it holds
# working once unpacked.
#   deb_package_test.sh SOURCE_DIR            builds both packages from a copy of the working tree
#                                             (tracked and new files) with dpkg-buildpackage, the
#                                             tests left out since ctest runs them
#   deb_package_test.sh SOURCE_DIR CHANGES    checks the packages that a .changes file lists
# Skipped (77) without dpkg-buildpackage, debhelper or git.
set -u
source_dir="$1"
changes="${2:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAILED: $*"; status=1; }

if [ -z "$changes" ]; then
    for tool in dpkg-buildpackage dh git; do
        command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
    done
    tree="$work/pixmora"
    mkdir "$tree"
    # Files deleted but not yet committed are listed too; tar passes over them.
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - --ignore-failed-read -cf - 2>/dev/null) |
        tar -x -C "$tree" || { echo "could not copy the working tree"; exit 1; }
    (cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" DEB_BUILD_PROFILES=nocheck \
        dpkg-buildpackage -us -uc) \
        >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; echo "dpkg-buildpackage failed"; exit 1; }
    changes=$(ls "$work"/pixmora_*.changes)
fi
dir=$(dirname "$changes")
version=$(sed -n 's/^Version: //p' "$changes")
deb="$dir/pixmora_${version}_amd64.deb"
[ -f "$deb" ] || { echo "no $(basename "$deb") beside $(basename "$changes")"; exit 1; }
echo "checking $(basename "$deb") and $(basename "$changes")"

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
# The licence is the copyright file's alone.
grep -q '/LICENSE$' "$work/files" && fail "the package holds a second licence file"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libqt6widgets6 libqt6printsupport6 libcups2 libstdc++6; do
    echo "$depends" | grep -q "$library" || fail "the dependencies lack $library"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland ] || fail "the package does not recommend qt6-wayland"

if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on error,warning "$changes" >"$work/lintian" 2>&1 ||
        { cat "$work/lintian"; fail "lintian reports errors or warnings"; }
    grep -v 'root privileges' "$work/lintian"
else
    echo "lintian is not installed: not run"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
# The programs' version comes from the resource script, the package's from debian/changelog.
"$root/usr/bin/pixmora-cli" --version | grep -qx "pixmora-cli $version" ||
    fail "the packaged pixmora-cli does not run or is not version $version"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/pixmora" --version | grep -qx "Pixmora $version" ||
    fail "the packaged pixmora does not run or is not version $version"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null ||
        fail "the packaged metainfo is not valid"
fi
grep -q '^License: Expat' "$root/usr/share/doc/pixmora/copyright" || fail "the copyright file states no licence"
[ $status -eq 0 ] && echo "the package holds what it should, and its programs run"
exit $status
