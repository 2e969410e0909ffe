#!/bin/sh
# Two builds of kestrix-batch side by side, as whole processes: the classic image-library chain
# (crop 100 pixels off every edge of a 5000 x 5000 uncompressed TIFF, shrink to 90 % bilinear,
# sharpen, save an uncompressed TIFF) and every decoration with its defaults on a 6000 x 4000
# picture (BMP in and out, so that the codecs cost little), beside a plain load + save.
#
# usage: bench/before_after.sh OLD-KESTRIX-BATCH NEW-KESTRIX-BATCH
#
# SUITE=codecs times the codecs instead: the same picture loaded from and saved as JPEG, PNG and
# TIFF (LZW and deflate), the other side of each conversion being BMP.
#
# Each command runs RUNS times (default 3), the two programs taking turns so that a busy machine
# slows them alike. The table gives median CPU (user + system) and wall-clock times and the
# largest peak resident memory, as /usr/bin/time measures them. Files live in /dev/shm.
set -eu

OLD=$(realpath "$1")
NEW=$(realpath "$2")
RUNS=${RUNS:-3}
[ -x /usr/bin/time ] || { echo "before_after.sh: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

WORK=$(mktemp -d /dev/shm/kestrix-before-after-XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM
cd "$WORK"
export KESTRIX_PROFILE="$WORK/profile.ini"
: > "$KESTRIX_PROFILE"

# Photo-like inputs: smooth fields with grain, made by the old program itself.
python3 - <<'EOF'
import random, struct
random.seed(3)
w, h = 601, 401
stride = (w * 3 + 3) // 4 * 4
rows = bytearray()
for y in range(h):
    for x in range(w):
        n = random.randint(-12, 12)
        rows += bytes(((x * 255 // w + n) & 255, (y * 255 // h + n) & 255, ((x + y) // 11 * 37 + n) & 255))
    rows += bytes(stride - w * 3)
header = struct.pack('<2sIHHI', b'BM', 54 + len(rows), 0, 0, 54)
header += struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
open('seed.bmp', 'wb').write(header + rows)
EOF
"$OLD" resize --width 6000 --height 4000 --method bicubic + noise seed.bmp -o photo.bmp --quiet

if [ "${SUITE:-}" = codecs ]; then
    "$OLD" convert photo.bmp -o photo.jpg --quiet
    "$OLD" convert photo.bmp -o photo.png --quiet
    "$OLD" convert photo.bmp -o photo.tif --quiet
    "$OLD" convert photo.bmp -o photo-deflate.tif --tiff-compression deflate --quiet
    cat > commands.txt <<EOF
JPEG decode|convert photo.jpg -o out.bmp
JPEG encode|convert photo.bmp -o out.jpg
PNG decode|convert photo.png -o out.bmp
PNG encode|convert photo.bmp -o out.png
TIFF LZW decode|convert photo.tif -o out.bmp
TIFF LZW encode|convert photo.bmp -o out.tif
TIFF deflate decode|convert photo-deflate.tif -o out.bmp
TIFF deflate encode|convert photo.bmp -o out.tif --tiff-compression deflate
EOF
else
"$OLD" resize --width 5000 --height 5000 --method bicubic + noise seed.bmp -o classic.tif --tiff-compression none --quiet

# name | arguments
cat > commands.txt <<EOF
classic chain|crop --left 100 --top 100 --right 4899 --bottom 4899 + resize --scale 0.9 --method bilinear + sharpen classic.tif -o out.tif --tiff-compression none
load + save|convert photo.bmp -o out.bmp
EOF
for effect in solid-frame drop-shadow border3d indented-box blend-edges image-mask picture-frame text-frame texture \
              mirror-image split-image rotated-copies change-colour oval circle square triangle; do
    echo "$effect|$effect --seed 7 photo.bmp -o out.bmp" >> commands.txt
done
fi

run=1
while [ "$run" -le "$RUNS" ]; do
    while IFS='|' read -r name arguments; do
        for side in old new; do
            program=$OLD
            [ "$side" = new ] && program=$NEW
            # shellcheck disable=SC2086
            /usr/bin/time -f "$name|$side|%e|%U|%S|%M" -a -o times.txt "$program" $arguments --quiet
        done
    done < commands.txt
    run=$((run + 1))
done

python3 - times.txt commands.txt <<'EOF'
import statistics, sys

runs = {}
for line in open(sys.argv[1]):
    name, side, wall, user, system, rss = line.strip().split("|")
    runs.setdefault((name, side), []).append((float(wall), float(user) + float(system), int(rss) / 1024))
print("| command | CPU old (s) | CPU new (s) | new / old | wall old (s) | wall new (s) | peak old (MB) | peak new (MB) |")
print("|---|---:|---:|---:|---:|---:|---:|---:|")
for line in open(sys.argv[2]):
    name = line.split("|")[0]
    old, new = runs[(name, "old")], runs[(name, "new")]
    cpu_old = statistics.median(c for _, c, _ in old)
    cpu_new = statistics.median(c for _, c, _ in new)
    print(f"| {name} | {cpu_old:.2f} | {cpu_new:.2f} | {cpu_new / cpu_old:.2f} | "
          f"{statistics.median(w for w, _, _ in old):.2f} | {statistics.median(w for w, _, _ in new):.2f} | "
          f"{max(r for _, _, r in old):.0f} | {max(r for _, _, r in new):.0f} |")
EOF
