#!/bin/sh
# Installs what is missing, builds the editor and starts it; arguments go to the program.
set -e
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
for program in build/src/main/kestrix build/src/batch/kestrix-batch; do
  if [ -x "$program" ]; then exec "$program" "$@"; fi
done
echo "Nothing to start yet: the editor is not built in this version." >&2
exit 1
