#!/usr/bin/env bash
# Load benchmark of the backend: "USER_INFO", "LEADERBOARD" (its ratio to USER_INFO) and "ADD_ACTION" at 64 connections on loopback, next to nginx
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
# shellcheck source=bench/backend/lib.sh
source "$root/bench/backend/lib.sh"
find_nginx

work="$(mktemp -d)"
chmod 755 "$work"
trap 'bench_cleanup; rm -rf "$work"' EXIT

head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$work/api.key"
head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$work/internal.secret"
key="$(cat "$work/api.key")"
# The 64 connections come from 64 addresses (127.0.0.2-65), one device each, as 64 players would. Each one
# sends back to back, thousands of times a real player's rate, so the per-device and per-address limits of
# the actions without a login are lifted; so are the login waits, so that every flooded LOGIN reaches the
# password hashing (the worst case for the rest of the service). One player sends every LEADERBOARD, so
# its per-user limit is lifted too, and so are the code limits for the players the seed registers.
sources=127.0.0.2-127.0.0.65
cat > "$work/bench-config.json" <<JSON
{
  "rate": { "add_action_per_device": 1000000000, "add_action_per_address": 1000000000,
            "player_actions_per_user": 1000000000 },
  "otp": { "max_per_device_per_hour": 1000000, "max_per_address_per_hour": 1000000, "max_total_per_hour": 1000000 },
  "login": { "free_failures": 1000000000, "max_failures_per_device": 1000000000,
             "max_failures_per_address": 1000000000 }
}
JSON
start_backend "$work/backend.log" --data "$work/data" --api-key-file "$work/api.key" --config "$work/bench-config.json" \
    --internal-secret-file "$work/internal.secret"
port="$started_port"
# 40 players with 200 rated games among them: two pages of the rating board, the bench's player on it.
user_id="$("$load" seed --port "$port" --data "$work/data" --key-file "$work/api.key" \
    --secret-file "$work/internal.secret")"
token="$("$load" login --port "$port" --data "$work/data" --key-file "$work/api.key")"

userinfo="TAG=USER_INFO&token=$token&key=$key&gameVersion=1.0&device=bench-{conn}&token=$token&fcm="
login="TAG=LOGIN&mobile=9876500001&password=not+the+password&key=$key&gameVersion=1.0&device=flood-{conn}&token=&fcm="
leaderboard="TAG=LEADERBOARD&user_id=$user_id&board=rating&page=0&key=$key&gameVersion=1.0&device=bench-{conn}&token=$token&fcm="
addaction="TAG=ADD_ACTION&user_id=bench-device&action=Lobby&key=$key&gameVersion=1.0&device=bench-{conn}&token=$token&fcm="

# nginx serves a file as large as the USER_INFO reply.
mkdir -p "$work/www"
curl -s --data "$userinfo" "http://127.0.0.1:$port/public/V0.5/" > "$work/www/userinfo.json"
nginx_port="$(free_port)"
start_nginx "$work" "
    server {
        listen 127.0.0.1:$nginx_port;
        location / { root $work/www; default_type application/json; }
    }"
wait_port "$nginx_port"

echo "machine: $(nproc --all) cores ($(nproc) usable here); $conns connections; $seconds s per case after 2 s warm-up; load generator threads: $threads"
"$load" run --name "nginx static (same size)" --port "$nginx_port" --method GET --path /userinfo.json \
    --connections $conns --seconds "$seconds" --threads "$threads"
# A LEADERBOARD reply must be a full page, not a refusal (both are HTTP 200).
curl -s --data "${leaderboard//\{conn\}/0}" "http://127.0.0.1:$port/public/V0.5/" | grep -q '"status":"OK".*"place":20,' ||
    { echo "LEADERBOARD does not answer a full page" >&2; exit 1; }
# USER_INFO and LEADERBOARD take turns, three rounds of each: other load on a shared machine moves both alike,
# and the ratio of each round is taken (its median is the figure).
rate() { sed 's/.* \([0-9]*\) req\/s.*/\1/' "$1"; }
ratios=()
for _ in 1 2 3; do
    "$load" run --name "backend USER_INFO" --port "$port" --body "$userinfo" --connections $conns \
        --seconds "$seconds" --threads "$threads" --source-addresses "$sources" | tee "$work/userinfo.txt"
    "$load" run --name "backend LEADERBOARD (rating, page 0)" --port "$port" --body "$leaderboard" \
        --connections $conns --seconds "$seconds" --threads "$threads" --source-addresses "$sources" |
        tee "$work/leaderboard.txt"
    ratios+=("$(($(rate "$work/leaderboard.txt") * 100 / $(rate "$work/userinfo.txt")))")
done
"$load" run --name "backend ADD_ACTION" --port "$port" --body "$addaction" --connections $conns --seconds "$seconds" \
    --threads "$threads" --source-addresses "$sources"
# /health while 64 clients flood LOGIN with wrong passwords (each one a password hash).
"$load" run --name "LOGIN flood (wrong passwords)" --port "$port" --body "$login" --connections $conns \
    --seconds "$((seconds + 1))" --threads 2 --source-addresses "$sources" > "$work/flood.txt" &
flood_pid=$!
sleep 1
"$load" run --name "backend /health under the flood" --port "$port" --method GET --path /health --connections 4 \
    --seconds "$seconds" --threads 1
wait "$flood_pid"
cat "$work/flood.txt"
sorted="$(printf '%s\n' "${ratios[@]}" | sort -n | tr '\n' ' ')"
echo "LEADERBOARD / USER_INFO by round: ${ratios[*]} (%); median $(echo "$sorted" | cut -d' ' -f2) %"
