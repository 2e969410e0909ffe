#!/bin/sh
# Time and peak memory of `kestrix-batch info` on an 11000 x 11000 JPEG, PNG and GIF, which info
# describes from their headers, beside `info --palette`, which needs the pixels and so decodes the
# whole picture.
#
# usage: bench/info_memory.sh [build folder holding src/batch/kestrix-batch]   (default: build)
# BATCH=PROGRAM measures another kestrix-batch (an older one, say) on the same pictures.
# RUNS (default 3) runs of each; prints the median wall-clock time and the largest peak resident
# memory, as /usr/bin/time measures them. The picture is made with the program itself.
set -eu

BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
MAKER="$BUILD/src/batch/kestrix-batch"
BATCH=${BATCH:-$MAKER}
RUNS=${RUNS:-3}
[ -x /usr/bin/time ] || { echo "info_memory.sh: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
[ -x "$MAKER" ] || { echo "info_memory.sh: build $MAKER first (ninja kestrix-batch)" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

# A 2 x 2 BMP, spread to 11000 x 11000 and written as a JPEG, a PNG and a GIF.
{
    printf 'BM\106\000\000\000\000\000\000\000\066\000\000\000'
    printf '\050\000\000\000\002\000\000\000\002\000\000\000\001\000\030\000'
    printf '\000\000\000\000\020\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000'
    printf '\000\000\377\000\377\000\000\000\377\000\000\377\377\377\000\000'
} >"$WORK/seed.bmp"
for kind in jpg png gif; do
    "$MAKER" resize --width 11000 --height 11000 --no-keep-aspect --method bilinear "$WORK/seed.bmp" \
        -o "$WORK/big.$kind"
done

# measure NAME COMMAND...: median seconds and largest peak MB of RUNS runs
measure() {
    name=$1
    shift
    : >"$WORK/times"
    peak=0
    i=0
    while [ $i -lt "$RUNS" ]; do
        /usr/bin/time -f '%e %M' -o "$WORK/one" "$@" >/dev/null 2>&1 || true
        read -r seconds kb <"$WORK/one"
        echo "$seconds" >>"$WORK/times"
        [ "$kb" -gt "$peak" ] && peak=$kb
        i=$((i + 1))
    done
    median=$(sort -n "$WORK/times" | sed -n "$(((RUNS + 1) / 2))p")
    printf '%-28s %8s s %8d MB\n' "$name" "$median" $((peak / 1024))
}

for kind in jpg png gif; do
    echo "big.$kind: 11000 x 11000, $(($(wc -c <"$WORK/big.$kind") / 1024)) KB"
    "$BATCH" info "$WORK/big.$kind"
    measure "info" "$BATCH" info "$WORK/big.$kind"
    # The palette needs the pixels: this is the full decode info did for every file before.
    measure "info --palette (full decode)" "$BATCH" info --palette "$WORK/big.$kind"
done
