#!/usr/bin/env bash
# Debian's checks on the package: lintian with no error and no warning (information and
# pedantic notes are shown, not counted), and the desktop entry as desktop-file-validate reads it.
#   lintian.sh <.deb>
set -euo pipefail

deb="$1"
failures=0

command -v lintian >/dev/null || { echo "lintian is not installed"; exit 1; }
if lintian --fail-on error,warning --display-info "$deb"; then
    echo "ok      lintian: no errors, no warnings"
else
    echo "lintian reported errors or warnings"; failures=$((failures + 1))
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
desktop="$work/usr/share/applications/kestrova.desktop"
if [ -f "$desktop" ] && desktop-file-validate "$desktop"; then
    echo "ok      desktop-file-validate: kestrova.desktop"
else
    echo "desktop entry missing or invalid"; failures=$((failures + 1))
fi
# The entry's icon and program are in the package under the names it gives.
icon="$(sed -n 's/^Icon=//p' "$desktop")"
program="$(sed -n 's/^Exec=//p' "$desktop")"
[ -f "$work/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || { echo "no icon $icon.svg"; failures=$((failures + 1)); }
[ -x "$work/usr/bin/$program" ] || { echo "no program $program"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
