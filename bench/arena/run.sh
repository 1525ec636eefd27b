#!/usr/bin/env bash
# Load benchmark of the arena: starts a backend with fresh data, registers and funds 2 x ROOMS players,
# starts the arena, opens ROOMS rooms of two players and runs ROUNDS rounds in each, then stops it all.
#   chat: one player sends a "CHAT", both players receive it
#   game: the turn player sends "Move", both receive "MOVE_DONE" (a finished game starts again in a new room)
# The chat mode also runs the same rounds against two relays on loopback, for comparison: a plain Beast
# WebSocket relay (no rooms, sessions, numbering or JSON) and a bare-socket one (one epoll thread, one
# receive and two sends a round: what the kernel alone takes for a round here). The last line is the arena's result as one JSON object:
# {"mode","rooms","rounds","elapsed_s","p50_us","p99_us","server_cpu_s","load_cpu_s","loops"}; server_cpu_s
# is the arena's user and system CPU time during the rounds, load_cpu_s the generator's own. The generator
# drives every link from one event loop per core it may run on (LOAD_CPUS), as an event-driven client does,
# for the arena and both relays alike.
#   pace: GAMES games at a player's pace (a move every 2-4 s, a chat line before one move in ten, the turn
#         timer ticking, a new game as one ends) over links from several loopback addresses, measured for
#         SECONDS once every game is seated, against a stand-in backend (bench/arena/BackendStandIn.cpp)
#         so that only the arena is measured. Its last line: {"mode":"pace","games","seconds","links",
#         "p50_us","p99_us","server_cpu_s","rss_kib"}, p50/p99 from a move sent to its MOVE_DONE received.
# Usage: bench/arena/run.sh MODE ROOMS ROUNDS     (for example: bench/arena/run.sh chat 200 500)
#        bench/arena/run.sh pace GAMES SECONDS    (for example: bench/arena/run.sh pace 5000 60)
# METRICS=1 (chat and game) also runs the same rounds against a second arena with --metrics-listen on,
# scraped every second, alternating (off, on, off, on), and prints the CPU per round with and without
# ("metrics: ..."); the last line stays the first run's, without.
# On a shared machine, SERVER_CPUS and LOAD_CPUS (taskset lists, e.g. 12 and 13-14) pin the servers
# under test (the arena and the relay) and the load generator to cores of their own.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${TALVINE_BUILD_DIR:-$root/build}"
mode="${1:?MODE: chat or game}"
rooms="${2:?ROOMS}"
rounds="${3:?ROUNDS}"
[[ $mode == chat || $mode == game || $mode == pace ]] || { echo "MODE is chat, game or pace" >&2; exit 2; }
load="$build/bench/talvine-arena-load"
relay="$build/bench/talvine-echo-relay"
floor="$build/bench/talvine-socket-relay"
standin="$build/bench/talvine-backend-standin"
pin_server=() pin_load=()
[[ -n ${SERVER_CPUS:-} ]] && pin_server=(taskset -c "$SERVER_CPUS")
[[ -n ${LOAD_CPUS:-} ]] && pin_load=(taskset -c "$LOAD_CPUS")
for program in "$build/bin/talvine-backend" "$build/bin/talvine-arena" "$load" "$relay" "$floor" "$standin"; do
    [[ -x $program ]] || { echo "build first: cmake --build --preset release ($program)" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() { # the last started first: the arena settles its open games with the backend before it goes
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

ready() { # LOG PID: waits for "listening on", prints the port
    for _ in $(seq 200); do
        grep -q "listening on" "$1" 2>/dev/null && break
        kill -0 "$2" 2>/dev/null || { cat "$1" >&2; exit 1; }
        sleep 0.05
    done
    grep -o 'listening on [0-9.]*:[0-9]*' "$1" | head -1 | sed 's/.*://'
}

if [[ $mode == pace ]]; then
    games="$rooms" seconds="$rounds"
    # Every link takes a descriptor in the arena and one in the generator.
    ulimit -n "$(ulimit -Hn)"
    (( 2 * games + 64 <= $(ulimit -n) )) || echo "warning: $((2 * games)) links need more than the descriptor limit ($(ulimit -n))" >&2
    "$standin" 0 > "$work/standin.log" 2>&1 &
    pids+=($!)
    standin_port="$(ready "$work/standin.log" "${pids[-1]}")"
    head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$work/internal.secret"
    cat > "$work/arena.json" <<JSON
{ "max_connections_per_address": 1000000, "max_connections": 1000000, "idle_seconds": 3600, "backend_threads": 2 }
JSON
    "${pin_server[@]}" "$build/bin/talvine-arena" --listen 127.0.0.1:0 --backend-url "http://127.0.0.1:$standin_port" \
        --internal-secret-file "$work/internal.secret" --config "$work/arena.json" > "$work/arena.log" 2>&1 &
    arena_pid=$!
    pids+=($arena_pid)
    arena_port="$(ready "$work/arena.log" "$arena_pid")"
    "${pin_load[@]}" "$load" pace --games "$games" --seconds "$seconds" --port "$arena_port" --pid "$arena_pid" | tail -1
    exit
fi

# shellcheck source=bench/arena/lib.sh
source "$root/bench/arena/lib.sh"
write_backend_files "$work"
"$build/bin/talvine-backend" --listen 127.0.0.1:0 --data "$work/data" --api-key-file "$work/api.key" \
    --internal-secret-file "$work/internal.secret" --config "$work/backend.json" 2> "$work/backend.log" &
pids+=($!)
backend_port="$(ready "$work/backend.log" "${pids[-1]}")"
"$load" users --port "$backend_port" --data "$work/data" --key-file "$work/api.key" --count $((2 * rooms)) \
    > "$work/users"

# The generator's players all come from one address and talk without pause.
cat > "$work/arena.json" <<JSON
{ "messages_per_second": 1000000000, "message_burst": 1000000000, "max_connections_per_address": 1000000,
  "first_turn_delay_ms": 0, "idle_seconds": 3600, "max_unacked_frames": 1000000 }
JSON
start_arena() { # NAME [ARGUMENT...]: an arena on the backend; sets arena_pid and arena_port
    local name="$1"
    shift
    "${pin_server[@]}" "$build/bin/talvine-arena" --listen 127.0.0.1:0 --backend-url "http://127.0.0.1:$backend_port" \
        --internal-secret-file "$work/internal.secret" --config "$work/arena.json" "$@" \
        > "$work/$name.log" 2>&1 &
    arena_pid=$!
    pids+=($arena_pid)
    arena_port="$(ready "$work/$name.log" "$arena_pid")"
}
start_arena arena

peer_round() { # PROGRAM NAME: the chat rounds against that relay, its JSON result
    "${pin_server[@]}" "$1" 0 > "$work/$2.log" 2>&1 &
    local pid=$!
    pids+=($pid)
    local port
    port="$(ready "$work/$2.log" "$pid")"
    local out
    out="$("${pin_load[@]}" "$load" raw --rooms "$rooms" --rounds "$rounds" --port "$port" --pid "$pid" | tail -1)" || true
    kill "$pid" 2>/dev/null || true
    # A peer that failed leaves the comparison out, not the arena's run.
    [[ $out == \{* ]] && echo "$out" || { echo "$2 gave no result; its log:" >&2; cat "$work/$2.log" >&2; echo '{}'; }
}
if [[ $mode == chat ]]; then
    peer="$(peer_round "$relay" relay)"
    echo "plain Beast relay: $peer"
    bare="$(peer_round "$floor" floor)"
    echo "bare-socket relay: $bare"
fi
result="$("${pin_load[@]}" "$load" run --mode "$mode" --rooms "$rooms" --rounds "$rounds" --port "$arena_port" \
    --users "$work/users" --pid "$arena_pid" | tail -1)"
if [[ ${METRICS:-0} == 1 ]]; then
    # The same rounds against a second arena that serves /metrics, scraped every second meanwhile, and
    # again against the first: off, on, off, on, so that a drift of the machine falls on both alike.
    plain_pid=$arena_pid plain_port=$arena_port
    start_arena metrics-arena --metrics-listen 127.0.0.1:0
    metrics_at="$(grep -o 'metrics on [0-9.]*:[0-9]*' "$work/metrics-arena.log" | head -1 | sed 's/metrics on //')"
    [[ -n $metrics_at ]] || { echo "the arena did not log its metrics address" >&2; exit 1; }
    (while sleep 1; do curl -sf "http://$metrics_at/metrics" > /dev/null || true; done) &
    pids+=($!)
    rounds_on() { # PORT PID: the rounds against that arena, its JSON result
        "${pin_load[@]}" "$load" run --mode "$mode" --rooms "$rooms" --rounds "$rounds" --port "$1" \
            --users "$work/users" --pid "$2" | tail -1
    }
    on1="$(rounds_on "$arena_port" "$arena_pid")"
    off2="$(rounds_on "$plain_port" "$plain_pid")"
    on2="$(rounds_on "$arena_port" "$arena_pid")"
    echo "arena with metrics: $on1 $on2"
    python3 - "$result" "$off2" "$on1" "$on2" <<'PY'
import json, sys
off1, off2, on1, on2 = (json.loads(a) for a in sys.argv[1:5])
per_round = lambda r: r["server_cpu_s"] * 1e6 / (r["rooms"] * r["rounds"])
off, on = (per_round(off1) + per_round(off2)) / 2, (per_round(on1) + per_round(on2)) / 2
print(f"metrics: CPU per round {on:.2f} us with them ({per_round(on1):.2f}, {per_round(on2):.2f}), {off:.2f} us "
      f"without ({per_round(off1):.2f}, {per_round(off2):.2f}): {on / off:.3f}x")
PY
fi
if [[ $mode == chat ]]; then
    python3 - "$peer" "$bare" "$result" <<'PY'
import json, sys
peer, bare, arena = (json.loads(a) for a in sys.argv[1:4])
total = arena["rooms"] * arena["rounds"]
per_cpu = lambda r: total / r["server_cpu_s"] if r.get("server_cpu_s", 0) > 0 else float("nan")
print(f"arena: {per_cpu(arena):,.0f} chat rounds per CPU-second; plain relay: {per_cpu(peer):,.0f}; "
      f"bare-socket relay: {per_cpu(bare):,.0f}; arena / plain relay: {per_cpu(arena) / per_cpu(peer):.2f}; "
      f"p99 {arena['p99_us']:.0f} us vs {peer.get('p99_us', float('nan')):.0f} us (plain) and "
      f"{bare.get('p99_us', float('nan')):.0f} us (bare)")
per_round = lambda r, k: r.get(k, float("nan")) * 1e6 / total
print(f"CPU per round, server / generator: arena {per_round(arena, 'server_cpu_s'):.1f} / "
      f"{per_round(arena, 'load_cpu_s'):.1f} us; plain relay {per_round(peer, 'server_cpu_s'):.1f} / "
      f"{per_round(peer, 'load_cpu_s'):.1f} us; bare-socket relay {per_round(bare, 'server_cpu_s'):.1f} / "
      f"{per_round(bare, 'load_cpu_s'):.1f} us")
PY
fi
echo "$result"
