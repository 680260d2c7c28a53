#!/usr/bin/env bash
# Cross-builds Kestrova for 64-bit Windows with Debian 12's MinGW-w64 and tests it under Wine.
#   tools/ci/windows.sh           builds what the tests need in build-win64/ and runs them in a fresh
#                                 Wine prefix: engine, host (VST3 and CLAP) and render tests, the
#                                 comparisons with the Linux build in build/ (tools/dev.sh test
#                                 builds that first), DLL imports and exports, wide vector moves,
#                                 the standalone app, the installer
#   tools/ci/windows.sh package   the installer and the zip of the VST3 and CLAP plug-ins and the
#                                 VST3 presets, in build-win64/package
#   tools/ci/windows.sh packages  only install the Debian packages that the others need
# JUCE 8 (Debian 13) has no MinGW-w64 support: there the stage says so and does nothing.
# Debian ships no MinGW builds of libjpeg, libpng and libFLAC, which Debian's JUCE takes from the
# system: they are cross-built from Debian's own sources once per version, into
# /var/cache/kestrova/win64-deps.
# Idempotent: packages are installed when missing and builds are incremental.
set -euo pipefail

job="${1:-test}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build-win64"
linux_build="$root/build"
deps="/var/cache/kestrova/win64-deps"
jobs="$(nproc)"
logs="$linux_build/logs"
source "$root/tools/ci/ccache.sh"

if dpkg --compare-versions "$(dpkg-query -W -f='${Version}' juce-modules-source 2>/dev/null || echo 0)" ge 8; then
    echo "Windows stage skipped: JUCE 8 (Debian 13) has no MinGW-w64 support; Debian 12's JUCE 7.0.5 builds for Windows"
    exit 0
fi

packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm dpkg-dev dpf-source wine wine64 nsis zip unzip xvfb
    xauth xdotool openbox x11-apps netpbm)
source "$root/tools/ci/packages.sh"
source "$root/tools/ci/stages.sh"
trap stage_exit EXIT
stage "Windows: packages" install_missing windows "${packages[@]}"

# Debian's source packages, from the same archives as this machine's binary packages, security
# updates included: a private copy of apt's source lists with deb-src in place of deb, and lists of
# its own.
fetch_sources() {
    local apt_dir="$deps/apt"
    "${sudo[@]}" rm -rf "$apt_dir/sources.list.d" "$apt_dir/lists"
    "${sudo[@]}" mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache"
    [ ! -f /etc/apt/sources.list ] || sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' \
        /etc/apt/sources.list | "${sudo[@]}" tee "$apt_dir/sources.list" > /dev/null
    "${sudo[@]}" touch "$apt_dir/sources.list"
    local file
    for file in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        if [[ "$file" == *.list ]]; then
            sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file"
        else
            sed 's/^Types:.*/Types: deb-src/' "$file"
        fi | "${sudo[@]}" tee "$apt_dir/sources.list.d/$(basename "$file")" > /dev/null
    done
    local options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root)
    apt_source=(apt-get "${options[@]}")
    apt_cache=(apt-cache "${options[@]}")
    # Another vendor's archive may have no source index; what Debian's lack shows up below.
    "${sudo[@]}" "${apt_source[@]}" update -qq 2> "$deps/apt/update.log" || true
}

# The given versions, newest first in dpkg's order.
newest_first() {
    local versions=("$@") i j newer
    for ((i = 0; i < ${#versions[@]}; i++)); do
        for ((j = i + 1; j < ${#versions[@]}; j++)); do
            if dpkg --compare-versions "${versions[j]}" gt "${versions[i]}"; then
                newer="${versions[j]}"
                versions[j]="${versions[i]}"
                versions[i]="$newer"
            fi
        done
    done
    ((${#versions[@]} == 0)) || printf '%s\n' "${versions[@]}"
}

# Cross-builds one source package's library with CMake into the prefix, once per version: the
# newest version that apt knows. Some mirrors list the security archive's sources but do not serve
# them (404 here for every file of its source pool); then the newest version that is served is
# built, and a warning names the newer one that could not be had.
build_library() {
    local package="$1"
    shift
    local versions version newest stamp work="$deps/work/$package"
    versions="$(newest_first $("${apt_cache[@]}" madison "$package" | awk -F ' [|] ' '$3 ~ / Sources$/ { print $2 }'))"
    [ -n "$versions" ] || { cat "$deps/apt/update.log"; echo "no Debian source package $package" >&2; exit 1; }
    newest="$(head -n 1 <<< "$versions")"
    "${sudo[@]}" mkdir -p "$deps/stamps"
    for version in $versions; do
        stamp="$deps/stamps/$package-$version"
        [ ! -f "$stamp" ] || break
        "${sudo[@]}" rm -rf "$work.new"
        "${sudo[@]}" mkdir -p "$work.new"
        if (cd "$work.new" && "${sudo[@]}" "${apt_source[@]}" source -qq "$package=$version" > source.log 2>&1); then
            "${sudo[@]}" rm -rf "$work"
            "${sudo[@]}" mv "$work.new" "$work"
            break
        fi
        echo "Windows: the source of $package $version is listed but not served:" >&2
        grep -m 2 '^E:' "$work.new/source.log" >&2 || cat "$work.new/source.log" >&2
        version=""
    done
    [ -n "$version" ] || { echo "no version of the Debian source package $package could be fetched" >&2; exit 1; }
    [ "$version" = "$newest" ] || echo "WARNING: Windows libraries: $package $version is built, not the newer" \
        "$newest, whose source this machine's mirror does not serve" >&2
    [ ! -f "$stamp" ] || return 0

    echo "Windows: cross-building $package $version"
    local source
    source="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)"
    "${sudo[@]}" cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" -DKESTROVA_WINDOWS_DEPS="$deps/prefix" \
        -DCMAKE_INSTALL_PREFIX="$deps/prefix" "$@" > "$work/build.log" 2>&1 \
        && "${sudo[@]}" cmake --build "$work/build" -j "$jobs" >> "$work/build.log" 2>&1 \
        && "${sudo[@]}" cmake --install "$work/build" >> "$work/build.log" 2>&1 \
        || { tail -n 30 "$work/build.log"; exit 1; }
    echo "$package" | "${sudo[@]}" tee "$stamp" > /dev/null
}

build_dependencies() {
    fetch_sources
    # JUCE compiles with JPEG_INTERNALS, which needs jpegint.h, a header that only Debian's own
    # package installs.
    build_library libjpeg-turbo -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF
    "${sudo[@]}" cp "$(find "$deps/work/libjpeg-turbo" -maxdepth 2 -name jpegint.h | head -n 1)" "$deps/prefix/include/"
    build_library libpng1.6 -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    # The FLAC library alone, without Ogg; MinGW's stack protector and fortified sources need
    # libssp, which the plug-in would then have to carry.
    build_library flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
        -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
}

configure() {
    local wanted="$*"
    if [ ! -f "$build/build.ninja" ] || [ "$(cat "$build/.windows-options" 2>/dev/null)" != "$wanted" ]; then
        mkdir -p "$build"
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$root/cmake/x86_64-w64-mingw32.cmake" -DKESTROVA_WINDOWS_DEPS="$deps/prefix" \
            -DKESTROVA_BENCHMARKS=OFF "$@" > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
        echo "$wanted" > "$build/.windows-options"
    fi
}

# A Wine prefix of the build's own, made anew for each run; the test programs run in it, and the
# test discovery at build time does too.
fresh_wine_prefix() {
    export WINEPREFIX="$build/wine" WINEDEBUG=-all
    rm -rf "$WINEPREFIX"
    mkdir -p "$build"
    local wine=/usr/lib/wine/wine64
    command -v wine64 > /dev/null && wine=wine64
    "$wine" wineboot -i > "$build/wineboot.log" 2>&1 || { cat "$build/wineboot.log"; exit 1; }
}

[ "$job" != packages ] || exit 0
stage "Windows: libraries" build_dependencies
case "$job" in
    test)
        start=$SECONDS
        fresh_wine_prefix
        configure -DKESTROVA_TESTS=ON -DKESTROVA_WARNINGS_AS_ERRORS=ON -DKESTROVA_LINUX_BUILD="$linux_build"
        stage "Windows: build" cmake --build "$build" -j "$jobs" --target Kestrova_VST3 Kestrova_CLAP \
            Kestrova_Standalone kestrova-render kestrova-presets kestrova-testhost engine_tests host_tests \
            clap_editor_windows_tests render_tests
        # One X session for all of them: Wine makes even hidden windows on a display.
        stage "Windows: tests (Wine)" "$root/tests/support/run-with-xvfb.sh" \
            ctest --test-dir "$build" --output-on-failure -j "$jobs"
        echo "Windows stage passed in $((SECONDS - start)) s"
        ;;
    package)
        # A folder that the tests configured keeps its options.
        [ -f "$build/build.ninja" ] || configure -DKESTROVA_TESTS=OFF
        cmake --build "$build" -j "$jobs" --target Kestrova_VST3 Kestrova_CLAP Kestrova_Standalone kestrova-render \
            kestrova-presets
        # The packaging runs kestrova-presets.exe, which writes the factory presets.
        fresh_wine_prefix
        bash "$root/tools/ci/windows-package.sh" "$build" "$build/package"
        ;;
    *) echo "usage: $0 [test|package|packages]" >&2; exit 2 ;;
esac
