#!/usr/bin/env bash
# Draws the window before and after a run on a small sample practice, into
# docs/window-before.png and docs/window-after.png. Needs a build folder
# (QN_BUILD_DIR, default build/) and xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QN_BUILD_DIR:-build}
cmake --build "$build_dir" --target window_screenshot
xvfb-run -a -s "-screen 0 800x600x24" "$build_dir/tests/app/window_screenshot" docs
