#!/usr/bin/env bash
# Builds the tests of the lower layers (platform, exportfiles, engine with
# its Paradox tables and their kill test, database) with clang under ASan
# and UBSan into build-asan/ (or $QN_ASAN_BUILD_DIR) and runs them. Any
# sanitizer report fails its test. The PostgreSQL tests run on the server
# named by QNIMPORT_TEST_PG, or on a throwaway one started here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/sanitized-build.sh
build_dir=${QN_ASAN_BUILD_DIR:-build-asan}
layers=(platform exportfiles engine database)

start=$SECONDS
sanitized_configure "$build_dir" "-fsanitize=address,undefined -fno-sanitize-recover=undefined"
targets=()
for layer in "${layers[@]}"; do targets+=("tests/$layer/all"); done
nice cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}"
echo "sanitize: built in $((SECONDS - start)) s"

sanitized_test_environment
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:check_initialization_order=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

start=$SECONDS
status=0
for layer in "${layers[@]}"; do
  # A second try only for a test that failed once: the sanitizers slow every
  # process down, which a wait on the server's side can take for a failure.
  ctest --test-dir "$build_dir/tests/$layer" --output-on-failure -j"$(nproc)" --repeat until-pass:2 || status=1
done
echo "sanitize: ran in $((SECONDS - start)) s"
exit "$status"
