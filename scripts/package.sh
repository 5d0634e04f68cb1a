#!/usr/bin/env bash
# Builds the Debian package of qnimport into build-package/ (or
# $QN_PACKAGE_BUILD_DIR) and checks it: a build of the program alone (-O2)
# with Debian's hardening flags, `cpack -G DEB`, then the files the package
# must hold, its dependencies, the desktop entry (desktop-file-validate), the
# metainfo (appstreamcli), the man page (groff, every warning on), the
# completion (bash), the program it installs, and the package as a whole
# (lintian: an error or a warning fails). Prints a line per phase and the
# package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_dir=${QN_PACKAGE_BUILD_DIR:-build-package}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
mkdir -p "$build_dir"
log=$(cd "$build_dir" && pwd)/package.log

quietly() {
  "$@" >"$log" 2>&1 || { cat "$log"; echo "package: failed: $*" >&2; exit 1; }
}

echo "package: building the program (hardened) into $build_dir/"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
quietly cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQN_BUILD_TESTS=OFF -DQN_WERROR="$werror" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
quietly nice cmake --build "$build_dir" -j"${QN_JOBS:-$(nproc)}"
echo "package: cpack -G DEB"
rm -f "$build_dir"/qnimport_*.deb
(cd "$build_dir" && quietly cpack -G DEB)
deb=$(ls "$build_dir"/qnimport_*.deb)

echo "package: checking $deb"
failed=0
fail() { echo "package: $*" >&2; failed=1; }
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
id=fr.qnimport.qnimport
for file in usr/bin/qnimport usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/$id.png \
    usr/share/man/man1/qnimport.1.gz usr/share/bash-completion/completions/qnimport \
    usr/share/doc/qnimport/copyright usr/share/doc/qnimport/changelog.Debian.gz; do
  grep -qx "./$file" <<<"$contents" || fail "$file is missing from the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc \
    unixodbc tdsodbc libmimalloc2.0 libpq5 qt6-qpa-plugins; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "the package does not depend on $package ($depends)"
done

root=$(mktemp -d /tmp/qnimport-package.XXXXXX)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate refused the desktop entry"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" >"$log" 2>&1 ||
  { cat "$log"; fail "appstreamcli refused the metainfo"; }
warnings=$(zcat "$root/usr/share/man/man1/qnimport.1.gz" | groff -k -man -Tutf8 -ww -z 2>&1) ||
  fail "groff failed on the man page"
[ -z "$warnings" ] || fail "the man page: $warnings"
bash -n "$root/usr/share/bash-completion/completions/qnimport" || fail "the completion is no bash"
version=$("$root/usr/bin/qnimport" --version) || fail "the installed program does not start"
lintian --fail-on error,warning "$deb" >"$log" 2>&1 || { cat "$log"; fail "lintian found errors or warnings"; }

((failed == 0)) || exit 1
echo "package: $deb ($version, $(du -h "$deb" | cut -f1)): its files, desktop entry, metainfo, man page and lintian checked"
