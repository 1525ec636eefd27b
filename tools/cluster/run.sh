#!/usr/bin/env bash
# A local arena cluster for trying it (docs/scale.md), in the foreground on loopback: a throwaway
# PostgreSQL 15 (the backend's database and the arena's directory), one backend, two room hosts, two
# gateways and nginx in front of the gateways. Prints, once all are ready:
#   backend http://HOST:PORT     the backend (its public API under /public/V0.5/)
#   arena HOST:PORT              nginx in front of the gateways, where the backend sends players
#   outbox FILE                  the text messages (one-time passwords) the backend writes
# SIGINT or SIGTERM stops them all (the gateways and hosts first, so games in progress end as abandoned
# while the backend still takes the settlements). Build first: cmake --build build.
# TALVINE_CLUSTER_DIR=DIR keeps the logs and data there (default: a fresh folder, removed at the end).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
backend="$root/build/bin/talvine-backend"
arena="$root/build/bin/talvine-arena"
for program in "$backend" "$arena"; do
    [[ -x "$program" ]] || {
        echo "build it first: cmake --build build ($program is missing)" >&2
        exit 1
    }
done
# shellcheck source=../../bench/backend/lib.sh
source "$root/bench/backend/lib.sh"
find_nginx

keep="${TALVINE_CLUSTER_DIR:-}"
work="${keep:-$(mktemp -d)}"
mkdir -p "$work"
# PostgreSQL and nginx's workers run as other users when this runs as root: they must reach the folder.
[[ $(id -u) -ne 0 ]] || chmod 755 "$work"

node_pids=() # the arena nodes, stopped before the backend
finish() {
    trap - INT TERM EXIT
    local pid
    for pid in "${node_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${node_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    bench_cleanup
    [[ -n "$keep" ]] || rm -rf "$work"
}
trap finish EXIT
trap 'exit 0' INT TERM

(umask 077 && head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$work/api-key")
(umask 077 && head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$work/internal-secret")

pg_port="$(free_port)"
start_postgres "$work/pg" "$pg_port" # exports PGPASSFILE: no password on any command line
create_database "$pg_port" backend
create_database "$pg_port" arena
database="postgresql://talvine@127.0.0.1:$pg_port/backend"
directory="postgresql://talvine@127.0.0.1:$pg_port/arena"

outbox="$work/sms-outbox.jsonl"
touch "$outbox"
mkdir -m 700 -p "$work/backend"
start_backend "$work/backend.log" --data "$work/backend" --database "$database" --api-key-file "$work/api-key" \
    --internal-secret-file "$work/internal-secret" --sms-outbox "$outbox"
backend_port="$started_port"
nginx_port="$(free_port)"
# The backend's refresh reply points the app at nginx.
"$backend" config --database "$database" set IP_ADDRESS 127.0.0.1 >/dev/null
"$backend" config --database "$database" set PORT "$nginx_port" >/dev/null

# Every node reads the same settings (docs/scale.md: what must be equal across nodes). nginx is the one
# address the gateways see, so the per-address limit counts it, not the players.
printf '{"max_connections_per_address":1000000}\n' >"$work/arena.json"

# start_node NAME ARGS...: an arena node, waited for until it logs "listening on"; sets started_port.
start_node() {
    local name="$1" log="$work/$1.log"
    shift
    "$arena" --listen 127.0.0.1:0 --backend-url "http://127.0.0.1:$backend_port" \
        --internal-secret-file "$work/internal-secret" --config "$work/arena.json" --directory "$directory" \
        --node-id "$name" "$@" >"$log" 2>&1 &
    node_pids+=($!)
    wait_listening "$log" "${node_pids[-1]}" "arena node $name"
}

# One node joins the directory at a time (the first creates its schema).
start_node h1 --role host
start_node h2 --role host
start_node g1 --role gateway
g1_port="$started_port"
start_node g2 --role gateway
g2_port="$started_port"

mkdir -p "$work/nginx"
[[ $(id -u) -ne 0 ]] || chmod 755 "$work/nginx"
NGINX_WORKERS=1 start_nginx "$work/nginx" "
    upstream gateways {
        server 127.0.0.1:$g1_port;
        server 127.0.0.1:$g2_port;
    }
    server {
        listen 127.0.0.1:$nginx_port;
        location / {
            proxy_pass http://gateways;
            proxy_http_version 1.1;
            proxy_set_header Upgrade \$http_upgrade;
            proxy_set_header Connection \"upgrade\";
            proxy_set_header X-Forwarded-For \$remote_addr;
            proxy_read_timeout 120s;
            proxy_send_timeout 120s;
        }
    }"
wait_port "$nginx_port"

echo "backend http://127.0.0.1:$backend_port"
echo "arena 127.0.0.1:$nginx_port"
echo "outbox $outbox"
echo "logs in $work$([[ -n "$keep" ]] || echo " (removed at the end; TALVINE_CLUSTER_DIR keeps them)")" >&2
# In the foreground until a signal, or until any part stops on its own.
wait -n "${node_pids[@]}" "${bench_pids[@]}" || true
echo "a part of the cluster stopped on its own; stopping the rest (logs in $work)" >&2
