#!/bin/sh
# Installs what is missing, checks that the C++ files are formatted as .clang-format says and that no
# includes go round in a loop, builds everything and runs the whole test suite, then builds the tests
# again with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test that needs no display
# under them. KESTRIX_SANITIZE=0 skips the sanitizer run; KESTRIX_SANITIZE=only runs nothing else.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The compiler cache keys on paths relative to the clone, so that every clone of the project shares
# what any of them compiled once.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
./scripts/check_format.sh
./scripts/check_includes.py
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
JOBS="$(nproc)"
SANITIZE="${KESTRIX_SANITIZE:-1}"

if [ "$SANITIZE" != "only" ]; then
  # Warnings are errors here, so that the suite that CI runs keeps the code warning-free.
  cmake -S . -B build -G Ninja -DKESTRIX_WERROR=ON
  cmake --build build
  ctest --test-dir build --output-on-failure -j "$JOBS"
fi

if [ "$SANITIZE" != "0" ]; then
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRIX_SANITIZE=ON
  cmake --build build-sanitize
  # The tests that drive a real display with timed input are too slow to run sanitized.
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-sanitize --output-on-failure -j "$JOBS" --label-exclude display
fi
