#!/bin/sh
# Installs what is missing, builds the editor and starts it; arguments go to the program.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The compiler cache keys on paths relative to the clone, so that every clone of the project shares
# what any of them compiled once.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja
cmake --build build
exec build/src/main/kestrix "$@"
