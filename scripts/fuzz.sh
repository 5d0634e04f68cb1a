#!/usr/bin/env bash
# Builds the libFuzzer targets of tools/fuzz with clang into build-fuzz/ (or
# $QN_FUZZ_BUILD_DIR), every layer under ASan and UBSan, and runs each for
# SECONDS (default 30) from its seeds in tools/fuzz/corpus/<name>/. Inputs
# found on the way go to <build>/corpus/<name>/, never into the seeds. Any
# crash, sanitizer report, leak or input slower than 60 s fails the script;
# the input that did it is kept in <build>/artifacts/<name>/ and can be
# replayed with `<build>/tools/fuzz/fuzz_<name> FILE`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-30}
build_dir=${QN_FUZZ_BUILD_DIR:-build-fuzz}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

# name and the longest input worth trying: an export or settings file of a few
# lines, one statement, a small table with its memo file.
fuzzers=(
  "export_reader 4096"
  "paradox_reader 20000"
  "settings_file 2048"
  "local_sql_parser 512"
)

targets=()
for entry in "${fuzzers[@]}"; do targets+=("fuzz_${entry%% *}"); done

start=$SECONDS
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQN_BUILD_FUZZERS=ON \
  -DQN_BUILD_TESTS=OFF -DQN_WERROR="$werror" ${QN_CMAKE_ARGS:-} >/dev/null
nice cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}"
echo "fuzz: built in $((SECONDS - start)) s"

# The Paradox and settings targets write their files under TMPDIR: memory is
# faster than the disk.
scratch=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo /tmp )/qnimport-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failed=()
for entry in "${fuzzers[@]}"; do
  name=${entry%% *}
  max_len=${entry##* }
  corpus=$build_dir/corpus/$name
  artifacts=$build_dir/artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  log=$build_dir/fuzz_$name.log
  if TMPDIR=$scratch "$build_dir/tools/fuzz/fuzz_$name" "$corpus" "tools/fuzz/corpus/$name" \
      -max_total_time="$seconds" -max_len="$max_len" -timeout=60 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    echo "fuzz: $name: ${runs:-?} runs, ${speed:-?} per second, corpus of $(ls "$corpus" | wc -l) inputs"
  else
    echo "fuzz: $name FAILED; the input is kept in $artifacts/; the end of its log ($log):"
    tail -n 60 "$log"
    failed+=("$name")
  fi
done

echo "fuzz: $(( ${#fuzzers[@]} - ${#failed[@]} )) passed, ${#failed[@]} failed"
((${#failed[@]} == 0))
