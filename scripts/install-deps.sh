#!/usr/bin/env bash
# Installs what qnimport needs to build and test on Debian 12. Idempotent and
# quiet: it asks apt only for the packages that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  unixodbc tdsodbc odbc-postgresql
  libgtest-dev
  pxlib-dev
  libmimalloc-dev  # the program's allocator
  sqlite3 libsqlite3-dev
  libpq-dev  # the write queue's statements on PostgreSQL
  postgresql
  xvfb xauth
  chromium fonts-dejavu-core  # the run's HTML page rendered by a real browser in the tests
  clang libclang-rt-14-dev llvm  # sanitizer and fuzzer builds; llvm-symbolizer for their reports
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
