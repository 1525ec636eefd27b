#!/usr/bin/env bash
# Runs every fuzz target (fuzz/fuzz_*.cpp) for SECONDS each and prints one line per target,
# "<target> <executions> <crashes>", then "N passed, M failed".
#   tools/fuzz/run.sh SECONDS [TARGET...]
# Builds the fuzz preset first (installing clang and its runtimes from scripts/deps/extra/clang.txt when
# missing). Each target starts from its seeds (fuzz/corpus/<target>) and its dictionary
# (fuzz/dict/<target>.dict), with the flags of fuzz/options/<target>.txt, and keeps what it learns in <build>/fuzz-corpus/<target>. A crashing input is
# left in <build>/fuzz-crashes/<target>/ (the script names the file), its report next to it as .log.
# FUZZ_JOBS targets run at once (default: half the cores, at least 1); FUZZ_BUILD_DIR builds elsewhere
# than build-fuzz; FUZZ_RUNS=N stops each target after N executions instead of at SECONDS; FUZZ_TIMEOUT
# (60) is how many seconds one input may take before it counts as a hang.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
if [[ $# -lt 1 || ! "$1" =~ ^[0-9]+$ ]]; then
    echo "usage: tools/fuzz/run.sh SECONDS [TARGET...]" >&2
    exit 2
fi
seconds="$1"
shift
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${FUZZ_JOBS:-$(($(nproc) / 2))}"
((jobs >= 1)) || jobs=1

scripts/install-deps.sh extra/clang.txt
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$build" --preset fuzz >/dev/null
fi
if [[ $# -gt 0 ]]; then
    targets=("$@")
    cmake --build "$build" --target "${targets[@]}"
else
    mapfile -t targets < <(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
    cmake --build "$build" --target talvine_fuzz
fi

results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT

# One target: prints its line into $results/<target>.
run_one() {
    local name="$1" bin="$build/fuzz/$1"
    local work="$build/fuzz-corpus/$name" crashes="$build/fuzz-crashes/$name"
    local log="$results/$name.log"
    mkdir -p "$work" "$crashes"
    local args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$crashes/" -rss_limit_mb=4096
        -timeout="${FUZZ_TIMEOUT:-60}" -max_len=16384)
    [[ -n "${FUZZ_RUNS:-}" ]] && args+=(-runs="$FUZZ_RUNS")
    [[ -f "fuzz/dict/$name.dict" ]] && args+=(-dict="fuzz/dict/$name.dict")
    # fuzz/options/<target>.txt: more libFuzzer flags for that target, one a line.
    if [[ -f "fuzz/options/$name.txt" ]]; then
        while read -r flag; do [[ -n "$flag" && "$flag" != \#* ]] && args+=("$flag"); done <"fuzz/options/$name.txt"
    fi
    local seeds=()
    [[ -d "fuzz/corpus/$name" ]] && seeds=("fuzz/corpus/$name")
    local before
    before=$(find "$crashes" -maxdepth 1 -type f -regex '.*/\(crash\|leak\|timeout\|oom\)-[^.]*' | wc -l)
    local status=0
    if [[ ! -x "$bin" ]]; then
        echo "$name: not built" >"$log"
        status=1
    else
        ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}" UBSAN_OPTIONS="print_stacktrace=1" \
            "$bin" "${args[@]}" "$work" "${seeds[@]}" >"$log" 2>&1 || status=$?
    fi
    local execs crashed
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    [[ -n "$execs" ]] || execs=$(sed -n 's/.*#\([0-9]*\).*DONE.*/\1/p' "$log" | tail -1)
    [[ -n "$execs" ]] || execs=0
    crashed=$(($(find "$crashes" -maxdepth 1 -type f -regex '.*/\(crash\|leak\|timeout\|oom\)-[^.]*' | wc -l) - before))
    if ((status != 0 && crashed == 0)); then crashed=1; fi
    local newest
    newest=$(ls -t "$crashes" 2>/dev/null | grep -E '^(crash|leak|timeout|oom)-[^.]*$' | head -1 || true)
    if ((crashed > 0)); then
        [[ -n "$newest" ]] && cp "$log" "$crashes/$newest.log"
        echo "$name $execs $crashed ${newest:+$crashes/$newest}" >"$results/$name"
    else
        echo "$name $execs 0" >"$results/$name"
    fi
}

running=0
for t in "${targets[@]}"; do
    run_one "$t" &
    running=$((running + 1))
    if ((running >= jobs)); then
        wait -n || true
        running=$((running - 1))
    fi
done
wait || true

# A target that stopped on a crash could not remove its scratch folder (fuzz/support/Scratch.cpp).
for dir in /dev/shm/talvine-fuzz-* "${TMPDIR:-/tmp}"/talvine-fuzz-*; do
    if [[ -d "$dir" ]] && ! kill -0 "${dir##*-}" 2>/dev/null; then rm -rf "$dir"; fi
done

passed=0
failed=0
for t in "${targets[@]}"; do
    line=$(cat "$results/$t" 2>/dev/null || echo "$t 0 1 (no result)")
    echo "$line"
    read -r _ _ crashes _ <<<"$line"
    if ((crashes == 0)); then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "$passed passed, $failed failed"
((failed == 0))
