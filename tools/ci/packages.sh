# Sourced by the set-up scripts: runs quiet steps with their output in a log of $logs, shown only
# when the step fails, and installs Debian packages when they are missing.

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# quietly LOG COMMAND...: runs the command with its output in $logs/LOG.
quietly() {
    local log="$1"
    shift
    mkdir -p "$logs"
    if ! "$@" > "$logs/$log" 2>&1; then
        cat "$logs/$log" >&2
        echo "failed: $* (log: $logs/$log)" >&2
        return 1
    fi
}

# install_missing NAME PACKAGE...: installs the packages that are not installed yet, apt's output
# in $logs/NAME-apt-update.log and $logs/NAME-apt-install.log; options for apt-get install can
# be given in the array apt_install_options.
install_missing() {
    local name="$1" missing=() package
    shift
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    echo "Installing ${#missing[@]} Debian packages: ${missing[*]}"
    quietly "$name-apt-update.log" "${sudo[@]}" apt-get update -qq
    quietly "$name-apt-install.log" "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${apt_install_options[@]}" \
        "${missing[@]}"
}
apt_install_options=()
