#!/usr/bin/env bash
# Configures and builds qnimport into build/ (or $QN_BUILD_DIR): everything,
# or only the targets named (scripts/build.sh qnimport: the program alone),
# with $QN_JOBS jobs at once (all the cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QN_BUILD_DIR:-build}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B "$build_dir" -G Ninja -DQN_WERROR="$werror" ${QN_CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j"${QN_JOBS:-$(nproc)}" ${1:+--target "$@"}
