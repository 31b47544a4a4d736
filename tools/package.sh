#!/usr/bin/env bash
# Builds the Debian packages for packagers: installs what is needed, builds the programs in a
# folder of their own (no tests, no benchmarks), packs them with CPack (vendra, the client, and
# vendrafn, the server's function library) and checks each with lintian. Prints their paths.
#   tools/package.sh            (VENDRA_PACKAGE_BUILD_DIR names the folder, default build-package)
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
build=${VENDRA_PACKAGE_BUILD_DIR:-build-package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DVENDRA_BUILD_TESTS=OFF -DVENDRA_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/package/vendra_*.deb "$build"/package/vendrafn_*.deb
(cd "$build" && cpack -G DEB)
for deb in "$build"/package/vendra_*.deb "$build"/package/vendrafn_*.deb; do
  lintian --fail-on error "$deb"
  echo "$deb"
done
