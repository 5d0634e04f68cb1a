#!/usr/bin/env bash
# Builds the tests of the lower layers (platform, exportfiles, engine with
# its Paradox tables and their kill test, database) with clang under ASan
# and UBSan into build-asan/ (or $QN_ASAN_BUILD_DIR) and runs them. Any
# sanitizer report fails its test. The PostgreSQL tests run on the server
# named by QNIMPORT_TEST_PG, or on a throwaway one started here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_dir=${QN_ASAN_BUILD_DIR:-build-asan}
layers=(platform exportfiles engine database)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
start=$SECONDS
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQN_WERROR="$werror" \
  -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" ${QN_CMAKE_ARGS:-} >/dev/null
targets=()
for layer in "${layers[@]}"; do targets+=("tests/$layer/all"); done
nice cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]}"
echo "sanitize: built in $((SECONDS - start)) s"

if [ -z "${QNIMPORT_TEST_PG:-}" ]; then
  source scripts/pg-test-server.sh
  pg_test_server_start
  trap pg_test_server_stop EXIT
fi

export QT_QPA_PLATFORM=offscreen
export QNIMPORT_SHARED_DIR=${QNIMPORT_SHARED_DIR:-$(cd .. && pwd)/shared}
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
