#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over the whole tree (app, server, protocol, rules, tools,
# bench, fuzz and tests) and fails on any finding or any file it cannot read; the web adapters too, from the
# web tree's compile commands, when that tree is there (build-web).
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

# The browser's adapters (app/platform/web) are built by the web tree alone (cmake --preset web): checked
# with its compile commands, as clang sees them for Emscripten's target and headers.
web="$root/build-web"
if [[ -f "$web/compile_commands.json" ]]; then
    mapfile -t web_units < <(python3 -c '
import json, shlex, sys
for e in json.load(open(sys.argv[1])):
    if "/app/platform/web/" not in e["file"]: continue
    args, out, skip = shlex.split(e["command"])[1:], [], False
    for a in args:
        if skip: skip = False; continue
        if a in ("-o", "-MF", "-MT", "-c"): skip = True; continue
        if a == "-MD" or a == e["file"]: continue
        out.append(a)
    print(e["file"] + "\t" + " ".join(shlex.quote(a) for a in out))' "$web/compile_commands.json")
    sysroot=/usr/share/emscripten/cache/sysroot
    target=(-target wasm32-unknown-emscripten -DEMSCRIPTEN -D__EMSCRIPTEN__ -D__EMSCRIPTEN_major__=3
        -D__EMSCRIPTEN_minor__=1 -D__EMSCRIPTEN_tiny__=6 -D_LIBCPP_ABI_VERSION=2 -Dunix -D__unix -D__unix__
        -fexceptions "--sysroot=$sysroot" -Xclang -iwithsysroot/include/compat -nostdinc++
        -isystem "$sysroot/include/c++/v1")
    for unit in "${web_units[@]}"; do
        file="${unit%%$'\t'*}"
        eval "flags=(${unit#*$'\t'})"
        (cd "$web" && clang-tidy --quiet --config-file="$root/.clang-tidy" --header-filter="^$root/app/" \
            --warnings-as-errors='*' "$file" -- "${target[@]}" "${flags[@]}") 2> >(grep -vE '^[0-9]+ warnings? generated\.$' >&2) ||
            status=1
    done
    if ((status != 0)); then
        echo "clang-tidy: findings above in the web adapters" >&2
        exit 1
    fi
    echo "clang-tidy: ${#web_units[@]} web files, no finding"
fi
