#!/bin/sh
# Fails when clang-format would change a C++ file of the repository: the tree stays as .clang-format
# lays it out. `clang-format -i FILE` mends a file it names.
set -e
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h'
else
  find src tests bench fuzz collections \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 clang-format --dry-run --Werror
