#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that a job of scripts/run.sh needs and that
# are missing: `bash scripts/setup.sh JOB` (main, demo, docs, package, test,
# bench, or all, the default), from the sections of scripts/packages.txt.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
job=${1:-all}
case "$job" in
  main|demo) sections=(build) ;;
  docs) sections=(build docs) ;;
  package) sections=(build package) ;;
  test) sections=(build docs package test) ;;
  bench) sections=(build bench) ;;
  all) sections=(build docs package test bench) ;;
  *) echo "usage: scripts/setup.sh [main|demo|docs|package|test|bench|all]" >&2; exit 2 ;;
esac
wanted() {
  local s
  for s in "${sections[@]}"; do [[ "$s" == "$1" ]] && return 0; done
  return 1
}
missing=()
section=""
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  if [[ "$pkg" =~ ^\[(.*)\]$ ]]; then
    section=${BASH_REMATCH[1]}
    continue
  fi
  wanted "$section" || continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$here/packages.txt"
if ((${#missing[@]})); then
  # each package once, in the order of the file
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
