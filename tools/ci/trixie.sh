#!/usr/bin/env bash
# Builds and tests Kestrova on Debian 13 (JUCE 8, Ardour 8) in a trixie root made with
# debootstrap, so that every change is built and tested against both Debian releases.
#   tools/ci/trixie.sh [VERB]   runs "tools/dev.sh VERB" in the root: "suite" (the default) builds
#                               everything and runs the CTest suite, "build" only builds, "packages"
#                               only installs, and "test" runs the whole test command there
# The root, its packages and its build folders are kept in /var/cache/kestrova/trixie, outside the
# clone, so that only a fresh machine pays for creating it and later runs build incrementally.
# On a Debian 13 machine the README's command already tests Debian 13, so there is nothing to add.
set -euo pipefail

if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = trixie ]; then
    echo "trixie: this machine runs Debian 13 already"
    exit 0
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cache=/var/cache/kestrova
target="$cache/trixie"
source_copy=/root/kestrova

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

host_packages=(debootstrap rsync)
missing=()
for package in "${host_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Debian registry that this machine's apt uses, from whichever of apt's source files exist.
debian_mirror() {
    local file files=()
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ ! -f "$file" ] || files+=("$file")
    done
    ((${#files[@]})) || return 0
    grep -hv '^[[:space:]]*#' "${files[@]}" | grep -oE 'https?://[^[:space:]]+/debian/?([[:space:]]|$)' \
        | head -n 1 | tr -d '[:space:]' || true
}

# One run at a time uses the root.
$sudo mkdir -p "$cache"
exec 9>"$cache/trixie.lock"
flock 9

if [ ! -x "$target/usr/bin/apt-get" ]; then
    mirror="$(debian_mirror)"
    echo "trixie: creating the root from ${mirror:?no Debian mirror in /etc/apt}"
    $sudo rm -rf "$target.partial"
    $sudo debootstrap --variant=minbase trixie "$target.partial" "$mirror" > "$cache/debootstrap.log" 2>&1 \
        || { tail -n 20 "$cache/debootstrap.log"; exit 1; }
    $sudo mv "$target.partial" "$target"
fi

# On the way out, processes still running inside (when this script is stopped) end first, so that
# none of them goes on with its mounts gone.
mounted=()
cleanup() {
    local i pid root_id
    # The root by device and inode: a path can name another root when seen from inside a chroot.
    root_id="$(stat -c %d:%i "$target")"
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        [ "$(stat -L -c %d:%i "/proc/$pid/root" 2>/dev/null)" != "$root_id" ] || $sudo kill "$pid" 2>/dev/null || true
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        $sudo umount -l "${mounted[i]}" || true
    done
}
trap cleanup EXIT

# /sys is mounted as on a machine: tests count on not being able to write there. /dev comes with
# /dev/pts and /dev/shm; its unmounting must not reach the host's, hence "slave".
# /tmp is a fresh tmpfs: the X servers of the tests (Xvfb -displayfd) skip display numbers whose
# sockets the host's X servers hold.
# A mount left behind by a run that was killed is replaced.
mount_into() {
    local where="$target$1"
    shift
    ! mountpoint -q "$where" || $sudo umount -l "$where"
    $sudo mount "$@" "$where"
    mounted+=("$where")
}
mount_into /proc -t proc proc
mount_into /sys -t sysfs sysfs
mount_into /dev --rbind /dev
$sudo mount --make-rslave "$target/dev"
mount_into /tmp -t tmpfs tmpfs
$sudo cp -L /etc/resolv.conf "$target/etc/resolv.conf"

# A copy of the working tree without build folders. Only files whose contents changed get new
# times, so the builds inside stay incremental even from a fresh clone.
$sudo mkdir -p "$target$source_copy"
$sudo rsync -rlpc --delete --exclude=/.git --exclude='/build*/' --exclude=/out/ "$root/" "$target$source_copy/"

verb="${1:-suite}"
echo "trixie: bash tools/dev.sh $verb in the root"
$sudo chroot "$target" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 CI="${CI:-}" \
    bash "$source_copy/tools/dev.sh" "$verb"
echo "trixie: passed in ${SECONDS} s"
