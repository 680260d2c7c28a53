#!/usr/bin/env bash
# Installs the build into temporary folders and checks the trees: the plain install for one user
# (staged with DESTDIR), the system component under a prefix, and the Debian package's file list
# and fields. With Ardour's VST3 scanner present, the packaged bundle must pass it as well.
#   check-install.sh <build dir> <per-user VST3 folder> <per-user LV2 folder> <per-user CLAP folder> <.deb>
set -euo pipefail

build="$1"
user_vst3="$2"
user_lv2="$3"
user_clap="$4"
deb="$5"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
expect_file() {
    if [ -f "$1" ]; then echo "ok      $1"; else echo "MISSING $1"; failures=$((failures + 1)); fi
}

# Files every copy of the bundles holds, relative to the install folder.
bundle_files=(
    Kestrova.vst3/Contents/x86_64-linux/Kestrova.so
    Kestrova.lv2/libKestrova.so
    Kestrova.lv2/manifest.ttl
    Kestrova.lv2/dsp.ttl
    Kestrova.clap
)

echo "== for one user (DESTDIR staging)"
DESTDIR="$work/user" cmake --install "$build" >/dev/null
for file in "${bundle_files[@]}"; do
    case "$file" in
        *.vst3/*) expect_file "$work/user$user_vst3/$file" ;;
        *.clap) expect_file "$work/user$user_clap/$file" ;;
        *) expect_file "$work/user$user_lv2/$file" ;;
    esac
done
# Nothing but the plug-ins.
other="$(cd "$work/user" && find . -type f | grep -v -e '/Kestrova\.vst3/' -e '/Kestrova\.lv2/' -e '/Kestrova\.clap$' || true)"
[ -z "$other" ] || { echo "unexpected files: $other"; failures=$((failures + 1)); }

echo "== system-wide under a prefix"
cmake --install "$build" --component system --prefix "$work/usr" >/dev/null
for file in "${bundle_files[@]}"; do
    case "$file" in
        *.vst3/*) expect_file "$work/usr/lib/vst3/$file" ;;
        *.clap) expect_file "$work/usr/lib/clap/$file" ;;
        *) expect_file "$work/usr/lib/lv2/$file" ;;
    esac
done
expect_file "$work/usr/bin/kestrova"
expect_file "$work/usr/bin/kestrova-render"
[ -x "$work/usr/bin/kestrova" ] && [ -x "$work/usr/bin/kestrova-render" ] || { echo "programs not executable"; failures=$((failures + 1)); }

echo "== Debian package"
echo "package $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' > "$work/contents"
for file in "${bundle_files[@]}"; do
    case "$file" in
        *.vst3/*) path="/usr/lib/vst3/$file" ;;
        *.clap) path="/usr/lib/clap/$file" ;;
        *) path="/usr/lib/lv2/$file" ;;
    esac
    if grep -qx "$path" "$work/contents"; then echo "ok      $path"; else echo "MISSING $path"; failures=$((failures + 1)); fi
done
for path in /usr/bin/kestrova /usr/bin/kestrova-render /usr/share/applications/kestrova.desktop \
            /usr/share/icons/hicolor/scalable/apps/kestrova.svg /usr/share/man/man1/kestrova.1.gz \
            /usr/share/man/man1/kestrova-render.1.gz /usr/share/doc/kestrova/copyright /usr/share/doc/kestrova/changelog.gz; do
    if grep -qx "$path" "$work/contents"; then echo "ok      $path"; else echo "MISSING $path"; failures=$((failures + 1)); fi
done
outside="$(grep -v -e '/$' -e '^/usr/lib/vst3/' -e '^/usr/lib/lv2/' -e '^/usr/lib/clap/' -e '^/usr/bin/' -e '^/usr/share/applications/' \
    -e '^/usr/share/icons/hicolor/' -e '^/usr/share/man/man1/' -e '^/usr/share/doc/kestrova/' "$work/contents" || true)"
[ -z "$outside" ] || { echo "files outside the standard folders: $outside"; failures=$((failures + 1)); }

[ "$(dpkg-deb -f "$deb" Package)" = kestrova ] || { echo "package name is not kestrova"; failures=$((failures + 1)); }
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
[[ "$depends" == *libc6* ]] || { echo "no shared-library dependencies computed"; failures=$((failures + 1)); }
[[ "$depends" == *libx11-6* ]] || { echo "no dependency on the X11 library that JUCE opens at run time"; failures=$((failures + 1)); }

scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ -x "$scanner" ]; then
    echo "== Ardour's scanner on the packaged bundle"
    dpkg-deb -x "$deb" "$work/root"
    HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" LD_LIBRARY_PATH=/usr/lib/ardour7 \
        "$scanner" "$work/root/usr/lib/vst3/Kestrova.vst3" > "$work/scan" 2>&1 || true
    if grep -q "Found Plugin: Kestrova$" "$work/scan"; then
        echo "ok      scanner accepts the packaged bundle"
    else
        cat "$work/scan"; echo "scanner rejected the packaged bundle"; failures=$((failures + 1))
    fi
fi

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
