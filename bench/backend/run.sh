#!/usr/bin/env bash
# Load benchmark of the backend on loopback, each case for a few seconds after a 2 s warm-up, every
# connection sending back to back. Each case prints requests per second, p50/p99 and the server's CPU
# time per request (user and system, from /proc/PID/stat over the measured seconds, over the requests).
#   userinfo: nginx serving a static reply as large as USER_INFO's, then "USER_INFO", in turn for three
#             rounds (other load on a shared machine moves both alike); the backend's CPU per request over
#             nginx's by round, and the median
#   metrics:  two backends, one with --metrics-listen and scraped every second, one without, "USER_INFO"
#             on each in turn for three rounds; their CPU per request, on over off, by round
#   all:      userinfo, then "LEADERBOARD" (its ratio to USER_INFO), "ADD_ACTION", and /health while the
#             connections flood "LOGIN" with wrong passwords
# Usage: bench/backend/run.sh [seconds per case, default 10] [connections, default 64] [case, default all]
# SERVER_CPUS and LOAD_CPUS (taskset lists, e.g. 8-9 and 10-11) pin the servers under test (the backend and
# nginx, each with a request thread or a worker per core) and the load generator to cores of their own.
# BACKEND names another talvine-backend program (an earlier build, compared on the same generator).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${TALVINE_BUILD_DIR:-$root/build}"
seconds="${1:-10}"
conns="${2:-64}"
mode="${3:-all}"
[[ $mode == all || $mode == userinfo || $mode == metrics ]] || {
    echo "the case is all, userinfo or metrics" >&2
    exit 2
}
((conns >= 1 && conns <= 60000)) || { echo "connections: 1 to 60000" >&2; exit 2; }
load="$build/bench/talvine-backend-load"
backend="${BACKEND:-$build/bin/talvine-backend}"
[[ -x "$load" && -x "$backend" ]] || { echo "build first: cmake --build --preset release" >&2; exit 1; }
"$root/scripts/install-deps.sh" extra/bench.txt
# shellcheck source=bench/backend/lib.sh
source "$root/bench/backend/lib.sh"
find_nginx

pin_server=() pin_load=()
server_cores="$(nproc)" load_cores=4
if [[ -n ${SERVER_CPUS:-} ]]; then
    pin_server=(taskset -c "$SERVER_CPUS")
    server_cores="$(taskset -c "$SERVER_CPUS" nproc)"
fi
if [[ -n ${LOAD_CPUS:-} ]]; then
    pin_load=(taskset -c "$LOAD_CPUS")
    load_cores="$(taskset -c "$LOAD_CPUS" nproc)"
fi
threads="${LOAD_THREADS:-$load_cores}"
backend_threads="${BACKEND_THREADS:-$((server_cores < 2 ? 2 : server_cores))}"
export NGINX_WORKERS="${NGINX_WORKERS:-$server_cores}"

work="$(mktemp -d)"
chmod 755 "$work"
trap 'bench_cleanup; rm -rf "$work"' EXIT
ulimit -n "$(ulimit -Hn)"

head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$work/api.key"
head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$work/internal.secret"
key="$(cat "$work/api.key")"
# The connections come from as many addresses (127.0.0.2 on), one device each, as that many players would.
# Each one sends back to back, thousands of times a real player's rate, so the per-device and per-address
# limits of the actions without a login are lifted; so are the login waits, so that every flooded LOGIN
# reaches the password hashing (the worst case for the rest of the service). One player sends every
# LEADERBOARD, so its per-user limit is lifted too, and so are the code limits for the players the seed
# registers.
last=$((conns + 1))
sources="127.0.0.2-127.0.$((last / 256)).$((last % 256))"
cat > "$work/bench-config.json" <<JSON
{
  "http": { "threads": $backend_threads },
  "rate": { "add_action_per_device": 1000000000, "add_action_per_address": 1000000000,
            "player_actions_per_user": 1000000000 },
  "otp": { "max_per_device_per_hour": 1000000, "max_per_address_per_hour": 1000000, "max_total_per_hour": 1000000 },
  "login": { "free_failures": 1000000000, "max_failures_per_device": 1000000000,
             "max_failures_per_address": 1000000000 }
}
JSON
# serve NAME ARGS...: a backend on fresh data in $work/NAME, pinned; sets started_pid and started_port.
serve() {
    local name="$1"
    shift
    start_backend "$work/$name.log" --data "$work/$name" --api-key-file "$work/api.key" \
        --config "$work/bench-config.json" --internal-secret-file "$work/internal.secret" "$@"
}
# measure NAME PORT PIDS ARGS...: one case through the pinned generator.
measure() {
    local name="$1" port="$2" pids="$3"
    shift 3
    "${pin_load[@]}" "$load" run --name "$name" --port "$port" --connections "$conns" --seconds "$seconds" \
        --threads "$threads" --pid "$pids" "$@"
}
cpu_of() { sed -n 's/.*server CPU \([0-9.]*\) us\/request.*/\1/p' "$1"; }
rate_of() { sed 's/.* \([0-9]*\) req\/s.*/\1/' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "machine: $(nproc --all) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); servers on cores" \
    "${SERVER_CPUS:-any} ($backend_threads backend threads, $NGINX_WORKERS nginx workers), generator on" \
    "${LOAD_CPUS:-any} ($threads threads); $conns connections; $seconds s per case after 2 s warm-up"

serve data
port="$started_port" pid="$started_pid"
# 40 players with 200 rated games among them: two pages of the rating board, the bench's player on it.
user_id="$("$load" seed --port "$port" --data "$work/data" --key-file "$work/api.key" \
    --secret-file "$work/internal.secret")"
token="$("$load" login --port "$port" --data "$work/data" --key-file "$work/api.key")"
userinfo() { echo "TAG=USER_INFO&token=$1&key=$key&gameVersion=1.0&device=bench-{conn}&fcm="; }
leaderboard="TAG=LEADERBOARD&user_id=$user_id&board=rating&page=0&key=$key&gameVersion=1.0&device=bench-{conn}&token=$token&fcm="
addaction="TAG=ADD_ACTION&user_id=bench-device&action=Lobby&key=$key&gameVersion=1.0&device=bench-{conn}&token=$token&fcm="
login="TAG=LOGIN&mobile=9876500001&password=not+the+password&key=$key&gameVersion=1.0&device=flood-{conn}&token=&fcm="

if [[ $mode == metrics ]]; then
    # The other backend has data of its own, with the same player in it (logged in there).
    serve scraped --metrics-listen 127.0.0.1:0
    scraped_port="$started_port" scraped_pid="$started_pid"
    page="$(grep -o 'metrics on [0-9.]*:[0-9]*' "$work/scraped.log" | head -1 | sed 's/metrics on //')"
    scraped_token="$("$load" login --port "$scraped_port" --data "$work/scraped" --key-file "$work/api.key")"
    # Scraped every second while the runs last (Prometheus scrapes every 15 s by default).
    (while :; do
        curl -s -o /dev/null "http://$page/metrics" || true
        sleep 1
    done) &
    bench_pids+=($!)
    ratios=()
    for _ in 1 2 3; do
        measure "USER_INFO, no metrics page" "$port" "$pid" --body "$(userinfo "$token")" \
            --source-addresses "$sources" | tee "$work/off.txt"
        measure "USER_INFO, metrics page scraped" "$scraped_port" "$scraped_pid" \
            --body "$(userinfo "$scraped_token")" --source-addresses "$sources" | tee "$work/on.txt"
        ratios+=("$(ratio "$(cpu_of "$work/on.txt")" "$(cpu_of "$work/off.txt")")")
    done
    echo "CPU per USER_INFO, metrics on / off, by round: ${ratios[*]}; median $(median "${ratios[@]}")"
    exit
fi

# nginx serves a file as large as the USER_INFO reply.
mkdir -p "$work/www"
curl -s --data "$(userinfo "$token" | sed 's/{conn}/0/')" "http://127.0.0.1:$port/public/V0.5/" > "$work/www/userinfo.json"
nginx_port="$(free_port)"
start_nginx "$work" "
    server {
        listen 127.0.0.1:$nginx_port;
        location / { root $work/www; default_type application/json; }
    }"
wait_port "$nginx_port"
nginx_pids="$nginx_pid$(pgrep -P "$nginx_pid" | sed 's/^/,/' | tr -d '\n')"

ratios=()
for _ in 1 2 3; do
    measure "nginx static (same size)" "$nginx_port" "$nginx_pids" --method GET --path /userinfo.json \
        --source-addresses "$sources" | tee "$work/nginx.txt"
    measure "backend USER_INFO" "$port" "$pid" --body "$(userinfo "$token")" --source-addresses "$sources" |
        tee "$work/userinfo.txt"
    ratios+=("$(ratio "$(cpu_of "$work/userinfo.txt")" "$(cpu_of "$work/nginx.txt")")")
done
echo "CPU per request, backend USER_INFO / nginx, by round: ${ratios[*]}; median $(median "${ratios[@]}")"
[[ $mode == all ]] || exit 0

# A LEADERBOARD reply must be a full page, not a refusal (both are HTTP 200).
curl -s --data "${leaderboard//\{conn\}/0}" "http://127.0.0.1:$port/public/V0.5/" | grep -q '"status":"OK".*"place":20,' ||
    { echo "LEADERBOARD does not answer a full page" >&2; exit 1; }
measure "backend LEADERBOARD (rating, page 0)" "$port" "$pid" --body "$leaderboard" --source-addresses "$sources" |
    tee "$work/leaderboard.txt"
echo "LEADERBOARD / USER_INFO, requests per second: $(ratio "$(rate_of "$work/leaderboard.txt")" "$(rate_of "$work/userinfo.txt")")"
measure "backend ADD_ACTION" "$port" "$pid" --body "$addaction" --source-addresses "$sources"
# /health while the connections flood LOGIN with wrong passwords (each one a password hash).
measure "LOGIN flood (wrong passwords)" "$port" "$pid" --body "$login" --seconds "$((seconds + 1))" \
    --source-addresses "$sources" > "$work/flood.txt" &
flood_pid=$!
sleep 1
"${pin_load[@]}" "$load" run --name "backend /health under the flood" --port "$port" --method GET --path /health \
    --connections 4 --seconds "$seconds" --threads 1
wait "$flood_pid"
cat "$work/flood.txt"
