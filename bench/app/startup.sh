#!/usr/bin/env bash
# Start-up and idle figures of the app, measured the same way every time:
#   first frame   from exec to the first frame on screen: the window under Xvfb (talvine prints the
#                 wall clock of its first present with --report-first-frame), and headless (until
#                 automation mode answers its first command)
#   resident      VmRSS 10 s after start, on the registration screen
#   idle CPU      CPU time used between 10 s and 20 s after start, in % of one core
# A real backend runs on loopback (fresh data) so the app stays on the registration screen.
# Usage: bench/app/startup.sh [RUNS] [BUILD_DIR]   (defaults: 3 runs, build/). Prints one JSON line.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs="${1:-3}"
bin="${2:-build}/bin"
command -v Xvfb >/dev/null || { echo "Xvfb is needed (Debian package xvfb)" >&2; exit 1; }
[[ -x "$bin/talvine" && -x "$bin/talvine-backend" ]] || { echo "build first: $bin/talvine, $bin/talvine-backend" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 720x1280x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do [[ -e "/tmp/.X11-unix/X${display#:}" ]] && break; sleep 0.1; done

head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$work/api-key"
head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$work/secret"
"$bin/talvine-backend" --listen 127.0.0.1:0 --data "$work/backend" --api-key-file "$work/api-key" \
    --internal-secret-file "$work/secret" --sms-outbox "$work/outbox.jsonl" >"$work/backend.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do grep -q "listening on" "$work/backend.log" 2>/dev/null && break; sleep 0.1; done
port="$(sed -n 's/.*listening on [0-9.]*:\([0-9]*\).*/\1/p' "$work/backend.log" | head -1)"
[[ -n "$port" ]] || { echo "the backend did not start:" >&2; cat "$work/backend.log" >&2; exit 1; }
url="http://127.0.0.1:$port/public/V0.5/"
tck="$(getconf CLK_TCK)"
report=(--report-first-frame)
# An older build without the flag (to measure a "before") prints the line when this is set.
"$bin/talvine" --help 2>&1 | grep -q -- --report-first-frame || { report=(); export TALVINE_REPORT_FIRST_FRAME=1; }

cputicks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rsskb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
now_ns() { date +%s%N; }

window_first=() window_rss=() idle=() headless_first=() headless_rss=()
for run in $(seq 1 "$runs"); do
    data="$work/app-$run"
    t0="$(now_ns)"
    DISPLAY="$display" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-}" "$bin/talvine" "${report[@]}" --data "$data" \
        --backend-url "$url" --api-key-file "$work/api-key" 2>"$work/app-$run.err" >/dev/null &
    app=$!
    for _ in $(seq 1 200); do grep -q "first frame at" "$work/app-$run.err" 2>/dev/null && break; sleep 0.05; done
    shown="$(sed -n 's/.*first frame at \([0-9]*\) ns.*/\1/p' "$work/app-$run.err" | head -1)"
    [[ -n "$shown" ]] || { echo "no first frame:" >&2; cat "$work/app-$run.err" >&2; exit 1; }
    window_first+=("$(( (shown - t0) / 1000000 ))")
    sleep $((10 - 1))
    window_rss+=("$(rsskb "$app")")
    c0="$(cputicks "$app")"
    sleep 10
    c1="$(cputicks "$app")"
    idle+=("$(awk -v d=$((c1 - c0)) -v t="$tck" 'BEGIN {printf "%.1f", 100 * d / t / 10}')")
    kill "$app"; wait "$app" 2>/dev/null || true

    # Headless: the time until automation mode answers its first command.
    mkfifo "$work/in-$run"
    t0="$(now_ns)"
    "$bin/talvine" --headless --automation --data "$data-h" --backend-url "$url" --api-key-file "$work/api-key" \
        <"$work/in-$run" >"$work/out-$run" 2>/dev/null &
    app=$!
    exec 7>"$work/in-$run"
    echo '{"cmd":"advance","seconds":0}' >&7
    for _ in $(seq 1 400); do [[ -s "$work/out-$run" ]] && break; sleep 0.005; done
    t1="$(now_ns)"
    headless_first+=("$(( (t1 - t0) / 1000000 ))")
    sleep 2
    headless_rss+=("$(rsskb "$app")")
    echo '{"cmd":"quit"}' >&7
    exec 7>&-
    wait "$app" 2>/dev/null || true
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
printf '{"runs":%d,"window_first_frame_ms":%s,"window_rss_mb":%s,"idle_cpu_percent":%s,"headless_first_frame_ms":%s,"headless_rss_mb":%s}\n' \
    "$runs" "$(median "${window_first[@]}")" "$(( $(median "${window_rss[@]}") / 1024 ))" "$(median "${idle[@]}")" \
    "$(median "${headless_first[@]}")" "$(( $(median "${headless_rss[@]}") / 1024 ))"
