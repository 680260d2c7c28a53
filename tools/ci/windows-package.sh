#!/usr/bin/env bash
# Builds what Windows users download from a Windows cross-build: the installer, and a zip of the VST3
# bundle, the CLAP module and the VST3 factory presets for those who install plug-ins by hand.
#   windows-package.sh <build-win64 folder> <output folder>
#   -> <out>/Kestrova-<version>-win64-setup.exe and <out>/Kestrova-<version>-win64-plugins.zip
# The presets are written by the build's kestrova-presets.exe under Wine, in the prefix that
# WINEPREFIX names.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(realpath "$1")"
mkdir -p "$2"
out="$(realpath "$2")"
release="$build/Kestrova_artefacts/Release"
bundle="$release/VST3/Kestrova.vst3"
clap="$release/CLAP/Kestrova.clap"

# The version the binaries were built with, not whatever the sources say now.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || { echo "no CMAKE_PROJECT_VERSION in $build/CMakeCache.txt"; exit 1; }

staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT

# The factory presets, where a Linux build keeps them; the program's paths start at Wine's drive Z:.
presets="$build/presets/VST3"
rm -rf "$presets"
"$root/cmake/wine64.sh" "$build/tools/presets/kestrova-presets.exe" --vst3 "Z:$presets"
# The installer names every preset file, so that its uninstaller removes exactly those.
preset_list="$staging/presets.nsh"
{
    echo '!macro InstallPresets'
    for file in "$presets"/*.vstpreset; do printf '    File "%s"\n' "$file"; done
    echo '!macroend'
    echo '!macro RemovePresets'
    for file in "$presets"/*.vstpreset; do printf '    Delete "${PRESETS_DIR}\\%s"\n' "$(basename "$file")"; done
    echo '!macroend'
} > "$preset_list"

makensis -V2 -DVERSION="$version" -DVST3_BUNDLE="$bundle" -DCLAP_MODULE="$clap" -DPRESET_LIST="$preset_list" \
    -DAPP_EXE="$release/Standalone/Kestrova.exe" -DRENDER_EXE="$build/tools/render/kestrova-render.exe" \
    -DLICENSE_FILE="$root/LICENSE" -DOUTDIR="$out" "$root/packaging/windows/Kestrova.nsi"

# The licence under the name the installer gives it, so that Windows opens it, and the presets in
# the folders that the common "VST3 Presets" folder holds for them; built aside and moved, so that
# an interrupted run leaves no half zip and a new one never merges into an old one.
zip_file="$out/Kestrova-$version-win64-plugins.zip"
mkdir "$staging/zip"
cp -Rp "$bundle" "$clap" "$staging/zip/"
cp "$root/LICENSE" "$staging/zip/LICENSE.txt"
mkdir -p "$staging/zip/VST3 Presets/Kestrova Audio"
cp -Rp "$presets" "$staging/zip/VST3 Presets/Kestrova Audio/Kestrova"
(cd "$staging/zip" && zip -q -r -X ../new.zip Kestrova.vst3 Kestrova.clap LICENSE.txt "VST3 Presets")
mv "$staging/new.zip" "$zip_file"

ls -l "$out/Kestrova-$version-win64-setup.exe" "$zip_file"
