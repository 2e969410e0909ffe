#!/bin/sh
# kestrix-batch against the peer tools, and its decorations against a plain memory copy, from one
# run in which every command takes its turn (A, B, C, A, B, C ...) so that a busy machine slows
# them alike. Sections (SECTIONS, default all three):
#
#   classic      load a 5000 x 5000 uncompressed tiled TIFF, crop 100 pixels off every edge,
#                shrink by 10% with bilinear interpolation, sharpen with a 3 x 3 kernel, save an
#                uncompressed TIFF: kestrix-batch, libvips (a small C program on its C API, built
#                here), ImageMagick (convert-im6.q16), GraphicsMagick (gm) and Pillow;
#   border       a 20-pixel white border around twelve 12-megapixel JPEGs, one process per
#                picture, one picture at a time, with the same tools (vips from the command line,
#                reading sequentially as its C program above does);
#   decorations  every decoration with its defaults on a 6000 x 4000 BMP: CPU time less that of a
#                plain load + save, per application, as a multiple of one warm memcpy of the larger
#                of the picture before and after (a small C timer built here). Decorations that
#                keep the picture's size or add a border to it run REPEAT times (default 8) in one
#                process (E + E + ...); those that change it
#                more than a border would once; load + save counts as half a load + save of the
#                picture before and half one of the picture after.
#
# usage: bench/peers.sh [build folder holding src/batch/kestrix-batch]   (default: build)
#
# BEFORE=another build folder runs its kestrix-batch too, taking its turn beside the first, in
# rows marked (before): a change measured before and after in one run.
#
# The peers are installed when missing (scripts/install-bench-deps.sh); they serve the benchmarks
# only. Each command runs RUNS times (default 5); tables give medians of wall-clock and CPU (user +
# system) time and the largest peak resident memory, as wait4 reports them (the figures of
# /usr/bin/time, to the microsecond), with the date and the load average. Files live in memory (/dev/shm).
set -eu

BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BATCH="$BUILD/src/batch/kestrix-batch"
RUNS=${RUNS:-5}
REPEAT=${REPEAT:-8}
SECTIONS=${SECTIONS:-classic border decorations}
BEFORE=${BEFORE:-}
if [ -n "$BEFORE" ]; then
    case "$BEFORE" in /*) ;; *) BEFORE="$(pwd)/$BEFORE" ;; esac
    OLD_BATCH="$BEFORE/src/batch/kestrix-batch"
    [ -x "$OLD_BATCH" ] || { echo "peers.sh: $OLD_BATCH is missing" >&2; exit 1; }
fi
PYTHON=/usr/bin/python3

peers_missing() {
    for tool in vips vipsheader convert-im6.q16 gm cc pkg-config "$PYTHON"; do
        command -v "$tool" >/dev/null || return 0
    done
    "$PYTHON" -c 'import PIL' 2>/dev/null || return 0
    ! pkg-config --exists vips
}
if peers_missing; then
    echo "peers.sh: installing the peer tools" >&2
    sh "$ROOT/scripts/install-bench-deps.sh" >&2
    peers_missing && { echo "peers.sh: the peer tools could not be installed" >&2; exit 1; }
fi
[ -x "$BATCH" ] || { echo "peers.sh: build $BATCH first (cmake --build build --target kestrix-batch)" >&2; exit 1; }

WORK=$(mktemp -d /dev/shm/kestrix-peers-XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM
cd "$WORK"
export KESTRIX_PROFILE="$WORK/profile.ini"
: > "$KESTRIX_PROFILE"
has() { case " $SECTIONS " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

# A photo-like picture: smooth colour fields from three noise layers, plus grain.
make_photo() { # width height output
    vips perlin red.v "$1" "$2" --cell-size 300 --seed 1
    vips perlin green.v "$1" "$2" --cell-size 170 --seed 2
    vips perlin blue.v "$1" "$2" --cell-size 90 --seed 3
    vips bandjoin "red.v green.v blue.v" fields.v
    vips linear fields.v base.v 100 128 --uchar
    vips gaussnoise grain.v "$1" "$2" --sigma 12 --mean 0
    vips add base.v grain.v sum.v
    vips cast sum.v "$3" uchar
    rm -f red.v green.v blue.v fields.v base.v grain.v sum.v
}

: > tasks.txt # section|name|command
# A kestrix-batch task, and the same with the build BEFORE names.
ours() {
    echo "$1|$2|$3" >> tasks.txt
    if [ -n "$BEFORE" ]; then echo "$1|$2 (before)|$(echo "$3" | sed "s#$BATCH#$OLD_BATCH#g")" >> tasks.txt; fi
}
if has classic; then
    make_photo 5000 5000 picture.v
    vips copy picture.v "in.tif[tile,tile-width=256,tile-height=256,compression=none]"
    rm -f picture.v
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
    ours classic kestrix-batch "$BATCH crop --left 100 --top 100 --right 4899 --bottom 4899 + resize --scale 0.9 --method bilinear + sharpen in.tif -o kestrix.tif --tiff-compression none --quiet"
    cat >> tasks.txt <<EOF
classic|libvips|./vips-bench in.tif vips.tif
classic|ImageMagick|convert-im6.q16 in.tif -crop 4800x4800+100+100 +repage -filter Triangle -resize 90% -define convolve:scale=! -morphology Convolve 3x3:$SHARPEN -compress None im.tif
classic|GraphicsMagick|gm convert in.tif -crop 4800x4800+100+100 -filter Triangle -resize 90% -convolve $SHARPEN -compress None gm.tif
classic|Pillow|$PYTHON pillow-bench.py in.tif pillow.tif
EOF
fi

if has border; then
    make_photo 4000 3000 photo12.v
    vips copy photo12.v photo12.tif
    "$BATCH" convert photo12.tif -o photo12.bmp --quiet
    rm -f photo12.v photo12.tif
    for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
        "$BATCH" noise photo12.bmp -o "j$i.jpg" --seed "$i" --quality 90 --quiet
    done
    rm -f photo12.bmp
    cat > pillow-border.py <<'EOF'
import sys
from PIL import Image, ImageOps

ImageOps.expand(Image.open(sys.argv[1]), border=20, fill="white").save(sys.argv[2], quality=90)
EOF
    # Each tool's twelve processes measured as one: CPU times add up, the peak is the largest.
    each() { echo "for i in 1 2 3 4 5 6 7 8 9 10 11 12; do $1 || exit 1; done"; }
    ours border kestrix-batch "$(each "$BATCH solid-frame --thickness 0 --x 20 --y 20 --background '#FFFFFF' --no-background-image j\$i.jpg -o k\$i.jpg --quality 90 --quiet")"
    cat >> tasks.txt <<EOF
border|libvips|$(each "vips embed j\$i.jpg[access=sequential] v\$i.jpg[Q=90] 20 20 4040 3040 --extend background --background '255 255 255'")
border|ImageMagick|$(each "convert-im6.q16 j\$i.jpg -bordercolor white -border 20 -quality 90 im\$i.jpg")
border|GraphicsMagick|$(each "gm convert j\$i.jpg -bordercolor white -border 20 -quality 90 gm\$i.jpg")
border|Pillow|$(each "$PYTHON pillow-border.py j\$i.jpg p\$i.jpg")
EOF
fi

# Width x height of a 24-bit BMP.
bmp_size() { "$PYTHON" -c 'import struct,sys; w,h=struct.unpack("<ii",open(sys.argv[1],"rb").read(18+8)[18:26]); print(w, abs(h))' "$1"; }

if has decorations; then
    make_photo 6000 4000 photo.v
    vips copy photo.v photo.tif
    "$BATCH" convert photo.tif -o photo.bmp --quiet
    rm -f photo.v photo.tif
    cat > memcpy-timer.c <<'EOF'
// Median time in ms of one warm memcpy of N bytes: both buffers touched and copied before timing.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int compare(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv) {
    const size_t n = argc > 1 ? strtoull(argv[1], NULL, 10) : 0;
    enum { kRuns = 15 };
    double ms[kRuns];
    char *from = malloc(n), *to = malloc(n);
    if (!n || !from || !to) return 1;
    memset(from, 1, n);
    memset(to, 2, n);
    for (int i = -3; i < kRuns; ++i) {
        struct timespec a, b;
        clock_gettime(CLOCK_MONOTONIC, &a);
        memcpy(to, from, n);
        clock_gettime(CLOCK_MONOTONIC, &b);
        from[i & 7] = to[n - 1 - (i & 7)];  /* keep the copies */
        if (i >= 0) ms[i] = (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
    }
    qsort(ms, kRuns, sizeof ms[0], compare);
    printf("%.3f\n", ms[kRuns / 2]);
    return 0;
}
EOF
    cc -O2 memcpy-timer.c -o memcpy-timer
    ours decorations "load + save" "$BATCH convert photo.bmp -o out.bmp --quiet"
    : > decorations.txt # name|kind|applications|larger picture's bytes
    # kind: in place, or a new canvas
    for entry in border3d:i blend-edges:i image-mask:i picture-frame:i text-frame:i texture:i change-colour:i \
                 indented-box:n oval:n triangle:n circle:n square:n solid-frame:n drop-shadow:n mirror-image:n \
                 split-image:n rotated-copies:n; do
        effect=${entry%:*}
        kind="new canvas"
        [ "${entry#*:}" = i ] && kind="in place"
        "$BATCH" "$effect" photo.bmp -o "$effect.bmp" --seed 7 --quiet
        read -r w h <<EOF
$(bmp_size "$effect.bmp")
EOF
        # Decorations that keep the size, or grow it by a border, run REPEAT times in one process.
        if [ $((w * h)) -ge $((6000 * 4000)) ] && [ $((w * h * 10)) -le $((6000 * 4000 * 11)) ]; then
            count=$REPEAT
            chain=$effect
            i=1
            while [ "$i" -lt "$REPEAT" ]; do chain="$chain + $effect"; i=$((i + 1)); done
            # shellcheck disable=SC2086
            "$BATCH" $chain photo.bmp -o "$effect.bmp" --seed 7 --quiet
            read -r w h <<EOF
$(bmp_size "$effect.bmp")
EOF
        else
            count=1
            chain=$effect
        fi
        larger=$((w * h > 6000 * 4000 ? w * h * 3 : 6000 * 4000 * 3))
        echo "$effect|$kind|$count|$larger" >> decorations.txt
        ours decorations "$effect" "$BATCH $chain photo.bmp -o out.bmp --seed 7 --quiet"
        # Loading the picture and saving the result cost about half a load + save of each.
        if [ "$w" != 6000 ] || [ "$h" != 4000 ]; then
            ours decorations "$effect: load + save" "$BATCH convert $effect.bmp -o out.bmp --quiet"
        fi
    done
    cut -d'|' -f4 decorations.txt | sort -u | while read -r bytes; do
        echo "$bytes $(./memcpy-timer "$bytes")"
    done > memcpy.txt
fi

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
# What /usr/bin/time reports (wait4's resource use of the process and all it waited for), at
# microseconds instead of its hundredths of a second, which a decoration's few ms would drown in.
"$PYTHON" - tasks.txt "$RUNS" > times.txt <<'EOF'
import os, subprocess, sys, time

tasks = [line.rstrip("\n").split("|", 2) for line in open(sys.argv[1])]
for _ in range(int(sys.argv[2])):
    for section, name, command in tasks:
        start = time.monotonic()
        child = subprocess.Popen(["sh", "-c", command], stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
        if status:
            sys.exit(f"peers.sh: {name} failed: {command}")
        print(f"{section}|{name}|{wall:.4f}|{usage.ru_utime:.4f}|{usage.ru_stime:.4f}|{usage.ru_maxrss}")
EOF
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
if has decorations; then
    cut -d'|' -f4 decorations.txt | sort -u | while read -r bytes; do
        echo "$bytes $(./memcpy-timer "$bytes")"
    done >> memcpy.txt
fi

if has classic; then
    for output in kestrix vips im gm pillow; do
        [ "$(vipsheader -f width "$output.tif")x$(vipsheader -f height "$output.tif")" = 4320x4320 ] ||
            { echo "peers.sh: $output.tif is not 4320 x 4320" >&2; exit 1; }
    done
fi
if has border; then
    for output in k v im gm p; do
        [ "$(vipsheader -f width "${output}12.jpg")x$(vipsheader -f height "${output}12.jpg")" = 4040x3040 ] ||
            { echo "peers.sh: ${output}12.jpg is not 4040 x 3040" >&2; exit 1; }
    done
fi

"$PYTHON" - times.txt tasks.txt "$SECTIONS" <<'EOF'
import os, statistics, sys

runs = {}
for line in open(sys.argv[1]):
    section, name, wall, user, system, rss = line.strip().split("|")
    runs.setdefault((section, name), []).append((float(wall), float(user) + float(system), int(rss) / 1024))
order = []
for line in open(sys.argv[2]):
    section, name = line.split("|")[:2]
    order.append((section, name))
wall = {k: statistics.median(w for w, _, _ in v) for k, v in runs.items()}
cpu = {k: statistics.median(c for _, c, _ in v) for k, v in runs.items()}
peak = {k: max(r for _, _, r in v) for k, v in runs.items()}

titles = {"classic": "Classic chain (5000 x 5000 tiled TIFF: crop, shrink 10 %, sharpen, TIFF out)",
          "border": "20-pixel white border around twelve 12-megapixel JPEGs, one at a time"}
for section in ("classic", "border"):
    if section not in sys.argv[3].split():
        continue
    ours = (section, "kestrix-batch")
    print(f"\n{titles[section]}\n")
    print("| tool | wall (s) | CPU (s) | peak memory (MB) | kestrix-batch / tool: wall | CPU | memory |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for key in order:
        if key[0] != section:
            continue
        print(f"| {key[1]} | {wall[key]:.2f} | {cpu[key]:.2f} | {peak[key]:.0f} | {wall[ours] / wall[key]:.2f} | "
              f"{cpu[ours] / cpu[key]:.2f} | {peak[ours] / peak[key]:.2f} |")

if "decorations" in sys.argv[3].split():
    memcpy = {}
    for line in open("memcpy.txt"):
        size, ms = line.split()
        memcpy.setdefault(int(size), []).append(float(ms))
    memcpy = {k: min(v) for k, v in memcpy.items()}
    before = ("decorations", "load + save (before)") in cpu

    def per_application(name, count, suffix):
        base = cpu[("decorations", "load + save" + suffix)]
        other = cpu.get(("decorations", name + ": load + save" + suffix), base)
        return (cpu[("decorations", name + suffix)] - (base + other) / 2) / count

    print("\nDecorations on a 6000 x 4000 picture: CPU per application less load + save, against one warm memcpy"
          " of the larger picture\n")
    extra = " before (ms) | before x memcpy |" if before else ""
    print(f"| decoration | kind | applications | memcpy (ms) |{extra} CPU per application (ms) | x memcpy | goal |")
    print("|---|---|---:|---:|" + ("---:|---:|" if before else "") + "---:|---:|---:|")
    for line in open("decorations.txt"):
        name, kind, count, size = line.strip().split("|")
        count, size = int(count), int(size)
        ms = memcpy[size]
        per = per_application(name, count, "") * 1000
        old = ""
        if before:
            was = per_application(name, count, " (before)") * 1000
            old = f" {was:.1f} | {was / ms:.1f} |"
        goal = 4 if kind == "in place" else 8
        print(f"| {name} | {kind} | {count} | {ms:.2f} |{old} {per:.1f} | {per / ms:.1f} | {goal} |")
EOF
