#!/usr/bin/env bash
# The cluster directory's statements on a throwaway PostgreSQL 15 (bench/arena/DirectoryBench.cpp):
#   bench/arena/directory.sh [BENCHMARK ARGS...]
# On a shared machine pin it: DB_CPUS=8-9 LOAD_CPUS=10-11 bench/arena/directory.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bench_bin="$root/build/bench/talvine_directory_bench"
[[ -x "$bench_bin" ]] || {
    echo "build it first: cmake --build build --target talvine_directory_bench" >&2
    exit 1
}
# shellcheck source=../backend/lib.sh
source "$root/bench/backend/lib.sh"
work="$(mktemp -d)"
[[ $(id -u) -ne 0 ]] || chmod 755 "$work"
trap 'bench_cleanup; rm -rf "$work"' EXIT
pin() { if [[ -n "${1:-}" ]]; then taskset -c "$1" "${@:2}"; else "${@:2}"; fi; }

port="$(free_port)"
start_postgres "$work/pg" "$port"
[[ -z "${DB_CPUS:-}" ]] || taskset -a -cp "$DB_CPUS" "${bench_pids[0]}" >/dev/null
create_database "$port" directory
TALVINE_DIRECTORY_URL="postgresql://talvine@127.0.0.1:$port/directory" \
    pin "${LOAD_CPUS:-}" "$bench_bin" "$@"
