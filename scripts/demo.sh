#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build_dir=${QN_BUILD_DIR:-build}
"$build_dir/app/qnimport" --version
