#!/usr/bin/env bash
# Installs the build into temporary folders and checks the trees: the plain install for one user
# (staged with DESTDIR), the system component under a prefix, and the Debian package's file list
# and fields; each holds the plug-ins and the build's factory presets. With Ardour's VST3 scanner
# present, the packaged bundle must pass it as well.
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

# The factory presets that the build made; every install holds each of them, unchanged, in the
# folder of VST3 presets that hosts read for this company and plug-in.
build_presets="$build/presets/VST3"
preset_folder="presets/Kestrova Audio/Kestrova"
mapfile -t presets < <(find "$build_presets" -name '*.vstpreset' -printf '%f\n' 2>/dev/null | sort)
((${#presets[@]})) || { echo "no .vstpreset files in $build_presets"; failures=$((failures + 1)); }
expect_presets() {
    local preset
    for preset in "${presets[@]}"; do
        expect_file "$1/$preset_folder/$preset"
        [ ! -f "$1/$preset_folder/$preset" ] || cmp -s "$build_presets/$preset" "$1/$preset_folder/$preset" \
            || { echo "CHANGED $1/$preset_folder/$preset"; failures=$((failures + 1)); }
    done
}

echo "== for one user (DESTDIR staging)"
DESTDIR="$work/user" cmake --install "$build" >/dev/null
for file in "${bundle_files[@]}"; do
    case "$file" in
        *.vst3/*) expect_file "$work/user$user_vst3/$file" ;;
        *.clap) expect_file "$work/user$user_clap/$file" ;;
        *) expect_file "$work/user$user_lv2/$file" ;;
    esac
done
expect_presets "$work/user$user_vst3"
# Nothing but the plug-ins and the presets.
other="$(cd "$work/user" && find . -type f | grep -v -e '/Kestrova\.vst3/' -e '/Kestrova\.lv2/' -e '/Kestrova\.clap$' \
    -e "/$preset_folder/[^/]*\.vstpreset\$" || true)"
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
expect_presets "$work/usr/share/vst3"
expect_file "$work/usr/bin/kestrova"
expect_file "$work/usr/bin/kestrova-render"
[ -x "$work/usr/bin/kestrova" ] && [ -x "$work/usr/bin/kestrova-render" ] || { echo "programs not executable"; failures=$((failures + 1)); }

echo "== Debian package"
echo "package $(basename "$deb")"
# Names follow the five fields of mode, owner, size, date and time, and may hold spaces.
dpkg-deb -c "$deb" | sed -E 's/^([^ ]+ +){5}//; s|^\./|/|' > "$work/contents"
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
for preset in "${presets[@]}"; do
    path="/usr/share/vst3/$preset_folder/$preset"
    if grep -qxF "$path" "$work/contents"; then echo "ok      $path"; else echo "MISSING $path"; failures=$((failures + 1)); fi
done
outside="$(grep -v -e '/$' -e '^/usr/lib/vst3/' -e '^/usr/lib/lv2/' -e '^/usr/lib/clap/' -e '^/usr/bin/' -e '^/usr/share/applications/' \
    -e '^/usr/share/icons/hicolor/' -e '^/usr/share/man/man1/' -e '^/usr/share/doc/kestrova/' -e '^/usr/share/vst3/presets/' \
    "$work/contents" || true)"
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
