#!/bin/sh
# Peak memory of kestrix-batch on tiny animated GIFs whose frames are all screen-sized:
# - 24 one-pixel frames on an 11000 x 11000 screen (380 bytes). Reading all its frames is over
#   the kit's budget for one read of every frame, so the conversion must fail early with a message
#   and stay far below the 2.9 GB that holding every frame would take (LIMIT_MB, default 300).
# - 40 one-pixel frames on a 4000 x 3000 screen, within the budget: converted to a 40-page TIFF one
#   frame at a time, it must stay far below the 480 MB that holding every frame would take
#   (PAGES_LIMIT_MB, default 120).
#
# usage: bench/frames_memory.sh [build folder holding src/batch/kestrix-batch]   (default: build)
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

# GIF89a, a screen (width and height as octal escapes of their little-endian bytes) with two global
# colours, then one-pixel images whose compressed data is the codes clear, 0, end.
make_gif() { # screen-bytes frames file
    {
        printf "GIF89a$1\\200\\000\\000\\000\\000\\000\\377\\377\\377"
        i=0
        while [ $i -lt "$2" ]; do
            printf '\054\000\000\000\000\001\000\001\000\000\002\002\104\001\000'
            i=$((i + 1))
        done
        printf '\073'
    } >"$3"
}
make_gif '\370\052\370\052' 24 "$WORK/bomb.gif"
make_gif '\240\017\270\013' 40 "$WORK/long.gif"

status=0
/usr/bin/time -f '%M' -o "$WORK/peak" "$BATCH" convert --all-frames "$WORK/bomb.gif" -o "$WORK/pages.tif" \
    2>"$WORK/stderr" || status=$?
peak_mb=$(($(tail -n 1 "$WORK/peak") / 1024))
echo "bomb.gif ($(wc -c <"$WORK/bomb.gif") bytes), convert --all-frames: exit $status, peak memory $peak_mb MB"
sed 's/^/  /' "$WORK/stderr"
[ "$status" -ne 0 ] || { echo "frames_memory.sh: the conversion should have been refused" >&2; exit 1; }
[ ! -e "$WORK/pages.tif" ] || { echo "frames_memory.sh: a result was written" >&2; exit 1; }
[ "$peak_mb" -lt "$LIMIT_MB" ] || { echo "frames_memory.sh: peak memory $peak_mb MB is not under $LIMIT_MB MB" >&2; exit 1; }

PAGES_LIMIT_MB=${PAGES_LIMIT_MB:-120}
/usr/bin/time -f '%M' -o "$WORK/peak" "$BATCH" convert --all-frames "$WORK/long.gif" -o "$WORK/pages.tif"
peak_mb=$(($(tail -n 1 "$WORK/peak") / 1024))
pages=$("$BATCH" info "$WORK/pages.tif" | cut -f 6)
[ "$pages" = 40 ] || { echo "frames_memory.sh: the TIFF has $pages pages, not 40" >&2; exit 1; }
echo "long.gif ($(wc -c <"$WORK/long.gif") bytes, 40 frames of 4000 x 3000), convert --all-frames to TIFF: peak memory $peak_mb MB"
[ "$peak_mb" -lt "$PAGES_LIMIT_MB" ] || { echo "frames_memory.sh: peak memory $peak_mb MB is not under $PAGES_LIMIT_MB MB" >&2; exit 1; }
