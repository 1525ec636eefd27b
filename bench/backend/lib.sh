# shellcheck shell=bash disable=SC2034,SC2154
# Helpers of the backend benchmarks (sourced by run.sh and replicas.sh): a free loopback port, a backend
# started until it announces its port, nginx in the foreground of a work folder, a throwaway PostgreSQL.
# Every process started here is recorded in bench_pids and ended by bench_cleanup. The caller sets
# backend (the talvine-backend program) and nginx_bin (find_nginx), and may set pin_server (a command
# such as taskset -c 8-9 that the backends and nginx start under).
bench_pids=()

bench_cleanup() {
    local pid
    for pid in "${bench_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${bench_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    bench_pids=()
}

# A loopback port nothing listens on (the caller binds it soon after).
free_port() {
    local p
    while :; do
        p=$(((RANDOM % 25000) + 30000))
        (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || {
            echo "$p"
            return
        }
    done
}

# start_backend LOG ARGS...: starts talvine-backend in the background and waits for "listening on"; sets
# started_pid and started_port.
start_backend() {
    local log="$1"
    shift
    ${pin_server[@]+"${pin_server[@]}"} "$backend" --listen 127.0.0.1:0 "$@" >/dev/null 2>"$log" &
    started_pid=$!
    bench_pids+=("$started_pid")
    wait_listening "$log" "$started_pid" "the backend"
}

# wait_listening LOG PID WHAT: waits until the server PID logs "listening on HOST:PORT" in LOG (10 s at most);
# sets started_port.
wait_listening() {
    local log="$1" pid="$2" what="$3"
    for _ in $(seq 200); do
        grep -q "listening on" "$log" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    grep -q "listening on" "$log" || {
        echo "$what did not start:" >&2
        cat "$log" >&2
        return 1
    }
    started_port="$(grep -o 'listening on [0-9.]*:[0-9]*' "$log" | head -1 | sed 's/.*://')"
}

# start_nginx DIR SERVER_BLOCK: nginx with its files in DIR (which must be readable by its workers); sets
# nginx_pid (its master's).
start_nginx() {
    local dir="$1" server="$2"
    cat >"$dir/nginx.conf" <<CONF
worker_processes ${NGINX_WORKERS:-auto};
daemon off;
pid $dir/nginx.pid;
error_log $dir/nginx-error.log;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path $dir/tmp-body;
    proxy_temp_path $dir/tmp-proxy;
    fastcgi_temp_path $dir/tmp-fcgi;
    uwsgi_temp_path $dir/tmp-uwsgi;
    scgi_temp_path $dir/tmp-scgi;
    keepalive_requests 1000000;
$server
}
CONF
    ${pin_server[@]+"${pin_server[@]}"} "$nginx_bin" -c "$dir/nginx.conf" -p "$dir" &
    nginx_pid=$!
    bench_pids+=("$nginx_pid")
}

wait_port() {
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.05
    done
    echo "nothing listens on port $1" >&2
    return 1
}

find_nginx() {
    nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
    [[ -x "$nginx_bin" ]] || {
        echo "nginx is not installed (Debian package nginx)" >&2
        exit 1
    }
}

# start_postgres DIR PORT: a fresh PostgreSQL 15 cluster in DIR on 127.0.0.1:PORT, owned by an unprivileged
# user when run as root (the server refuses root): PG_USER, else "postgres", else "nobody". Role "talvine"
# with a random password, asked for over TCP (scram-sha-256); the password is in DIR/pgpass (0600) for
# libpq's PGPASSFILE, never on a command line.
start_postgres() {
    local dir="$1" port="$2" bin=/usr/lib/postgresql/15/bin
    [[ -x "$bin/postgres" ]] || {
        echo "PostgreSQL 15 is not installed (Debian package postgresql-15)" >&2
        exit 1
    }
    local as=() user="${PG_USER:-postgres}"
    id "$user" >/dev/null 2>&1 || user=nobody
    if [[ $(id -u) -eq 0 ]]; then
        as=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups)
    fi
    local password
    password="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
    mkdir -p "$dir/cluster" "$dir/socket"
    (umask 077 && echo "$password" >"$dir/initdb.pw")
    [[ ${#as[@]} -eq 0 ]] || chown "$user" "$dir" "$dir/cluster" "$dir/socket" "$dir/initdb.pw"
    "${as[@]}" "$bin/initdb" -D "$dir/cluster" -U talvine --pwfile="$dir/initdb.pw" -A scram-sha-256 -E UTF8 \
        --no-instructions >"$dir/initdb.log" 2>&1 || {
        cat "$dir/initdb.log" >&2
        return 1
    }
    rm -f "$dir/initdb.pw"
    (umask 077 && echo "127.0.0.1:$port:*:talvine:$password" >"$dir/pgpass")
    "${as[@]}" "$bin/postgres" -D "$dir/cluster" -k "$dir/socket" -c listen_addresses=127.0.0.1 -p "$port" \
        -c max_connections="${PG_MAX_CONNECTIONS:-200}" -c shared_buffers=256MB 2>"$dir/postgres.log" &
    bench_pids+=($!)
    export PGPASSFILE="$dir/pgpass"
    for _ in $(seq 200); do
        "$bin/pg_isready" -q -h 127.0.0.1 -p "$port" && return 0
        sleep 0.05
    done
    cat "$dir/postgres.log" >&2
    return 1
}

# create_database PORT NAME: an empty database owned by talvine.
create_database() {
    /usr/lib/postgresql/15/bin/createdb -h 127.0.0.1 -p "$1" -U talvine "$2"
}

# stop PID: SIGTERM and wait for the exit.
stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
