# Sourced by the sanitizer scripts (sanitize.sh, tsan.sh): one home for what
# their builds and their test runs share.

# Configures BUILD_DIR with clang, FLAGS given to the compiler and the
# linker; warnings are errors under CI=true.
sanitized_configure() {
  local build_dir=$1 flags=$2 werror=OFF
  [ "${CI:-}" = "true" ] && werror=ON
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQN_WERROR="$werror" \
    -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" ${QN_CMAKE_ARGS:-} >/dev/null
}

# The tests' surroundings: the PostgreSQL server named by QNIMPORT_TEST_PG,
# or a throwaway one stopped when the script ends; no display; the shared
# sample folder beside the checkout.
sanitized_test_environment() {
  if [ -z "${QNIMPORT_TEST_PG:-}" ]; then
    source scripts/pg-test-server.sh
    pg_test_server_start
    trap pg_test_server_stop EXIT
  fi
  export QT_QPA_PLATFORM=offscreen
  export QNIMPORT_SHARED_DIR=${QNIMPORT_SHARED_DIR:-$(cd .. && pwd)/shared}
}
