#!/bin/sh
# A recipe against the same chain written out: kestrix-batch --recipe white-mat and the two
# solid-frame steps of that recipe as a chain, over the same pictures, taking turns. The recipe is
# read once per run, so the two should cost the same.
#   bench/recipe.sh [build folder]      RUNS (default 5), COUNT pictures (default 30), SIDE (default 1600)
set -e
BUILD="${1:-build}"
BATCH="$BUILD/src/batch/kestrix-batch"
RUNS="${RUNS:-5}"
COUNT="${COUNT:-30}"
SIDE="${SIDE:-1600}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

mkdir -p "$WORK/in"
"$BATCH" resize --width "$SIDE" --height "$((SIDE * 2 / 3))" tests/data/valid/flower.jpg -o "$WORK/photo.jpg"
i=0
while [ "$i" -lt "$COUNT" ]; do
  cp "$WORK/photo.jpg" "$WORK/in/photo$i.jpg"
  i=$((i + 1))
done

# The recipe's steps, as its file says them.
CHAIN="$(grep -v '^#' recipes/white-mat.recipe | grep -v '^title:' | sed '/^$/d' | paste -sd'+' - | sed 's/+/ + /g')"

seconds() { # command... : wall seconds of one run
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'), load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$COUNT pictures of ${SIDE} px, $RUNS runs each, taking turns"
: >"$WORK/recipe.txt"
: >"$WORK/chain.txt"
run=0
while [ "$run" -lt "$RUNS" ]; do
  rm -rf "$WORK/out" && mkdir "$WORK/out"
  seconds "$BATCH" --recipe white-mat "$WORK"/in/*.jpg -d "$WORK/out" >>"$WORK/recipe.txt"
  rm -rf "$WORK/out" && mkdir "$WORK/out"
  # shellcheck disable=SC2086 # the chain is words on purpose
  seconds "$BATCH" $CHAIN "$WORK"/in/*.jpg -d "$WORK/out" >>"$WORK/chain.txt"
  run=$((run + 1))
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
recipe=$(median "$WORK/recipe.txt")
chain=$(median "$WORK/chain.txt")
echo "recipe: ${recipe} s, chain: ${chain} s, recipe / chain: $(awk -v r="$recipe" -v c="$chain" 'BEGIN { printf "%.3f", r / c }')"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
