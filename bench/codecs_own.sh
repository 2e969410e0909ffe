#!/bin/sh
# Times the kit's BMP, TGA and PCX decoding and encoding of a 6000 x 4000 photo-like picture (24
# bits and an 8-bit palette copy) beside ImageMagick and GraphicsMagick, each a whole process run
# by hyperfine on the same files; hyperfine prints each group relative to its fastest command.
#
#   bench/codecs_own.sh [BUILD_DIR]   (a build configured with -DKESTRIX_BENCH=ON; default build)
#
# Encoding reads the 24-bit BMP (or its 8-bit twin) on every side, so it also counts one BMP read.
# Then bench_codecs_own itself reports the in-memory times of every format.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
tool=$build/bench/bench_codecs_own
[ -x "$tool" ] || { echo "codecs_own.sh: $tool not found; build the target bench_codecs_own first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "codecs_own.sh: hyperfine is missing (scripts/install-bench-deps.sh)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-codecs-own-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$tool" --write-files="$work"
cd "$work"

# compare NAME KIT_ARGUMENTS IM_ARGUMENTS: the kit, then each peer that is installed.
compare() {
  name=$1 kit=$2 peer=$3
  set -- -n "kit $name" "$tool $kit"
  command -v convert-im6.q16 >/dev/null && set -- "$@" -n "imagemagick $name" "convert-im6.q16 $peer"
  command -v gm >/dev/null && set -- "$@" -n "graphicsmagick $name" "gm convert $peer"
  hyperfine --style basic --warmup 1 --runs "${RUNS:-5}" "$@"
}

for photo in photo photo8; do
  for format in bmp tga pcx; do
    compare "decode $photo.$format" "--decode $photo.$format" "$photo.$format null:"
    [ $format = bmp ] && continue
    compare "encode $photo.$format" "--convert $photo.bmp out.$format" "$photo.bmp out.$format"
  done
done

echo
"$tool" --benchmark_repetitions="${REPETITIONS:-3}" --benchmark_report_aggregates_only=true
