# Sourced by the test command's scripts: times each stage and counts its compiles and those that
# ccache found, as a row of $KESTROVA_STAGES_FILE (tab-separated: stage, start in seconds after
# $KESTROVA_STAGES_START, seconds, compiles, ccache hits, result). Stages may run side by side:
# the start tells. Without that file a stage just runs. print_stages shows the rows as a table.
# A script that sources this sets "trap stage_exit EXIT".

# "compiles hits" in the cache that the given command reads (ccache by default): every compile
# ccache was asked for is either a hit or a miss.
ccache_counts() {
    local stats
    stats="$("${@:-ccache}" --print-stats 2> /dev/null)" || { echo "0 0"; return 0; }
    awk '$1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
         $1 == "cache_miss" { misses += $2 }
         END { print hits + misses, hits + 0 }' <<< "$stats"
}

stage_name=""
stage_start=0
stage_epoch=0
stage_counts=""
stage_ccache=(ccache)

stage_record() {
    local result="$1" compiles hits compiles_before hits_before
    read -r compiles hits <<< "$(ccache_counts "${stage_ccache[@]}")"
    read -r compiles_before hits_before <<< "$stage_counts"
    mkdir -p "$(dirname "$KESTROVA_STAGES_FILE")"
    printf '%s\t%d\t%d\t%d\t%d\t%s\n' "$stage_name" "$((stage_epoch - ${KESTROVA_STAGES_START:-$stage_epoch}))" \
        "$((SECONDS - stage_start))" "$((compiles - compiles_before))" "$((hits - hits_before))" "$result" \
        >> "$KESTROVA_STAGES_FILE"
    stage_name=""
}

# stage NAME COMMAND...: runs the command as one stage. A failing command ends the script (set -e),
# and the stage is recorded as failed on the way out.
stage() {
    if [ -z "${KESTROVA_STAGES_FILE:-}" ]; then
        shift
        "$@"
        return 0
    fi
    stage_name="$1"
    stage_start=$SECONDS
    stage_epoch="$(date +%s)"
    stage_counts="$(ccache_counts "${stage_ccache[@]}")"
    shift
    "$@"
    stage_record passed
}

# For the script's EXIT trap: a stage that did not finish is recorded as failed.
stage_exit() {
    [ -z "$stage_name" ] || stage_record failed
}

# The rows as a table, with the share of compiles found in ccache and the total wall time.
print_stages() {
    [ -f "$KESTROVA_STAGES_FILE" ] || return 0
    awk -F '\t' '
        BEGIN { printf "\n%-36s %6s %8s %9s %12s  %s\n", "stage", "from", "seconds", "compiles", "ccache hits", "result" }
        {
            share = $4 > 0 ? sprintf("%d (%d%%)", $5, 100 * $5 / $4) : "-"
            printf "%-36s %6d %8d %9d %12s  %s\n", $1, $2, $3, $4, share, $6
            compiles += $4; hits += $5
        }
        END {
            share = compiles > 0 ? sprintf("%d (%d%%)", hits, 100 * hits / compiles) : "-"
            printf "%-36s %6s %8s %9d %12s\n", "all stages", "", "", compiles, share
        }' "$KESTROVA_STAGES_FILE"
}
