#!/usr/bin/env bash
# Sets up a fresh machine, builds, then imports a small sample practice into a
# new Paradox base.
#
#   scripts/demo.sh [FOLDER]     FOLDER defaults to demo/ in the working tree
#
# FOLDER/export receives the sample export (its letters in export/Courrier),
# FOLDER/base a fresh base (an old one is removed first), FOLDER/import.log
# what the import printed.
#
# Only the program is built (no tests, no benchmarks), with what
# `cmake --install` installs beside it; quietly: one line per phase, the
# build's output only when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QN_BUILD_DIR:-build}

echo "demo: installing what is missing"
scripts/install-deps.sh
echo "demo: building the program into $build_dir/"
mkdir -p "$build_dir"
build_log=$build_dir/demo-build.log
# With what `cmake --install` puts beside it (man page, completion, icons).
if ! scripts/build.sh qnimport install_files >"$build_log" 2>&1; then
  cat "$build_log"
  echo "demo: the build failed (its output above, also in $build_log)" >&2
  exit 1
fi
qnimport="$(cd "$build_dir" && pwd)/app/qnimport"
echo "demo: built $("$qnimport" --version)"

demo=${1:-demo}
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
rm -rf "$demo/export" "$demo/base"

echo "demo: writing a sample practice into $demo/export"
"$qnimport" sample --out "$demo/export" --scale 0.01
echo "demo: creating a Paradox base in $demo/base"
"$qnimport" init-base "$demo/base"
echo "demo: importing"
status=0
"$qnimport" import --export "$demo/export" --letters "$demo/export/Courrier" \
  --base "$demo/base" --yes >"$demo/import.log" 2>&1 || status=$?

echo
echo "== Journal de l'importation ($demo/import.log)"
cat "$demo/import.log"
echo
echo "== La base : $demo/base"
echo "La fenêtre sur les mêmes dossiers : $qnimport"
echo "  « A partir de » $demo/export/   « Courrier » $demo/export/Courrier/   « Dans » $demo/base/"
echo "Le contenu d'une table : $qnimport dump $demo/base/MEDECINS.DB"
exit "$status"
