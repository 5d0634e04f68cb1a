#!/usr/bin/env bash
# Draws the window before and after a run on a small sample practice, into
# docs/window-before.png and docs/window-after.png, with the folders of a
# technician's home, /home/technicien: a /home of its own (a new mount
# namespace, nothing of the machine's /home is touched). Needs a build folder
# (QN_BUILD_DIR, default build/), xvfb-run and unshare.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QN_BUILD_DIR:-build}
cmake --build "$build_dir" --target window_screenshot
unshare --user --map-root-user --mount sh -c '
  mount -t tmpfs tmpfs /home &&
  exec xvfb-run -a -s "-screen 0 800x600x24" "$1/tests/app/window_screenshot" docs /home/technicien' \
  sh "$build_dir"
