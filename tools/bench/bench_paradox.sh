#!/usr/bin/env bash
# Builds and runs the Paradox table benchmark (Paradox files against SQLite).
#   tools/bench/bench_paradox.sh [BUILD_DIR] [APPENDS] [MEMO_APPENDS] [MEMO_ROWS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${1:-build}
shift || true
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target bench_paradox -j2 >/dev/null
folder=$(mktemp -d "${TMPDIR:-/tmp}/bench_paradox.XXXXXX")
trap 'rm -rf "$folder"' EXIT
"$build_dir/tools/bench/bench_paradox" "$folder" "$@"
