#!/bin/sh
# Installs what is missing, builds the editor and starts it; arguments go to the program.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
exec build/src/main/kestrix "$@"
