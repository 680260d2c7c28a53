#!/usr/bin/env bash
# Installs Kestrova's Windows installer silently in a fresh Wine prefix, checks every file (the
# factory presets those that the build's kestrova-presets.exe wrote), the Start-menu shortcut and
# the uninstall entry, optionally has a host load the installed VST3 bundle, uninstalls silently
# and checks that nothing is left.
#   windows-install-and-remove.sh <installer.exe> <plug-ins zip> <build-win64 folder> [load command...]
# The load command gets the installed bundle's Unix path as its last argument, and WINEPREFIX set to
# the prefix it lies in.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
installer="$(realpath "$1")"
zip_file="$(realpath "$2")"
build="$(realpath "$3")"
shift 3
wine="$root/cmake/wine64.sh"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# No Mono or Gecko download prompts, and no menu entries written to the real desktop's folders.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
cleanup() {
    "$wineserver" -k 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAILED: $*"; exit 1; }

# 32-bit Windows refuses to start an x86-64 image, which is what keeps the installer off it.
x86_64-w64-mingw32-objdump -f "$installer" | grep -q 'file format pei-x86-64' \
    || fail "the installer is not an x86-64 image"

drive="$WINEPREFIX/drive_c"
app_dir="$drive/Program Files/Kestrova"
vst3_dir="$drive/Program Files/Common Files/VST3"
clap_dir="$drive/Program Files/Common Files/CLAP"
presets_common_dir="$drive/ProgramData/VST3 Presets"
presets_dir="$presets_common_dir/Kestrova Audio/Kestrova"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Kestrova.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrova'

mkdir "$work/zip"
unzip -q "$zip_file" -d "$work/zip"
[ "$(cd "$work/zip" && ls -A)" = "$(printf 'Kestrova.clap\nKestrova.vst3\nLICENSE.txt\nVST3 Presets')" ] \
    || fail "the zip holds more or less than Kestrova.clap, Kestrova.vst3, LICENSE.txt and VST3 Presets"
diff -r "$build/Kestrova_artefacts/Release/VST3/Kestrova.vst3" "$work/zip/Kestrova.vst3" \
    || fail "the zip's bundle differs from the build's"
cmp "$build/Kestrova_artefacts/Release/CLAP/Kestrova.clap" "$work/zip/Kestrova.clap" \
    || fail "the zip's CLAP module differs from the build's"
ls "$build/presets/VST3/"*.vstpreset > /dev/null || fail "the build has no .vstpreset files"
[ "$(cd "$work/zip/VST3 Presets" && find . -maxdepth 2 | sort)" = "$(printf '.\n./Kestrova Audio\n./Kestrova Audio/Kestrova')" ] \
    || fail "the zip's VST3 Presets folder holds more than Kestrova Audio/Kestrova"
diff -r "$build/presets/VST3" "$work/zip/VST3 Presets/Kestrova Audio/Kestrova" || fail "the zip's presets differ from the build's"

start=$SECONDS
"$wine" wineboot -i > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; fail "wineboot could not make a prefix"; }
# Everything in the prefix, to compare with after the uninstall, but Windows' own folder and the
# temporary one, where the uninstaller's copy of itself stays until Windows next starts.
snapshot() { (cd "$drive" && find . \( -path ./windows -o -path './users/*/Temp' \) -prune -o -print | sort); }
snapshot > "$work/before"

"$wine" "$installer" /S || fail "the installer exited with $?"

# The program folder holds these files and nothing else, each the same as what was packaged.
[ "$(cd "$app_dir" && find . | sort)" = "$(printf '.\n./Kestrova.exe\n./LICENSE.txt\n./Uninstall.exe\n./kestrova-render.exe')" ] \
    || { ls -lR "$app_dir"; fail "the program folder holds other files than expected"; }
for pair in "Kestrova_artefacts/Release/Standalone/Kestrova.exe:Kestrova.exe" \
    "tools/render/kestrova-render.exe:kestrova-render.exe"; do
    cmp "$build/${pair%%:*}" "$app_dir/${pair#*:}" || fail "${pair#*:} differs from the build's"
done
cmp "$work/zip/LICENSE.txt" "$app_dir/LICENSE.txt" || fail "the installed licence differs"
diff -r "$work/zip/Kestrova.vst3" "$vst3_dir/Kestrova.vst3" || fail "the installed bundle differs from the zip's"
[ "$(ls -A "$vst3_dir")" = Kestrova.vst3 ] || fail "the VST3 folder holds more than the bundle"
cmp "$work/zip/Kestrova.clap" "$clap_dir/Kestrova.clap" || fail "the installed CLAP module differs from the zip's"
[ "$(ls -A "$clap_dir")" = Kestrova.clap ] || fail "the CLAP folder holds more than the module"
diff -r "$work/zip/VST3 Presets/Kestrova Audio/Kestrova" "$presets_dir" || fail "the installed presets differ from the zip's"
[ "$(cd "$presets_common_dir" && find . | sort)" = "$(cd "$work/zip/VST3 Presets" && find . | sort)" ] \
    || fail "the VST3 Presets folder holds more than the presets"

# The shortcut's target path is stored in it as plain text.
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
grep -qaF 'C:\Program Files\Kestrova\Kestrova.exe' "$shortcut" || fail "the shortcut does not start Kestrova.exe"

# The uninstall entry, in the 64-bit view only.
"$wine" reg query "$key" /reg:64 | tr -d '\r' | sed -n 's/^    //p' | sort > "$work/entry" \
    || fail "no uninstall entry in the 64-bit registry"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
(cd "$drive" && find "Program Files/Kestrova" "Program Files/Common Files/VST3/Kestrova.vst3" \
    "Program Files/Common Files/CLAP/Kestrova.clap" "${presets_dir#"$drive/"}" "${shortcut#"$drive/"}" -type f \
    -printf '%10s  C:/%p\n') > "$work/installed"
kilobytes="$(find "$app_dir" "$vst3_dir/Kestrova.vst3" "$clap_dir/Kestrova.clap" "$presets_dir" -type f -printf '%s\n' \
    | awk '{ s += $1 } END { print int(s / 1024) }')"
while read -r name type value; do
    grep -qxF "$name    $type    $value" "$work/entry" || { cat "$work/entry"; fail "expected $name $type $value"; }
done <<EOF
DisplayName REG_SZ Kestrova
DisplayVersion REG_SZ $version
Publisher REG_SZ Kestrova Audio
URLInfoAbout REG_SZ https://kestrova.audio
InstallLocation REG_SZ C:\\Program Files\\Kestrova
UninstallString REG_SZ "C:\\Program Files\\Kestrova\\Uninstall.exe"
QuietUninstallString REG_SZ "C:\\Program Files\\Kestrova\\Uninstall.exe" /S
NoModify REG_DWORD 0x1
NoRepair REG_DWORD 0x1
EOF
estimate="$(sed -n 's/^EstimatedSize    REG_DWORD    //p' "$work/entry")"
# The installer rounds down each of the four sizes it adds: the three folders' and the CLAP module's.
(( ${estimate:-0} >= kilobytes - 4 && ${estimate:-0} <= kilobytes )) \
    || fail "EstimatedSize is '$estimate', the files take $kilobytes KiB"
[ "$(wc -l < "$work/entry")" -eq 10 ] || { cat "$work/entry"; fail "the uninstall entry holds other values than expected"; }
! "$wine" reg query "$key" /reg:32 > /dev/null 2>&1 || fail "an uninstall entry in the 32-bit registry"

if (($#)); then
    "$@" "$vst3_dir/Kestrova.vst3" || fail "the installed bundle did not load: $*"
fi

# The uninstaller copies itself to the temporary folder and returns at once, so that it can delete
# itself; the prefix's server ends once that copy has finished.
"$wine" 'C:\Program Files\Kestrova\Uninstall.exe' /S || fail "the uninstaller exited with $?"
"$wineserver" -w

# Only the common VST3, CLAP and VST3 Presets folders, which other plug-ins share, may stay, and empty.
left="$(comm -13 "$work/before" <(snapshot) \
    | grep -vxF -e './Program Files/Common Files/VST3' -e './Program Files/Common Files/CLAP' -e './ProgramData/VST3 Presets' \
    || true)"
[ -z "$left" ] || fail "left behind: $left"
[ -z "$(ls -A "$vst3_dir")" ] || fail "left in the VST3 folder: $(ls -A "$vst3_dir")"
[ -z "$(ls -A "$clap_dir")" ] || fail "left in the CLAP folder: $(ls -A "$clap_dir")"
[ -z "$(ls -A "$presets_common_dir")" ] || fail "left in the VST3 Presets folder: $(ls -A "$presets_common_dir")"
! "$wine" reg query "$key" /reg:64 > /dev/null 2>&1 || fail "the uninstall entry is still there"

echo "ok      $(basename "$installer") ($(stat -c %s "$installer") bytes): a fresh prefix, installed, checked and removed in $((SECONDS - start)) s"
cat "$work/installed"
sed 's/^/            /' "$work/entry"
