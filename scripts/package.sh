#!/bin/sh
# Builds the Debian package (build-package/kestrix_VERSION_ARCH.deb) in a build folder of its own and
# checks it with lintian. Installs the packaging tools it needs besides the build's own.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# dpkg-shlibdeps (dpkg-dev) works out the library dependencies; lintian checks the package.
missing=""
for p in dpkg-dev lintian; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
fi
BUILD=build-package
# The same optimisation as the everyday build, so that ccache shares its objects; cpack strips the
# programs.
LAUNCHER=""
command -v ccache >/dev/null && LAUNCHER="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DKESTRIX_TESTS=OFF $LAUNCHER
cmake --build "$BUILD"
(cd "$BUILD" && rm -f kestrix_*.deb && cpack -G DEB)
lintian --fail-on error "$BUILD"/kestrix_*.deb
ls "$BUILD"/kestrix_*.deb
