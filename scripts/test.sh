#!/bin/sh
# Installs what is missing, builds everything and runs the whole test suite.
# KESTRIX_SANITIZE=1 builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
if [ "${KESTRIX_SANITIZE:-0}" = "1" ]; then
  BUILD=build-sanitize
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRIX_SANITIZE=ON
else
  BUILD=build
  # Warnings are errors here, so that the suite that CI runs keeps the code warning-free.
  cmake -S . -B "$BUILD" -G Ninja -DKESTRIX_WERROR=ON
fi
cmake --build "$BUILD"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
