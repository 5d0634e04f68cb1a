#!/usr/bin/env bash
# Times `qnimport sample` at a given scale (1 by default: a large practice)
# into a temporary folder, then prints the export's size.
#   tools/sample/bench_sample.sh [scale] [build folder]
set -euo pipefail
scale=${1:-1}
build=${2:-${QN_BUILD_DIR:-build}}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$(date +%s.%N)
"$build/app/qnimport" sample --out "$out/export" --scale "$scale" >/dev/null
end=$(date +%s.%N)
printf 'scale %s: %.2f s, %s, %s letter documents\n' "$scale" "$(awk "BEGIN { print $end - $start }")" \
  "$(du -sh "$out/export" | cut -f1)" "$(ls "$out/export/Courrier" | wc -l)"
