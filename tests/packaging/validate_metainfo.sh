#!/bin/sh
# Checks the AppStream metainfo with appstreamcli (no network), and that it names the desktop entry
# and the MIME type the entry opens; skipped (77) where appstreamcli is missing.
metainfo="$1"
entry="$2"
if ! command -v appstreamcli >/dev/null 2>&1; then
    echo "appstreamcli is not installed: skipped"
    exit 77
fi
appstreamcli validate --no-net "$metainfo" || exit 1
status=0
grep -q "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "$metainfo" ||
    { echo "the metainfo does not launch $(basename "$entry")"; status=1; }
mime=$(sed -n 's/^MimeType=\(.*\);$/\1/p' "$entry")
grep -q "<mediatype>$mime</mediatype>" "$metainfo" || { echo "the metainfo does not provide $mime"; status=1; }
grep -q "<release version=\"[0-9.]*\"" "$metainfo" || { echo "no release entry"; status=1; }
exit $status
