#!/usr/bin/env bash
# One address holds many connections that never send a byte; how long does /health from another
# address take meanwhile? With the per-address cap and the first-byte time-out the answer should not
# depend on the flood. Prints the idle connections the service kept, and /health's times.
# Usage: bench/backend/idle-flood.sh [idle connections, default 10000]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${TALVINE_BUILD_DIR:-$root/build}"
idle="${1:-10000}"
backend="$build/bin/talvine-backend"
[[ -x "$backend" ]] || { echo "build first: cmake --build --preset release" >&2; exit 1; }
# shellcheck source=bench/backend/lib.sh
source "$root/bench/backend/lib.sh"
work="$(mktemp -d)"
trap 'bench_cleanup; rm -rf "$work"' EXIT
head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$work/api.key"
ulimit -n "$(ulimit -Hn)"
start_backend "$work/backend.log" --data "$work/data" --api-key-file "$work/api.key"
python3 - "$started_port" "$idle" <<'PY'
import resource, socket, sys, time
port, idle = int(sys.argv[1]), int(sys.argv[2])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
held = []
for _ in range(idle):
    s = socket.socket()
    s.settimeout(5)
    s.connect(("127.0.0.1", port))
    held.append(s)
time.sleep(0.5)
# Closed by the service: the end of the stream is there to read.
closed = 0
for s in held:
    s.setblocking(False)
    try:
        if s.recv(1) == b"":
            closed += 1
    except BlockingIOError:
        pass
    except OSError:
        closed += 1
times = []
for _ in range(20):
    start = time.monotonic()
    c = socket.create_connection(("127.0.0.1", port), timeout=120, source_address=("127.0.0.2", 0))
    c.sendall(b"GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
    reply = b""
    while chunk := c.recv(4096):
        reply += chunk
    c.close()
    assert reply.startswith(b"HTTP/1.1 200"), reply[:40]
    times.append((time.monotonic() - start) * 1000)
times.sort()
print(f"{idle} idle connections from 127.0.0.1: {idle - closed} kept by the service, {closed} closed at once")
print(f"/health from 127.0.0.2 meanwhile, 20 requests: p50 {times[10]:.2f} ms, slowest {times[-1]:.2f} ms")
PY
