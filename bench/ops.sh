#!/bin/sh
# Times the kit's operations (bench_ops) beside the nearest operations of vips, ImageMagick
# (convert-im6.q16) and GraphicsMagick (gm) on the same generated 6000 x 4000 picture, and prints
# a table of times and ratios.
#
# usage: bench/ops.sh [build folder configured with -DKESTRIX_BENCH=ON]   (default: build-bench)
#
# The peers are command-line tools, so each of their times includes loading and saving. Every
# tool also times a plain load + save of the same files (vips copy, convert in out), and the
# tables show the operations' times less that: the fastest run by the clock, the mean (ours: the
# median) in CPU time, which a busy machine disturbs less. The files live in
# memory (/dev/shm) in quick formats: .v for vips, .mpc for ImageMagick, .miff for
# GraphicsMagick (which moves an .mpc input's cache away). Shrinking operations save a quarter
# of the pixels, so their net times come out a little low: in the peers' favour.
set -eu

BUILD=${1:-build-bench}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BENCH="$BUILD/bench/bench_ops"
RUNS=${RUNS:-5}

for tool in vips convert-im6.q16 gm hyperfine python3; do
    command -v "$tool" >/dev/null || { echo "ops.sh: $tool is missing (scripts/install-bench-deps.sh)" >&2; exit 1; }
done
[ -x "$BENCH" ] || { echo "ops.sh: build $BENCH first (cmake -DKESTRIX_BENCH=ON, ninja bench_ops)" >&2; exit 1; }

WORK=$(mktemp -d /dev/shm/kestrix-ops-XXXXXX)
trap 'rm -rf "$WORK"' EXIT INT TERM
cd "$WORK"

"$BENCH" --write-picture="$WORK/photo.bmp"
vips copy photo.bmp in.v
convert-im6.q16 photo.bmp in.mpc
gm convert photo.bmp gm-in.miff
rm photo.bmp
printf '5 5 52 0\n0 1 2 1 0\n1 3 4 3 1\n2 4 8 4 2\n1 3 4 3 1\n0 1 2 1 0\n' > gauss5.mat
GAUSS5=0,1,2,1,0,1,3,4,3,1,2,4,8,4,2,1,3,4,3,1,0,1,2,1,0

IM=convert-im6.q16
# name | vips arguments (after "vips") | ImageMagick options | GraphicsMagick options
cat > operations.txt <<EOF
load+save|copy in.v out.v||
ResampleBilinearHalf|resize in.v out.v 0.5 --kernel linear|-filter Triangle -resize 50%|-filter Triangle -resize 50%
ResampleBicubicHalf|resize in.v out.v 0.5 --kernel cubic|-filter Catrom -resize 50%|-filter Catrom -resize 50%
Rotate|rotate in.v out.v 12.345|-rotate 12.345|-rotate 12.345
FilterGaussian5|conv in.v out.v gauss5.mat --precision integer|-define convolve:scale=! -convolve $GAUSS5|-convolve $GAUSS5
Median3|rank in.v out.v 3 3 4|-statistic Median 3x3|-median 1
GrayScale|colourspace in.v out.v b-w|-colorspace Gray|-colorspace Gray
Negative|invert in.v out.v|-negate|-negate
HistogramEqualize|hist_equal in.v out.v|-equalize|-equalize
EOF

"$BENCH" --benchmark_format=json --benchmark_repetitions="$RUNS" > ours.json

while IFS='|' read -r name vipsArgs imArgs gmArgs; do
    hyperfine -N -w 1 -r "$RUNS" --export-json "vips-$name.json" "vips $vipsArgs" >/dev/null
    hyperfine -N -w 1 -r "$RUNS" --export-json "im-$name.json" "$IM in.mpc $imArgs out.mpc" >/dev/null
    hyperfine -N -w 1 -r "$RUNS" --export-json "gm-$name.json" "gm convert gm-in.miff $gmArgs gm-out.miff" >/dev/null
done < operations.txt

python3 - <<'EOF'
import json

def peer(path):
    """Fastest wall-clock and mean CPU (user + system) milliseconds of a hyperfine run."""
    with open(path) as f:
        result = json.load(f)["results"][0]
    return {"wall": result["min"] * 1000, "cpu": (result["user"] + result["system"]) * 1000}

# Fastest repetition by the clock, middle one in CPU time: the least disturbed by other work.
ours = {}
for b in json.load(open("ours.json"))["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    times = ours.setdefault(b["run_name"].split("/")[0], {"wall": [], "cpu": []})
    times["wall"].append(b["real_time"])
    times["cpu"].append(b["cpu_time"])
ours = {name: {"wall": min(t["wall"]), "cpu": sorted(t["cpu"])[len(t["cpu"]) // 2]} for name, t in ours.items()}
names = [line.split("|")[0] for line in open("operations.txt") if line.strip()]
tools = ("vips", "im", "gm")
base = {tool: peer(f"{tool}-load+save.json") for tool in tools}
copy = ours["MemoryCopy"]
print(f"memory copy of the picture: {copy['wall']:.1f} ms; peers' load+save: vips {base['vips']['wall']:.0f} ms, "
      f"ImageMagick {base['im']['wall']:.0f} ms, GraphicsMagick {base['gm']['wall']:.0f} ms")
for clock, title in (("wall", "wall-clock"), ("cpu", "CPU time, all threads")):
    print()
    print(f"| {title} | Kestrix ms | vips ms | ImageMagick ms | GraphicsMagick ms | vs vips | vs IM | vs GM | vs copy |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name in names[1:]:
        net = {tool: max(peer(f"{tool}-{name}.json")[clock] - base[tool][clock], 0.1) for tool in tools}
        mine = ours[name][clock]
        print(f"| {name} | {mine:.1f} | {net['vips']:.1f} | {net['im']:.0f} | {net['gm']:.0f} | "
              f"{mine / net['vips']:.2f} | {mine / net['im']:.2f} | {mine / net['gm']:.2f} | {mine / copy[clock]:.1f} |")
EOF
