#!/usr/bin/env bash
# Checks the layers' includes, installs what is missing, checks the format of
# the lines the change touches (scripts/check-format.sh), builds, starts a
# throwaway PostgreSQL server on 127.0.0.1 for the tests of the SQL flavour,
# runs the whole suite, stops the server. Fails when the server cannot
# start: those tests do not skip.
#
# The tests of the sample files kept outside the tree (Paradox sample tables,
# stand-in servers) read them from QNIMPORT_SHARED_DIR, by default the
# shared/ folder beside the checkout. Without it they skip, and fail under
# CI=true.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/check-layers.sh
scripts/install-deps.sh
scripts/check-format.sh
scripts/build.sh
build_dir=${QN_BUILD_DIR:-build}

source scripts/pg-test-server.sh
pg_test_server_start
trap pg_test_server_stop EXIT

export QT_QPA_PLATFORM=offscreen
export QNIMPORT_SHARED_DIR=${QNIMPORT_SHARED_DIR:-$(cd .. && pwd)/shared}
if [ ! -d "$QNIMPORT_SHARED_DIR" ]; then
  what="skip"; [ "${CI:-}" = "true" ] && what="FAIL (CI=true)"
  echo "test: no shared folder at $QNIMPORT_SHARED_DIR: the tests of its sample files $what;" \
    "set QNIMPORT_SHARED_DIR to the folder that holds paradox-samples/ to run them"
fi
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
