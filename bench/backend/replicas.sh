#!/usr/bin/env bash
# "USER_INFO" and "ADD_ACTION" at 64 kept-alive connections, in one run: (a) one backend on SQLite, (b) one
# backend on PostgreSQL (also behind nginx), (c) three backends on one PostgreSQL behind nginx, then
# "ADD_ACTION" through nginx while one of the three is killed with SIGKILL, every acknowledged row checked in
# the database. Every case starts on fresh data;
# everything (load generator, PostgreSQL, backends, nginx) runs on loopback, pinned to the same cores
# (BENCH_CORES, default 8-11) so that other work on the machine stays off them, and is stopped on any exit.
# Usage: bench/backend/replicas.sh [seconds per case, default 10]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cores="${BENCH_CORES:-8-11}"
if [[ "${BENCH_PINNED:-}" != "$cores" ]]; then
    BENCH_PINNED="$cores" exec taskset -c "$cores" "$0" "$@"
fi
build="${TALVINE_BUILD_DIR:-$root/build}"
seconds="${1:-10}"
conns=64
threads="${LOAD_THREADS:-2}"
http_threads="${BACKEND_THREADS:-4}"
load="$build/bench/talvine-backend-load"
backend="$build/bin/talvine-backend"
[[ -x "$load" && -x "$backend" ]] || {
    echo "build first: cmake --build --preset release" >&2
    exit 1
}
"$root/scripts/install-deps.sh" extra/bench.txt
# shellcheck source=bench/backend/lib.sh
source "$root/bench/backend/lib.sh"
find_nginx

work="$(mktemp -d)"
chmod 755 "$work" # nginx's workers and PostgreSQL run as other users
trap 'bench_cleanup; rm -rf "$work"' EXIT

head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$work/api.key"
head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$work/internal.secret"
head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$work/otp.key"
head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$work/page.key"
chmod 600 "$work/api.key" "$work/internal.secret" "$work/otp.key" "$work/page.key"
# A replica's data folder, holding the keys every replica on one database shares.
data_dir() {
    mkdir -m 700 "$work/$1"
    cp -p "$work/otp.key" "$work/page.key" "$work/$1/"
    echo "$work/$1"
}
key="$(cat "$work/api.key")"
# The load generator's 64 connections come from 64 addresses (127.0.0.2-65), one device each, as 64
# players would; nginx connects to the backends from 127.0.0.100 alone, the one address they trust to name
# the client in X-Forwarded-For. Each connection sends back to back, thousands of times the rate of a real
# player, so the per-device and per-address limits of "ADD_ACTION" are still lifted; each address keeps its
# own count, as it does for real players. Every replica has the same settings.
sources=127.0.0.2-127.0.0.65
balancer_address=127.0.0.100
cat >"$work/bench-config.json" <<JSON
{
  "http": { "threads": $http_threads, "trusted_proxies": ["$balancer_address"] },
  "rate": { "add_action_per_device": 1000000000, "add_action_per_address": 1000000000 }
}
JSON
common=(--api-key-file "$work/api.key" --internal-secret-file "$work/internal.secret"
    --config "$work/bench-config.json")

pg_port="$(free_port)"
start_postgres "$work/pg" "$pg_port"
create_database "$pg_port" one
create_database "$pg_port" three

# measure LABEL PORT LOGIN_PORT DATA_DIR: logs a user in through one backend, then loads PORT.
measure() {
    local label="$1" port="$2" login_port="$3" data="$4" token
    token="$("$load" login --port "$login_port" --data "$data" --key-file "$work/api.key")"
    local userinfo="TAG=USER_INFO&token=$token&key=$key&gameVersion=1.0&device=bench-{conn}&token=$token&fcm="
    local addaction="TAG=ADD_ACTION&user_id=bench-device&action=Lobby&key=$key&gameVersion=1.0&device=bench-{conn}&token=$token&fcm="
    "$load" run --name "$label USER_INFO" --port "$port" --body "$userinfo" --connections $conns \
        --seconds "$seconds" --threads "$threads" --source-addresses "$sources"
    "$load" run --name "$label ADD_ACTION" --port "$port" --body "$addaction" --connections $conns \
        --seconds "$seconds" --threads "$threads" --source-addresses "$sources"
}

# balance NAME PORT...: nginx in $work/NAME balancing over the backends on PORT...; sets balancer_port and
# balancer_pid.
balance() {
    local name="$1" upstream="" p
    shift
    for p in "$@"; do upstream+="        server 127.0.0.1:$p max_fails=1 fail_timeout=2s;"$'\n'; done
    balancer_port="$(free_port)"
    mkdir -p "$work/$name"
    chmod 755 "$work/$name"
    NGINX_WORKERS=2 start_nginx "$work/$name" "
    upstream talvine_backends {
$upstream        keepalive 64;
    }
    server {
        listen 127.0.0.1:$balancer_port;
        location / {
            proxy_pass http://talvine_backends;
            proxy_http_version 1.1;
            proxy_set_header Connection \"\";
            proxy_set_header Host \$host;
            proxy_set_header X-Forwarded-For \$remote_addr;
            proxy_bind $balancer_address;
        }
    }"
    balancer_pid="${bench_pids[-1]}"
    wait_port "$balancer_port"
}

echo "machine: $(nproc --all) cores, this run pinned to cores $cores (load generator, PostgreSQL, backends, nginx share them)"
echo "$conns connections from $sources; $seconds s per case after 2 s warm-up; load generator threads: $threads; request threads per backend: $http_threads"

start_backend "$work/a.log" --data "$(data_dir a)" "${common[@]}"
measure "(a) SQLite, 1 backend" "$started_port" "$started_port" "$work/a"
stop "$started_pid"

start_backend "$work/b.log" --data "$(data_dir b)" --database "postgresql://talvine@127.0.0.1:$pg_port/one" "${common[@]}"
measure "(b) PostgreSQL, 1 backend" "$started_port" "$started_port" "$work/b"
# The same backend behind nginx: what the balancer's hop costs, apart from the number of replicas.
balance nginx-b "$started_port"
measure "(b') PostgreSQL, 1 behind nginx" "$balancer_port" "$started_port" "$work/b"
stop "$balancer_pid"
stop "$started_pid"

ports=()
pids=()
for i in 1 2 3; do
    start_backend "$work/c$i.log" --data "$(data_dir "c$i")" --database "postgresql://talvine@127.0.0.1:$pg_port/three" \
        "${common[@]}"
    ports+=("$started_port")
    pids+=("$started_pid")
done
balance nginx-c "${ports[@]}"
measure "(c) PostgreSQL, 3 behind nginx" "$balancer_port" "${ports[0]}" "$work/c1"

# A replica killed with SIGKILL under the load: the other two go on, and every request answered "OK" is in
# the database (the usage log keeps "user_id" as its device). A connection whose request failed at the kill
# stops (counted as an error).
kill_at=$((seconds / 3 + 1))
addaction="TAG=ADD_ACTION&user_id=kill-{conn}&action=Lobby&key=$key&gameVersion=1.0&device=kill-{conn}&token=&fcm="
"$load" run --name "(c) ADD_ACTION, 1 of 3 killed at ${kill_at} s" --port "$balancer_port" --body "$addaction" \
    --connections $conns --seconds "$seconds" --warmup 0 --threads "$threads" --source-addresses "$sources" \
    >"$work/kill.txt" &
load_pid=$!
sleep "$kill_at"
kill -KILL "${pids[1]}"
{ wait "${pids[1]}"; } 2>/dev/null || true
wait "$load_pid"
cat "$work/kill.txt"
acked="$(sed -n 's/.*(\([0-9]*\) requests.*/\1/p' "$work/kill.txt")"
stored="$(psql -h 127.0.0.1 -p "$pg_port" -U talvine -d three -tAc "SELECT count(*) FROM usage_log WHERE device LIKE 'kill-%'")"
echo "acknowledged $acked, in the database $stored: $([[ "$stored" -ge "$acked" ]] && echo "none lost" || echo "LOST $((acked - stored))")"
