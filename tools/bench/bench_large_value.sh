#!/usr/bin/env bash
# The peak resident memory of an import against the size of its largest
# value (by hand, not in CI): a small sample practice, then the same with
# one value of SIZE MB (lines of 82 bytes) added: a consultation detail
# (DONNEES of "CON SOUS CONSULTATION.txt") or a prescription's remark
# (REMARQUE of "ORD PRESCRIPTION.txt"), imported into a fresh Paradox base
# and a fresh SQLite base. Prints, per flavour and value, the peak without
# the value, with it, and (peak - peak without) / size: how many times over
# the value is held at once.
#
#   tools/bench/bench_large_value.sh [SIZE_MB...] (default: 8 30)
#   QNIMPORT=path/to/qnimport FLAVOURS="paradox sqlite" VALUES="detail remark" tools/bench/bench_large_value.sh
#
# The peak is the process's maximum resident set (/usr/bin/time), which
# sees what the allocator takes from the system, whatever allocator it is;
# memory is not time: a shared machine moves it little.
set -euo pipefail
cd "$(dirname "$0")/../.."
qnimport=$(realpath "${QNIMPORT:-build/app/qnimport}")
flavours=${FLAVOURS:-paradox sqlite}
values=${VALUES:-detail remark}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(8 30)

work=$(mktemp -d "${TMPDIR:-/tmp}/bench_large_value.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QNIMPORT_ENGINE_CONFIG="$work/engine.cfg"
printf '[alias BENCH_SQLITE]\nDRIVER=SQLITE\nDATABASE NAME=%s/bench.sqlite\n' "$work" >"$work/engine.cfg"

"$qnimport" sample --out "$work/plain" --scale 0.01 >/dev/null

# Writes the sample with a value ($1: detail or remark) of $2 MB into
# $work/export. The remark goes to prescription 1's first item, linked.
export_with_value() {
  rm -rf "$work/export"
  cp -r "$work/plain" "$work/export"
  [ "$2" = 0 ] && return
  python3 - "$work/export" "$1" "$2" <<'PY'
import sys
folder, kind, mb = sys.argv[1], sys.argv[2], float(sys.argv[3])
line = b"Ligne de compte rendu, avec des mots et des chiffres 0123456789 abcdefghijklmnopq.\r\n"
text = (line * int(mb * 1024 * 1024 / len(line)))[:-2]
if kind == "detail":
    with open(folder + "/CON SOUS CONSULTATION.txt", "ab") as f:
        f.write(b"999999;1;3;\"" + text + b"\";1\r\n")
else:
    with open(folder + "/ORD PRESCRIPTION.txt", "ab") as f:
        f.write(b"999999;1;\"Nom\";;\"" + text + b"\";9\r\n")
PY
}

# The peak (KB) of an import of $work/export into a fresh base of flavour $1.
peak_of_import() {
  rm -rf "$work/base" "$work"/bench.sqlite*
  case $1 in
    paradox) "$qnimport" init-base "$work/base" >/dev/null ;;
    sqlite) "$qnimport" init-base "$work/base" --alias BENCH_SQLITE >/dev/null ;;
  esac
  /usr/bin/time -f "%M" -o "$work/rss" \
    "$qnimport" import --export "$work/export" --base "$work/base" --yes --no-backup >"$work/log" 2>&1 ||
    { echo "import failed ($1):" >&2; tail -5 "$work/log" >&2; exit 1; }
  cat "$work/rss"
}

for flavour in $flavours; do
  export_with_value detail 0
  plain=$(peak_of_import "$flavour")
  echo "$flavour: peak without a large value $((plain / 1024)) MB"
  for kind in $values; do
    for size in "${sizes[@]}"; do
      export_with_value "$kind" "$size"
      peak=$(peak_of_import "$flavour")
      awk -v f="$flavour" -v k="$kind" -v s="$size" -v p="$peak" -v b="$plain" \
        'BEGIN { printf "%s: %s of %s MB, peak %.0f MB, (peak - %.0f MB) / value = %.1f\n", f, k, s, p / 1024, b / 1024, (p - b) / 1024 / s }'
    done
  done
done
