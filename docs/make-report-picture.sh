#!/usr/bin/env bash
# Draws the run's page (the HTML report beside the account) of an import of
# the small sample practice into a new Paradox base, into
# docs/run-report.png, with headless Chromium. Needs a build folder
# (QN_BUILD_DIR, default build/) and chromium (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QN_BUILD_DIR:-build}
cmake --build "$build_dir" --target qnimport
program=$(realpath "$build_dir/app/qnimport")
docs=$(realpath docs)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(
  cd "$work"
  "$program" sample --out Export-cabinet >/dev/null
  "$program" init-base Base >/dev/null
  "$program" import --export Export-cabinet --base Base --yes --no-backup >/dev/null 2>&1
  page=$(ls Base/qnimport-*.html)
  chromium --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/profile" \
    --hide-scrollbars --window-size=1000,2700 --screenshot="$docs/run-report.png" "file://$work/$page" 2>/dev/null
)
echo "docs/run-report.png"
