#!/usr/bin/env bash
# Installs the package with apt as a user would, runs its programs, then removes and purges it:
# afterwards every file it brought is gone and nothing new is left in the folders it used.
# Changes the system, so it runs only as root and only where Kestrova's package is not installed.
#   install-and-remove.sh <.deb>
set -euo pipefail

deb="$(realpath "$1")"
[ "$(id -u)" -eq 0 ] || { echo "needs root"; exit 77; }
if dpkg-query -W -f='${db:Status-Abbrev}' kestrova 2>/dev/null | grep -q '^i'; then
    echo "kestrova is installed on this machine already; not touching it"; exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -y -qq "$@" > "$work/apt.log" 2>&1 \
        || { cat "$work/apt.log"; echo "apt-get $* failed"; exit 1; }
}

# The folders the package puts files in, and the package's control files. Names follow the five
# fields of mode, owner, size, date and time, and may hold spaces (the presets' do).
dpkg-deb -c "$deb" | sed -E 's/^([^ ]+ +){5}//; s|^\./|/|' | grep -v '/$' > "$work/files"
while read -r file; do dirname "$file"; done < "$work/files" | sort -u | while read -r folder; do
    # The nearest folder that exists now: what the package creates lies below it.
    while [ ! -d "$folder" ]; do folder="$(dirname "$folder")"; done
    echo "$folder"
done | sort -u > "$work/folders"
snapshot() {
    xargs -a "$work/folders" -I{} find {} -maxdepth 1 -mindepth 1 2>/dev/null | sort -u
    ls -d /var/lib/dpkg/info/kestrova.* 2>/dev/null || true
}
snapshot > "$work/before"

left_behind() {
    # Caches that the desktop's own triggers rebuild are theirs, not the package's; files that
    # other packages own came with them (another apt run may be installing meanwhile).
    comm -13 "$work/before" <(snapshot) | { grep -v -e '/mimeinfo\.cache$' -e '/icon-theme\.cache$' || true; } \
        | while read -r path; do dpkg -S "$path" > /dev/null 2>&1 || echo "$path"; done
}

failures=0
# Once taken away with remove, once with purge.
for removal in remove purge; do
    apt_get install --no-install-recommends "$deb"
    while read -r file; do
        [ -e "$file" ] || { echo "not installed: $file"; failures=$((failures + 1)); }
    done < "$work/files"
    kestrova-render --help > /dev/null || { echo "kestrova-render --help failed"; failures=$((failures + 1)); }
    man -w kestrova kestrova-render > /dev/null || { echo "manual pages not found by man"; failures=$((failures + 1)); }
    echo "ok      installed $(wc -l < "$work/files") files"

    apt_get "$removal" kestrova
    left="$(left_behind)"
    if [ -z "$left" ]; then echo "ok      $removal leaves nothing behind"; else
        echo "left behind after $removal:"; echo "$left"; failures=$((failures + 1)); fi
    if [ "$removal" = purge ] && dpkg-query -W -f='${db:Status-Abbrev}' kestrova 2>/dev/null | grep -qv '^un'; then
        echo "dpkg still knows kestrova after purge"; failures=$((failures + 1))
    fi
done

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
