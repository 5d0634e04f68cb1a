#!/usr/bin/env bash
# Builds the tests of the program's threads (tests/engine/sql: the
# background thread of grouped writes, the session, the writers of each
# server; the letters' documents copied ahead) with clang under
# ThreadSanitizer into build-tsan/ (or $QN_TSAN_BUILD_DIR) and runs them.
# Any report of a data race fails its test. The PostgreSQL tests run on the
# server named by QNIMPORT_TEST_PG, or on a throwaway one started here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/sanitized-build.sh
build_dir=${QN_TSAN_BUILD_DIR:-build-tsan}

start=$SECONDS
sanitized_configure "$build_dir" "-fsanitize=thread"
nice cmake --build "$build_dir" -j"$(nproc)" --target engine_sql_test letter_copies_ahead_test
echo "tsan: built in $((SECONDS - start)) s"

sanitized_test_environment
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

start=$SECONDS
status=0
# Left out: the tests that start the stand-in SQL Server through QProcess,
# whose fork in a process with threads ThreadSanitizer's runtime cannot
# follow (it stops on an internal check, not on a race).
ctest --test-dir "$build_dir/tests/engine/sql" --output-on-failure -j"$(nproc)" -E '^(OdbcStatementTest|MsSqlWriteQueueTest)\.' || status=1
ctest --test-dir "$build_dir/tests/stages" --output-on-failure -j"$(nproc)" -R '^LetterCopiesAheadTest\.' || status=1
echo "tsan: ran in $((SECONDS - start)) s"
exit "$status"
