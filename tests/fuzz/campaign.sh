#!/bin/bash
# The fuzzing campaign (make fuzz): every target runs for at least SECONDS seconds and at least
# RUNS inputs, whichever comes later, JOBS targets at a time, at a low priority. A target may
# be shared by WORKERS processes on its one corpus (for the slow targets), each running its
# share of the inputs. A run that stops on a finding is restarted until the worker has had its
# share; the inputs that found something are kept in the build folder (fuzz-findings/<target>/)
# for the regression corpus.
#
#   campaign.sh BUILD SECONDS RUNS JOBS WORKERS [TARGET...]
set -u

build=$(cd "$1" && pwd)
seconds=$2
runs=$3
jobs=$4
workers=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)
targets=${*:-weights book fen epd pgn savegame cmdline loop}

# Longest input per target: whole files for the file formats, a screenful of lines otherwise.
max_len() {
    case $1 in
    weights | book | pgn | savegame) echo 16384 ;;
    loop) echo 2048 ;;
    *) echo 4096 ;;
    esac
}

# One worker of a target: runs libFuzzer until it has had SECONDS seconds and its share of the
# inputs, and writes the inputs it ran to its summary.
run_worker() {
    local t=$1 w=$2 share=$3
    local corpus=$build/fuzz-corpus/$t findings=$build/fuzz-findings/$t
    local log=$build/fuzz-logs/$t.$w.log
    # Each worker runs in a folder of its own: the EPD logs are written to the current one.
    local rundir=$build/fuzz-run/$t.$w
    mkdir -p "$rundir"
    : >"$log"
    local extra=()
    [ -f "$here/$t.dict" ] && extra+=("-dict=$here/$t.dict")
    local done_runs=0 start=$SECONDS restarts=0
    while :; do
        local used=$((SECONDS - start))
        local left=$((seconds - used))
        local limit=()
        if [ $left -gt 0 ]; then
            limit=("-max_total_time=$left")
        elif [ $done_runs -lt "$share" ]; then
            limit=("-runs=$((share - done_runs))")
        else
            break
        fi
        local mark
        mark=$(wc -l <"$log")
        (cd "$rundir" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
            UBSAN_OPTIONS=print_stacktrace=1 nice -n 10 "$build/fuzz_$t" "$corpus" \
            "${limit[@]}" "${extra[@]}" -max_len="$(max_len "$t")" -timeout=30 \
            -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$findings/") >>"$log" 2>&1
        local status=$?
        # Count only what this run wrote to the log.
        local n
        if [ $status -eq 0 ]; then
            n=$(tail -n +"$((mark + 1))" "$log" | grep -o 'stat::number_of_executed_units: [0-9]*' |
                tail -1 | grep -o '[0-9]*$')
        else
            # A finding ends libFuzzer without final statistics: count the inputs it reported.
            n=$(tail -n +"$((mark + 1))" "$log" | grep -o '^#[0-9]*' | tail -1 | tr -d '#')
            restarts=$((restarts + 1))
            echo "==== restart $restarts after a finding (status $status)" >>"$log"
        fi
        done_runs=$((done_runs + ${n:-0}))
        [ $restarts -ge 25 ] && break
    done
    echo "$done_runs" >"$build/fuzz-logs/$t.$w.summary"
}

run_target() {
    local t=$1
    local corpus=$build/fuzz-corpus/$t findings=$build/fuzz-findings/$t
    mkdir -p "$corpus" "$findings" "$build/fuzz-logs"
    rm -f "$build/fuzz-logs/$t".*.summary
    # The working corpus starts from the seeds and the regression inputs (copied, so that
    # libFuzzer never writes into the source tree).
    for d in "$here/seeds/$t" "$here/corpus/$t"; do
        [ -d "$d" ] && cp -n "$d"/* "$corpus"/ 2>/dev/null
    done
    local start=$SECONDS w share=$(((runs + workers - 1) / workers))
    for ((w = 1; w <= workers; w++)); do
        run_worker "$t" "$w" "$share" &
    done
    wait
    local total=0
    for ((w = 1; w <= workers; w++)); do
        total=$((total + $(cat "$build/fuzz-logs/$t.$w.summary" 2>/dev/null || echo 0)))
    done
    # Crashes, hangs, leaks and memory exhaustion are findings; slow inputs are only noted.
    local found
    found=$(find "$findings" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' \
        -o -name 'oom-*' \) | wc -l)
    echo "$t $total $((SECONDS - start)) $found" >"$build/fuzz-logs/$t.summary"
}

export -f run_target run_worker max_len
export build seconds runs workers here
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_target {}'

printf '\n%-10s %12s %9s %9s\n' target inputs seconds findings
for t in $targets; do
    [ -f "$build/fuzz-logs/$t.summary" ] && printf '%-10s %12s %9s %9s\n' $(cat "$build/fuzz-logs/$t.summary")
done
found=$(find "$build/fuzz-findings" -type f \( -name 'crash-*' -o -name 'timeout-*' \
    -o -name 'leak-*' -o -name 'oom-*' \) | wc -l)
[ "$found" -eq 0 ] || { echo "findings kept in $build/fuzz-findings"; exit 1; }
