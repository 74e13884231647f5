#!/bin/bash
# A long fuzzing campaign over all six targets, one lane per core, at the lowest priority.
# Each lane runs sessions of SESSION seconds, always on the target furthest from GOAL
# executions that no other lane is running; totals are kept in STATE/<target>.counts (one
# line per session: executions, end time, exit status) on top of STATE/base.txt (optional:
# "<target> <executions>" per line, from earlier campaigns). A target whose session fails
# (a finding) gets STATE/<target>.stop and is left alone until that file is removed; its input
# is in STATE/artifacts/.
#
#   fuzz/campaign.sh BUILD_DIR CORPUS_ROOT STATE [LANES]
#     BUILD_DIR    a build with -DORVO_BUILD_FUZZ=ON (see README.md)
#     CORPUS_ROOT  one growing corpus folder per target, kept between campaigns
#     STATE        counts, logs and artifacts
# Environment: GOAL (10200000), SESSION (900). Stop with: kill -- -<pid of this script>.
set -u
BUILD=$(cd "$1" && pwd)
CORPUS=$(mkdir -p "$2" && cd "$2" && pwd)
STATE=$(mkdir -p "$3" && cd "$3" && pwd)
LANES=${4:-$(nproc)}
GOAL=${GOAL:-10200000}
SESSION=${SESSION:-900}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TARGETS=(index_file survey_file survtsk_reader survtsk_writer replace_text conversion_plan)
# Allocation stack traces are not recorded (a crash input is rerun for its report).
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0}
mkdir -p "$STATE/artifacts" "$STATE/logs"
rm -f "$STATE"/*.running

executed() {  # executions of target $1 so far
    local base
    base=$(awk -v t="$1" '$1 == t {print $2}' "$STATE/base.txt" 2>/dev/null)
    awk -v b="${base:-0}" '{s += $1} END {print s + b}' "$STATE/$1.counts" 2>/dev/null ||
        echo "${base:-0}"
}

lane() {
    while true; do
        exec 9>"$STATE/pick.lock"
        flock 9
        local best="" bestLeft=0 t left
        for t in "${TARGETS[@]}"; do
            [ -e "$STATE/$t.running" ] || [ -e "$STATE/$t.stop" ] && continue
            left=$((GOAL - $(executed "$t")))
            if [ "$left" -gt "$bestLeft" ]; then best=$t bestLeft=$left; fi
        done
        [ -n "$best" ] && touch "$STATE/$best.running"
        flock -u 9
        exec 9>&-
        [ -z "$best" ] && return
        local log
        log="$STATE/logs/$best-$(date +%Y%m%d-%H%M%S).log"
        mkdir -p "$CORPUS/$best"
        (cd "$ROOT" && nice -n 19 "$BUILD/fuzz/fuzz_$best" -max_len=8192 -rss_limit_mb=2048 \
            -dict=fuzz/xml.dict -max_total_time="$SESSION" -print_final_stats=1 \
            -artifact_prefix="$STATE/artifacts/$best-" "$CORPUS/$best" "fuzz/corpus/$best") \
            >"$log" 2>&1
        local status=$? n
        n=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}')
        echo "${n:-0} $(date +%H:%M:%S) rc=$status" >>"$STATE/$best.counts"
        [ "$status" -ne 0 ] && touch "$STATE/$best.stop"
        rm -f "$STATE/$best.running"
    done
}

for _ in $(seq "$LANES"); do
    lane &
    sleep 1
done
wait
for t in "${TARGETS[@]}"; do echo "$t $(executed "$t")"; done
