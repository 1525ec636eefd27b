#!/usr/bin/env bash
# The cost of the cluster's hop (docs/scale.md): the chat rounds of bench/arena/run.sh (one player sends a
# "CHAT", both receive it) against one arena process, one gateway + one host, and two gateways + two hosts
# (a room's two players on different gateways), with the directory on a throwaway PostgreSQL 15.
#   bench/arena/cluster.sh ROOMS ROUNDS       (for example: bench/arena/cluster.sh 200 500)
# Prints, for each layout, chat rounds per CPU-second of all its arena processes together and the p99 of a
# round, and the ratios to one process. SERVER_CPUS and LOAD_CPUS (taskset lists) pin the arena nodes (with
# PostgreSQL) and the load generator to cores of their own.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${TALVINE_BUILD_DIR:-$root/build}"
rooms="${1:?ROOMS}"
rounds="${2:?ROUNDS}"
load="$build/bench/talvine-arena-load"
backend="$build/bin/talvine-backend"
arena="$build/bin/talvine-arena"
for program in "$backend" "$arena" "$load"; do
    [[ -x $program ]] || { echo "build first: cmake --build --preset release ($program)" >&2; exit 1; }
done
# shellcheck source=../backend/lib.sh
source "$root/bench/backend/lib.sh"
# shellcheck source=bench/arena/lib.sh
source "$root/bench/arena/lib.sh"
pin_server=() pin_load=()
[[ -n ${SERVER_CPUS:-} ]] && pin_server=(taskset -c "$SERVER_CPUS")
[[ -n ${LOAD_CPUS:-} ]] && pin_load=(taskset -c "$LOAD_CPUS")
ulimit -n "$(ulimit -Hn)"

work="$(mktemp -d)"
[[ $(id -u) -ne 0 ]] || chmod 755 "$work"
node_pids=()
stop_nodes() {
    local pid
    for pid in "${node_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${node_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    node_pids=()
}
trap 'stop_nodes; bench_cleanup; rm -rf "$work"' EXIT

write_backend_files "$work"
start_backend "$work/backend.log" --data "$work/data" --api-key-file "$work/api.key" \
    --internal-secret-file "$work/internal.secret" --config "$work/backend.json"
backend_port="$started_port"
"$load" users --port "$backend_port" --data "$work/data" --key-file "$work/api.key" --count $((2 * rooms)) \
    >"$work/users"
pg_port="$(free_port)"
start_postgres "$work/pg" "$pg_port"
[[ ${#pin_server[@]} -eq 0 ]] || taskset -a -cp "$SERVER_CPUS" "${bench_pids[-1]}" >/dev/null

# As bench/arena/run.sh's: the generator's players come from one address and talk without pause.
cat >"$work/arena.json" <<JSON
{ "messages_per_second": 1000000000, "message_burst": 1000000000, "max_connections_per_address": 1000000,
  "first_turn_delay_ms": 0, "idle_seconds": 3600, "max_unacked_frames": 1000000, "max_connections": 1000000 }
JSON

# node LOG ARGS...: an arena process; sets started_port and appends its pid to node_pids.
node() {
    local log="$1"
    shift
    "${pin_server[@]}" "$arena" --listen 127.0.0.1:0 --backend-url "http://127.0.0.1:$backend_port" \
        --internal-secret-file "$work/internal.secret" --config "$work/arena.json" "$@" >"$log" 2>&1 &
    node_pids+=($!)
    wait_listening "$log" "${node_pids[-1]}" "an arena node"
}

# layout NAME HOSTS GATEWAYS: the rounds against that layout (0 0: one arena alone); its JSON result.
layout() {
    local name="$1" hosts="$2" gateways="$3" ports=() i
    trap stop_nodes EXIT # run in a subshell: its nodes end with it
    if [[ $hosts -eq 0 ]]; then
        node "$work/$name.log"
        ports+=("$started_port")
    else
        create_database "$pg_port" "$name"
        for ((i = 1; i <= hosts; i++)); do
            node "$work/$name-h$i.log" --role host --directory "postgresql://talvine@127.0.0.1:$pg_port/$name" \
                --node-id "h$i"
        done
        for ((i = 1; i <= gateways; i++)); do
            node "$work/$name-g$i.log" --role gateway --directory "postgresql://talvine@127.0.0.1:$pg_port/$name" \
                --node-id "g$i"
            ports+=("$started_port")
        done
    fi
    local pids
    pids="$(IFS=,; echo "${node_pids[*]}")"
    "${pin_load[@]}" "$load" run --mode chat --rooms "$rooms" --rounds "$rounds" --port "$(IFS=,; echo "${ports[*]}")" \
        --users "$work/users" --pid "$pids" | tail -1
    stop_nodes
}

one="$(layout one 0 0)"
echo "one process: $one"
small="$(layout small 1 1)"
echo "1 gateway + 1 host: $small"
two="$(layout two 2 2)"
echo "2 gateways + 2 hosts: $two"
python3 - "$one" "$small" "$two" <<'PY'
import json, sys
one, small, two = (json.loads(a) for a in sys.argv[1:4])
per_cpu = lambda r: r["done"] / r["server_cpu_s"]
for name, r in (("one process", one), ("1 gateway + 1 host", small), ("2 gateways + 2 hosts", two)):
    print(f"{name}: {r['done']} rounds ({r['failed_rooms']} rooms failed), "
          f"{per_cpu(r):,.0f} chat rounds per CPU-second (all its processes), p99 {r['p99_us']:.0f} us; "
          f"CPU a round / one process's: {per_cpu(one) / per_cpu(r):.2f}, p99 / one process's: "
          f"{r['p99_us'] / one['p99_us']:.2f}")
PY
