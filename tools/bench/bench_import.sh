#!/usr/bin/env bash
# The whole import against generic loaders of the same fifteen files, in one
# run (by hand, not in CI):
#   (a) qnimport import into a fresh Paradox base
#   (b) qnimport import into a fresh SQLite base
#   (c) qnimport import into a fresh PostgreSQL base, on a server with its
#       default, durable settings (fsync on)
#   (c') the same through QODBC and psqlODBC (flavour pgodbc)
#   (d) sqlite3 .import of the fifteen files in one transaction
#   (e) PostgreSQL COPY of the fifteen files
# Prints the median of each, the ratios a/d, b/d and c/e, the peak resident
# memory of each import and the records per second of each stage; then times
# (a), (b) and (c) on a sample four times the size, for the ratio of the two
# (4 when the cost is linear in the export's size), and on the sample of the
# same size with one patient of 15,000 antecedents and one consultation of
# 5,000 details more (sample --long-histories: near 1 against the plain
# sample when a row's cost is linear in its pieces).
#
#   tools/bench/bench_import.sh [SCALE] [RUNS] [BUILD_DIR]
#
# FLAVOURS="paradox sqlite" leaves PostgreSQL out (the first three by
# default); FLAVOURS="pg pgodbc" times PostgreSQL through its own client and
# through QODBC and psqlODBC, and prints the ratio c'/c.
set -euo pipefail
cd "$(dirname "$0")/../.."
scale=${1:-1}
runs=${2:-3}
build_dir=${3:-build-release}
flavours=${FLAVOURS:-paradox sqlite pg}
root=$PWD

[ -f "$build_dir/build.ninja" ] ||
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target qnimport >/dev/null
qnimport="$root/$build_dir/app/qnimport"

work=$(mktemp -d "${TMPDIR:-/tmp}/bench_import.XXXXXX")
chmod 755 "$work"  # the server runs as postgres
export QNIMPORT_ENGINE_CONFIG="$work/engine.cfg"

# A PostgreSQL server with the default settings (fsync and full page writes on).
bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
port=$((20000 + RANDOM % 20000))
mkdir -p "$work/pg"
chown postgres:postgres "$work/pg" 2>/dev/null || true
as_postgres=()
[ "$(id -u)" = 0 ] && as_postgres=(runuser -u postgres --)
"${as_postgres[@]}" "$bindir/initdb" -D "$work/pg/data" -U qnimport -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
"${as_postgres[@]}" "$bindir/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w \
  -o "-h 127.0.0.1 -p $port -k $work/pg" start >/dev/null
cleanup() {
  "${as_postgres[@]}" "$bindir/pg_ctl" -D "$work/pg/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
psql_base() { psql "host=127.0.0.1 port=$port user=qnimport dbname=$1" -qAt "${@:2}"; }

cat >"$work/engine.cfg" <<EOF
[alias BENCH_SQLITE]
DRIVER=SQLITE
DATABASE NAME=$work/bench.sqlite
[alias BENCH_PG]
DRIVER=POSTGRESQL
HOST=127.0.0.1
PORT=$port
DATABASE NAME=bench
USER NAME=qnimport
[alias BENCH_PGODBC]
DRIVER=POSTGRESQL
HOST=127.0.0.1
PORT=$port
DATABASE NAME=benchodbc
USER NAME=qnimport
ODBC DRIVER=PostgreSQL Unicode
EOF

echo "Sample of scale $scale..."
"$qnimport" sample --out "$work/export" --scale "$scale" >/dev/null
export_files=()
while IFS= read -r -d '' file; do export_files+=("$file"); done \
  < <(find "$work/export" -maxdepth 1 -name '*.txt' -print0 | sort -z)

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Times one import; leaves its timestamped output in $work/last.log and its
# peak memory (KB) in $work/last.rss.
timed_import() {
  local base=$1 start
  start=$(now)
  /usr/bin/time -f "%M" -o "$work/last.rss" \
    "$qnimport" import --export "$export_dir" --base "$base" --yes 2>/dev/null |
    perl -MTime::HiRes=time -ne '$| = 1; printf "%.4f\t%s", time, $_' >"$work/last.log"
  awk -v s="$start" -v e="$(now)" 'BEGIN { print e - s }'
}

fresh_base() {
  case $1 in
    paradox) rm -rf "$work/base-paradox"; "$qnimport" init-base "$work/base-paradox" >/dev/null ;;
    sqlite) rm -rf "$work/base-sqlite" "$work"/bench.sqlite*
            "$qnimport" init-base "$work/base-sqlite" --alias BENCH_SQLITE >/dev/null ;;
    pg) rm -rf "$work/base-pg"
        psql_base postgres -c "DROP DATABASE IF EXISTS bench" -c "CREATE DATABASE bench" 2>/dev/null
        "$qnimport" init-base "$work/base-pg" --alias BENCH_PG >/dev/null ;;
    pgodbc) rm -rf "$work/base-pgodbc"
            psql_base postgres -c "DROP DATABASE IF EXISTS benchodbc" -c "CREATE DATABASE benchodbc" 2>/dev/null
            "$qnimport" init-base "$work/base-pgodbc" --alias BENCH_PGODBC >/dev/null ;;
  esac
}

# Records per second of each stage, from the times its log lines appeared:
# a stage runs from the count line of the stage before to its own.
stage_rates() {
  awk -F'\t' '
    NR == 1 { prev = $1 }
    $2 ~ /^[0-9]+ [^:]*$/ {
      n = $2 + 0; d = $1 - prev; prev = $1
      if (d > 0) printf "    %-45s %6.2f s  %9.0f /s\n", $2, d, n / d
    }' "$work/last.log"
}

# The median time of the import into each flavour, in figure[<prefix>flavour].
declare -A figure rss
time_imports() {
  local prefix=$1 flavour times
  for flavour in $flavours; do
    times=()
    for ((i = 0; i < runs; i++)); do
      fresh_base "$flavour"
      times+=("$(timed_import "$work/base-$flavour")")
    done
    figure[$prefix$flavour]=$(printf '%s\n' "${times[@]}" | median)
    rss[$prefix$flavour]=$(cat "$work/last.rss")
    echo "qnimport import, $flavour: ${figure[$prefix$flavour]} s (runs: ${times[*]}), peak ${rss[$prefix$flavour]} KB"
    [ "$prefix" = big- ] || stage_rates
  done
}
export_dir=$work/export
time_imports ""

# (d) sqlite3 .import of the same files in one transaction.
times=()
for ((i = 0; i < runs; i++)); do
  rm -f "$work/plain.sqlite"
  {
    echo ".mode csv"
    echo ".separator ;"
    echo "BEGIN;"
    n=0
    for file in "${export_files[@]}"; do echo ".import '$file' t$((n++))"; done
    echo "COMMIT;"
  } >"$work/import.sql"
  start=$(now)
  sqlite3 "$work/plain.sqlite" <"$work/import.sql" 2>/dev/null
  times+=("$(awk -v s="$start" -v e="$(now)" 'BEGIN { print e - s }')")
done
figure[sqlite3]=$(printf '%s\n' "${times[@]}" | median)
echo "sqlite3 .import: ${figure[sqlite3]} s (runs: ${times[*]})"

# (e) PostgreSQL COPY of the same files, every column as text.
times=()
for ((i = 0; i < runs; i++)); do
  psql_base postgres -c "DROP DATABASE IF EXISTS plain" 2>/dev/null -c "CREATE DATABASE plain"
  : >"$work/copy.sql"
  n=0
  for file in "${export_files[@]}"; do
    columns=$(head -n 1 "$file" | tr -d '\r' | iconv -f WINDOWS-1252 -t UTF-8 |
      awk -F';' '{ for (i = 1; i <= NF; i++) printf "%sc%d text", (i > 1 ? ", " : ""), i }')
    echo "CREATE TABLE t$n ($columns);" >>"$work/copy.sql"
    echo "\\copy t$n FROM '$file' WITH (FORMAT csv, DELIMITER ';', HEADER true, ENCODING 'WIN1252')" >>"$work/copy.sql"
    n=$((n + 1))
  done
  start=$(now)
  psql_base plain -f "$work/copy.sql" >/dev/null 2>&1
  times+=("$(awk -v s="$start" -v e="$(now)" 'BEGIN { print e - s }')")
done
figure[copy]=$(printf '%s\n' "${times[@]}" | median)
echo "PostgreSQL COPY: ${figure[copy]} s (runs: ${times[*]})"

awk -v a="${figure[paradox]:-0}" -v b="${figure[sqlite]:-0}" -v c="${figure[pg]:-0}" -v o="${figure[pgodbc]:-0}" \
    -v d="${figure[sqlite3]}" -v e="${figure[copy]}" 'BEGIN {
  if (a) printf "a/d (Paradox / sqlite3 .import)   %.2f\n", a / d
  if (b) printf "b/d (SQLite / sqlite3 .import)    %.2f\n", b / d
  if (c) printf "c/e (PostgreSQL / COPY)           %.2f\n", c / e
  if (c && o) printf "c\x27/c (PostgreSQL ODBC / native)  %.2f\n", o / c
}'

# Linearity: the same imports on a sample four times the size.
big=$(awk -v s="$scale" 'BEGIN { print s * 4 }')
echo "Sample of scale $big..."
"$qnimport" sample --out "$work/export-big" --scale "$big" >/dev/null
export_dir=$work/export-big
time_imports big-
rm -rf "$work/export-big"
for flavour in $flavours; do
  awk -v f="$flavour" -v a="${figure[$flavour]}" -v q="${figure[big-$flavour]}" -v m="${rss[big-$flavour]}" \
    'BEGIN { printf "scale %s / scale %s, %-10s %.2f (linear: 4), peak %.0f MB\n", "'"$big"'", "'"$scale"'", f, q / a, m / 1024 }'
done

# Rows of thousands of pieces: the sample of the first size with one patient
# of 15,000 antecedents and one consultation of 5,000 details more.
echo "Sample of scale $scale with long histories..."
"$qnimport" sample --out "$work/export-long" --scale "$scale" --long-histories >/dev/null
export_dir=$work/export-long
time_imports long-
for flavour in $flavours; do
  awk -v f="$flavour" -v a="${figure[$flavour]}" -v l="${figure[long-$flavour]}" \
    'BEGIN { printf "long histories / plain, %-10s %.2f (20,000 records more)\n", f, l / a }'
done
