#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/deps/*.txt that are not installed yet (what the
# build, the tests and ./run need). Lists named as arguments (relative to scripts/deps, such as
# extra/bench.txt) are installed instead: tools used by hand keep their packages there.
# Runs apt-get update at most once, and only when something is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
lists=("$here"/deps/*.txt)
if [[ $# -gt 0 ]]; then
    lists=()
    for name in "$@"; do lists+=("$here/deps/$name"); done
fi
mapfile -t wanted < <(cat "${lists[@]}" | sed 's/#.*//' | awk 'NF {print $1}' | sort -u)
missing=()
for pkg in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
