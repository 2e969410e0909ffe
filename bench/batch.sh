#!/bin/sh
# The classic image-library benchmark through kestrix-batch, beside libvips (a small C program on
# its C API, built here), ImageMagick (convert-im6.q16), GraphicsMagick (gm) and Pillow (Debian's
# python3-pil): load a 5000 x 5000 uncompressed tiled TIFF, crop 100 pixels off every edge, shrink
# by 10% with bilinear interpolation, sharpen with a 3 x 3 kernel, save as an uncompressed TIFF.
#
# usage: bench/batch.sh [build folder holding src/batch/kestrix-batch]   (default: build)
#
# Every tool runs RUNS times (default 5), the tools taking turns so that a busy machine slows them
# alike. The table gives the median wall-clock time, the median CPU time (user + system, which a
# shared machine disturbs less) and the largest peak resident memory, as /usr/bin/time measures them.
# Files live in memory (/dev/shm).
set -eu

BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BATCH="$BUILD/src/batch/kestrix-batch"
RUNS=${RUNS:-5}
PYTHON=/usr/bin/python3

for tool in vips convert-im6.q16 gm cc pkg-config /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "batch.sh: $tool is missing (scripts/install-bench-deps.sh)" >&2; exit 1; }
done
"$PYTHON" -c 'import PIL' 2>/dev/null || { echo "batch.sh: python3-pil is missing (scripts/install-bench-deps.sh)" >&2; exit 1; }
pkg-config --exists vips || { echo "batch.sh: libvips-dev is missing (scripts/install-bench-deps.sh)" >&2; exit 1; }
[ -x "$BATCH" ] || { echo "batch.sh: build $BATCH first (ninja kestrix-batch)" >&2; exit 1; }

WORK=$(mktemp -d /dev/shm/kestrix-batch-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM
cd "$WORK"

# A photo-like 5000 x 5000 picture: smooth colour fields from three noise layers, plus grain.
vips perlin red.v 5000 5000 --cell-size 300 --seed 1
vips perlin green.v 5000 5000 --cell-size 170 --seed 2
vips perlin blue.v 5000 5000 --cell-size 90 --seed 3
vips bandjoin "red.v green.v blue.v" fields.v
vips linear fields.v base.v 100 128 --uchar
vips gaussnoise grain.v 5000 5000 --sigma 12 --mean 0
vips add base.v grain.v sum.v
vips cast sum.v picture.v uchar
vips copy picture.v "in.tif[tile,tile-width=256,tile-height=256,compression=none]"
rm -f ./*.v

cat > vips-bench.c <<'EOF'
#include <vips/vips.h>

int main(int argc, char **argv) {
    VipsImage *in, *cropped, *shrunk, *mask, *sharpened;
    if (argc != 3 || VIPS_INIT(argv[0])) return 1;
    if (!(in = vips_image_new_from_file(argv[1], "access", VIPS_ACCESS_SEQUENTIAL, NULL))) vips_error_exit(NULL);
    if (vips_crop(in, &cropped, 100, 100, in->Xsize - 200, in->Ysize - 200, NULL)) vips_error_exit(NULL);
    if (vips_resize(cropped, &shrunk, 0.9, "kernel", VIPS_KERNEL_LINEAR, NULL)) vips_error_exit(NULL);
    mask = vips_image_new_matrixv(3, 3, -1.0, -1.0, -1.0, -1.0, 15.0, -1.0, -1.0, -1.0, -1.0);
    vips_image_set_double(mask, "scale", 7);
    if (vips_conv(shrunk, &sharpened, mask, "precision", VIPS_PRECISION_INTEGER, NULL)) vips_error_exit(NULL);
    if (vips_image_write_to_file(sharpened, argv[2], NULL)) vips_error_exit(NULL);
    return 0;
}
EOF
# shellcheck disable=SC2046
cc -O2 vips-bench.c -o vips-bench $(pkg-config --cflags --libs vips)

cat > pillow-bench.py <<'EOF'
import sys
from PIL import Image, ImageFilter

picture = Image.open(sys.argv[1])
width, height = picture.size
picture = picture.crop((100, 100, width - 100, height - 100))
width, height = picture.size
picture = picture.resize((int(width * 0.9), int(height * 0.9)), Image.BILINEAR)
picture = picture.filter(ImageFilter.Kernel((3, 3), (-1, -1, -1, -1, 15, -1, -1, -1, -1), 7))
picture.save(sys.argv[2], compression="raw")
EOF

SHARPEN=-1,-1,-1,-1,15,-1,-1,-1,-1
# name | command
cat > tools.txt <<EOF
kestrix-batch|$BATCH crop --left 100 --top 100 --right 4899 --bottom 4899 + resize --scale 0.9 --method bilinear + sharpen in.tif -o kestrix.tif --tiff-compression none
libvips|./vips-bench in.tif vips.tif
ImageMagick|convert-im6.q16 in.tif -crop 4800x4800+100+100 +repage -filter Triangle -resize 90% -define convolve:scale=! -morphology Convolve 3x3:$SHARPEN -compress None im.tif
GraphicsMagick|gm convert in.tif -crop 4800x4800+100+100 -filter Triangle -resize 90% -convolve $SHARPEN -compress None gm.tif
Pillow|$PYTHON pillow-bench.py in.tif pillow.tif
EOF

run=1
while [ "$run" -le "$RUNS" ]; do
    while IFS='|' read -r name command; do
        # shellcheck disable=SC2086
        /usr/bin/time -f "$name|%e|%U|%S|%M" -a -o times.txt $command
    done < tools.txt
    run=$((run + 1))
done

for output in kestrix vips im gm pillow; do
    [ "$(vipsheader -f width "$output.tif")x$(vipsheader -f height "$output.tif")" = 4320x4320 ] ||
        { echo "batch.sh: $output.tif is not 4320 x 4320" >&2; exit 1; }
done

"$PYTHON" - times.txt tools.txt <<'EOF'
import statistics, sys

runs = {}
for line in open(sys.argv[1]):
    name, wall, user, system, rss = line.strip().split("|")
    runs.setdefault(name, []).append((float(wall), float(user) + float(system), int(rss)))
order = [line.split("|")[0] for line in open(sys.argv[2])]
ours = statistics.median(w for w, _, _ in runs["kestrix-batch"])
ours_cpu = statistics.median(c for _, c, _ in runs["kestrix-batch"])
print("| tool | wall (s) | vs kestrix-batch | CPU (s) | vs kestrix-batch | peak memory (MB) |")
print("|---|---|---|---|---|---|")
for name in order:
    wall = statistics.median(w for w, _, _ in runs[name])
    cpu = statistics.median(c for _, c, _ in runs[name])
    peak = max(r for _, _, r in runs[name]) / 1024
    print(f"| {name} | {wall:.2f} | {wall / ours:.2f}x | {cpu:.2f} | {cpu / ours_cpu:.2f}x | {peak:.0f} |")
EOF
