#!/bin/sh
# Peak memory of kestrix-batch on a tiny animated GIF whose frames are all screen-sized: 24
# one-pixel frames on an 11000 x 11000 screen (about 200 bytes). Reading all its frames is over
# the kit's budget for one read of every frame, so the conversion must fail early with a message
# and stay far below the 2.9 GB that holding every frame would take.
#
# usage: bench/frames_memory.sh [build folder holding src/batch/kestrix-batch]   (default: build)
# Prints the peak resident memory and fails when it reaches LIMIT_MB (default 300).
set -eu

BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BATCH="$BUILD/src/batch/kestrix-batch"
LIMIT_MB=${LIMIT_MB:-300}
[ -x /usr/bin/time ] || { echo "frames_memory.sh: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
[ -x "$BATCH" ] || { echo "frames_memory.sh: build $BATCH first (ninja kestrix-batch)" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

# GIF89a, an 11000 x 11000 screen with two global colours, then 24 one-pixel images whose
# compressed data is the codes clear, 0, end.
{
    printf 'GIF89a\370\052\370\052\200\000\000\000\000\000\377\377\377'
    i=0
    while [ $i -lt 24 ]; do
        printf '\054\000\000\000\000\001\000\001\000\000\002\002\104\001\000'
        i=$((i + 1))
    done
    printf '\073'
} >"$WORK/bomb.gif"

status=0
/usr/bin/time -f '%M' -o "$WORK/peak" "$BATCH" convert --all-frames "$WORK/bomb.gif" -o "$WORK/pages.tif" \
    2>"$WORK/stderr" || status=$?
peak_mb=$(($(tail -n 1 "$WORK/peak") / 1024))
echo "bomb.gif ($(wc -c <"$WORK/bomb.gif") bytes), convert --all-frames: exit $status, peak memory $peak_mb MB"
sed 's/^/  /' "$WORK/stderr"
[ "$status" -ne 0 ] || { echo "frames_memory.sh: the conversion should have been refused" >&2; exit 1; }
[ ! -e "$WORK/pages.tif" ] || { echo "frames_memory.sh: a result was written" >&2; exit 1; }
[ "$peak_mb" -lt "$LIMIT_MB" ] || { echo "frames_memory.sh: peak memory $peak_mb MB is not under $LIMIT_MB MB" >&2; exit 1; }
