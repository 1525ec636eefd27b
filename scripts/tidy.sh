#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over the whole tree (app, server, protocol, rules, tools,
# bench, fuzz and tests) and fails on any finding or any file it cannot read.
#   scripts/tidy.sh [BUILD_DIR]
# The compile commands come from a clang build tree: the sanitize preset's (build-sanitize) unless another is
# named; it is configured when missing and built first, so generated sources exist. That tree compiles each
# target's files in batches (unity), and clang-tidy reads one batch at a time: the heavy headers are parsed
# once per batch rather than once per file, and every file of the batch is checked as if it were a header.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${1:-$root/build-sanitize}"
scripts/install-deps.sh extra/clang.txt
[[ -f "$build/CMakeCache.txt" ]] || cmake --preset sanitize -B "$build" >/dev/null
cmake --build "$build"

# The layer probes are made not to build, so they are left out. Findings are reported for the tree's own
# files, reached from the source folders or through the include roots (links to them in the build tree);
# the generated sources in the build tree are not ours to tidy.
filter="^$root/(app|server|protocol|rules|tools|bench|fuzz|tests)/|^$build/include-roots/"
mapfile -t units < <(python3 -c '
import json, sys
units = {e["file"] for e in json.load(open(sys.argv[1]))}
print("\n".join(sorted(u for u in units if "/tests/layers/" not in u)))' "$build/compile_commands.json")
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0
# Including a .cpp is what a batch is made of, so that check is off here.
printf '%s\n' "${units[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet \
    --config-file="$root/.clang-tidy" --header-filter="$filter" --checks=-bugprone-suspicious-include \
    --warnings-as-errors='*' >"$out" 2> >(grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2) ||
    status=$?
# The same header is reached from many batches: each finding once.
awk '/: (warning|error): / { if (seen[$0]++) { skip = 1; next } skip = 0 } !skip' "$out"
if ((status != 0)); then
    echo "clang-tidy: findings above (or a file it could not read)" >&2
    exit 1
fi
echo "clang-tidy: ${#units[@]} batches, no finding"
