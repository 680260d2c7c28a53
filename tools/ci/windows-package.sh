#!/usr/bin/env bash
# Builds what Windows users download from a Windows cross-build: the installer, and a zip of the VST3
# bundle and the CLAP module for those who install plug-ins by hand.
#   windows-package.sh <build-win64 folder> <output folder>
#   -> <out>/Kestrova-<version>-win64-setup.exe and <out>/Kestrova-<version>-win64-plugins.zip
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

makensis -V2 -DVERSION="$version" -DVST3_BUNDLE="$bundle" -DCLAP_MODULE="$clap" \
    -DAPP_EXE="$release/Standalone/Kestrova.exe" -DRENDER_EXE="$build/tools/render/kestrova-render.exe" \
    -DLICENSE_FILE="$root/LICENSE" -DOUTDIR="$out" "$root/packaging/windows/Kestrova.nsi"

# The licence under the name the installer gives it, so that Windows opens it; built aside and moved,
# so that an interrupted run leaves no half zip and a new one never merges into an old one.
zip_file="$out/Kestrova-$version-win64-plugins.zip"
staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
cp -Rp "$bundle" "$clap" "$staging/"
cp "$root/LICENSE" "$staging/LICENSE.txt"
(cd "$staging" && zip -q -r -X new.zip Kestrova.vst3 Kestrova.clap LICENSE.txt)
mv "$staging/new.zip" "$zip_file"

ls -l "$out/Kestrova-$version-win64-setup.exe" "$zip_file"
