#!/usr/bin/env bash
# Installs what qnimport needs to build and test on Debian 12. Idempotent and
# quiet: it asks apt only for the packages that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools
  qt6-translations-l10n  # Qt's own texts in French (qtbase_fr): file dialog, context menus
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc
  unixodbc tdsodbc odbc-postgresql
  python3 openssl  # the stand-in SQL Server of the shared folder (tools/tds) and its certificates
  libgtest-dev
  pxlib-dev
  libmimalloc-dev  # the program's allocator
  sqlite3 libsqlite3-dev
  unixodbc-dev  # statements run through the ODBC interface itself (engine/sql/odbc_statement.h)
  libpq-dev  # the write queue's statements on PostgreSQL
  postgresql
  xvfb xauth
  chromium fonts-dejavu-core  # the run's HTML page rendered by a real browser in the tests
  clang libclang-rt-14-dev llvm  # sanitizer and fuzzer builds; llvm-symbolizer for their reports
  librsvg2-bin groff-base  # the icon's PNG sizes; the man page's check
  dpkg-dev desktop-file-utils appstream lintian  # the Debian package and its checks (scripts/package.sh)
  git clang-format  # the format check of the lines a change touches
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
