#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over the given files (default: every .cpp of
# app/, server/, protocol/ and tools/). It needs compile commands without GCC's precompiled headers,
# so it configures build-tidy/ for itself (nothing is built there), every time, so that files and include
# roots added since the last run are known.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tidy -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVINE_PCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
files=("$@")
[[ ${#files[@]} -gt 0 ]] || mapfile -t files < <(git ls-files 'app/*.cpp' 'server/*.cpp' 'protocol/*.cpp' 'tools/*.cpp')
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p build-tidy --quiet 2>/dev/null
