#!/usr/bin/env bash
# Load benchmark of the backend: "USER_INFO" and "ADD_ACTION" at 64 connections on loopback, next to nginx
# serving a static reply of the same size (the ceiling of this machine), then /health while 64 clients
# flood "LOGIN" with wrong passwords. Bounded: a few seconds per case.
# Usage: bench/backend/run.sh [seconds per case, default 10]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${TALVINE_BUILD_DIR:-$root/build}"
seconds="${1:-10}"
conns=64
threads="${LOAD_THREADS:-4}"
load="$build/bench/talvine-backend-load"
backend="$build/bin/talvine-backend"
[[ -x "$load" && -x "$backend" ]] || { echo "build first: cmake --build --preset release" >&2; exit 1; }
"$root/scripts/install-deps.sh" extra/bench.txt
command -v nginx >/dev/null || [[ -x /usr/sbin/nginx ]] || { echo "nginx is not installed (Debian package nginx)" >&2; exit 1; }
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

work="$(mktemp -d)"
chmod 755 "$work"
backend_pid=""; nginx_pid=""
cleanup() {
    [[ -n "$backend_pid" ]] && kill "$backend_pid" 2>/dev/null && wait "$backend_pid" 2>/dev/null || true
    [[ -n "$nginx_pid" ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$work/api.key"
key="$(cat "$work/api.key")"
# One load generator on one address stands for many players: the per-device and per-address limits of
# the actions without a login are lifted, and so are the login waits, so every flooded LOGIN reaches the
# password hashing (the worst case for the rest of the service).
cat > "$work/bench-config.json" <<JSON
{
  "rate": { "add_action_per_device": 1000000000, "add_action_per_address": 1000000000 },
  "login": { "free_failures": 1000000000, "max_failures_per_device": 1000000000,
             "max_failures_per_address": 1000000000, "max_failures_per_number": 1000000000 }
}
JSON
"$backend" --listen 127.0.0.1:0 --data "$work/data" --api-key-file "$work/api.key" --config "$work/bench-config.json" \
    2> "$work/backend.log" &
backend_pid=$!
for _ in $(seq 100); do grep -q "listening on" "$work/backend.log" && break; sleep 0.05; done
port="$(grep -o 'listening on [0-9.]*:[0-9]*' "$work/backend.log" | head -1 | sed 's/.*://')"
token="$("$load" login --port "$port" --data "$work/data" --key-file "$work/api.key")"

userinfo="TAG=USER_INFO&token=$token&key=$key&gameVersion=1.0&device=bench&token=$token&fcm="
login="TAG=LOGIN&mobile=9876500001&password=not+the+password&key=$key&gameVersion=1.0&device=flood&token=&fcm="
addaction="TAG=ADD_ACTION&user_id=bench-device&action=Lobby&key=$key&gameVersion=1.0&device=bench&token=$token&fcm="

# nginx serves a file as large as the USER_INFO reply.
mkdir -p "$work/www"
curl -s --data "$userinfo" "http://127.0.0.1:$port/public/V0.5/" > "$work/www/userinfo.json"
nginx_port=$(( (RANDOM % 20000) + 30000 ))
cat > "$work/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path $work/tmp-body;
    proxy_temp_path $work/tmp-proxy;
    fastcgi_temp_path $work/tmp-fcgi;
    uwsgi_temp_path $work/tmp-uwsgi;
    scgi_temp_path $work/tmp-scgi;
    keepalive_requests 1000000;
    server {
        listen 127.0.0.1:$nginx_port;
        location / { root $work/www; default_type application/json; }
    }
}
CONF
"$nginx_bin" -c "$work/nginx.conf" -p "$work" &
nginx_pid=$!
sleep 0.5

echo "machine: $(nproc) cores; $conns connections; $seconds s per case after 2 s warm-up; load generator threads: $threads"
"$load" run --name "nginx static (same size)" --port "$nginx_port" --method GET --path /userinfo.json \
    --connections $conns --seconds "$seconds" --threads "$threads"
"$load" run --name "backend USER_INFO" --port "$port" --body "$userinfo" --connections $conns --seconds "$seconds" --threads "$threads"
"$load" run --name "backend ADD_ACTION" --port "$port" --body "$addaction" --connections $conns --seconds "$seconds" --threads "$threads"
# /health while 64 clients flood LOGIN with wrong passwords (each one a password hash).
"$load" run --name "LOGIN flood (wrong passwords)" --port "$port" --body "$login" --connections $conns \
    --seconds "$((seconds + 1))" --threads 2 > "$work/flood.txt" &
flood_pid=$!
sleep 1
"$load" run --name "backend /health under the flood" --port "$port" --method GET --path /health --connections 4 \
    --seconds "$seconds" --threads 1
wait "$flood_pid"
cat "$work/flood.txt"
