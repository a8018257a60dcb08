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
for mime in $(sed -n 's/^MimeType=//p' "$entry" | tr ';' ' '); do
    grep -q "<mediatype>$mime</mediatype>" "$metainfo" || { echo "the metainfo does not provide $mime"; status=1; }
done
grep -q '<project_license>MIT</project_license>' "$metainfo" || { echo "the metainfo names no MIT licence"; status=1; }
grep -q "<release version=\"[0-9.]*\"" "$metainfo" || { echo "no release entry"; status=1; }
exit $status
