#!/usr/bin/env bash
# Sets up a fresh machine, builds, then imports a small sample practice into a
# new Paradox base.
#
#   scripts/demo.sh [FOLDER]     FOLDER defaults to demo/ in the working tree
#
# FOLDER/export receives the sample export (its letters in export/Courrier),
# FOLDER/base a fresh base (an old one is removed first), FOLDER/import.log
# what the import printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build_dir=${QN_BUILD_DIR:-build}
qnimport="$PWD/$build_dir/app/qnimport"
"$qnimport" --version

demo=${1:-demo}
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
rm -rf "$demo/export" "$demo/base"

"$qnimport" sample --out "$demo/export" --scale 0.01
"$qnimport" init-base "$demo/base"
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
