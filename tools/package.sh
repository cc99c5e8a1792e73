#!/usr/bin/env bash
# Builds the Debian packages korvel and korvel-server into dist/ (or $KORVEL_DIST_DIR), checks them
# with lintian (no error allowed) and runs the package test on exactly these files: unpacked, the
# server answers a real call and the client's desktop entry is valid.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh" --package
build=${KORVEL_BUILD_DIR:-$root/build}
dist=${KORVEL_DIST_DIR:-$root/dist}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
# The two programs and the package test; CPack strips the programs.
cmake --build "$build" -j "$(nproc)" --target korvel korvel-server package_tests

rm -rf "$dist"
mkdir -p "$dist"
(cd "$build" && cpack -G DEB -B "$dist/.cpack")
mv "$dist"/.cpack/*.deb "$dist"/
rm -rf "$dist/.cpack"

echo "== lintian"
lintian --fail-on error --info "$dist"/*.deb

echo "== package test"
cd "$build"
KORVEL_PACKAGE_DIR="$dist" QT_QPA_PLATFORM=offscreen ctest -R '^package_tests$' --output-on-failure
echo "Packages:"
ls -1 "$dist"/*.deb
