#!/usr/bin/env bash
# Qtractor's own plug-in scanner on the built CLAP module, as Qtractor runs it when it looks for
# plug-ins: one line per plug-in, "CLAP|name|audio in:out|midi in:out|params in:out|flags|file|
# index|id", with the flags Qtractor gives it: GUI for the editor, EXT and RT.
#   scan-clap.sh <Kestrova.clap>
set -euo pipefail

module="$1"
scanner="/usr/lib/$(gcc -dumpmachine)/qtractor/qtractor_plugin_scan"
[ -x "$scanner" ] || { echo "Qtractor's scanner is not installed ($scanner)"; exit 77; }

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
line="$(echo "CLAP:$module" | HOME="$home" timeout 60 "$scanner" | grep '^CLAP|' || true)"
echo "$line"

IFS='|' read -r format name audio midi params flags file index id <<< "$line"
failures=0
check() {
    if [ "$2" = "$3" ]; then echo "ok      $1: $2"; else echo "WRONG   $1: '$2', expected '$3'"; failures=$((failures + 1)); fi
}
check format "${format:-}" CLAP
check name "${name:-}" Kestrova
check "audio in:out" "${audio:-}" 2:2
check "midi in:out" "${midi:-}" 0:0
check "params in:out" "${params:-}" 6:0
check file "${file:-}" "$module"
check index "${index:-}" 0
for flag in GUI EXT RT; do
    check "flag $flag" "$([[ ",${flags:-}," == *",$flag,"* ]] && echo present || echo missing)" present
done
[ "$failures" -eq 0 ]
