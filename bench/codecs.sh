#!/bin/sh
# Times the kit's JPEG, PNG and TIFF decoding and encoding of a 6000 x 4000 photo-like picture
# beside the codec libraries' own tools (djpeg, cjpeg, tiffinfo, tiffcp), vips and ImageMagick,
# all on the same files, and prints a table of the kit's time over each peer's time.
#
#   bench/codecs.sh [BUILD_DIR]      (a build configured with -DKESTRIX_BENCH=ON; default build)
#
# Every command is a whole process run by hyperfine; inputs for encoding are an uncompressed TIFF
# (cjpeg reads the same pixels as BMP). Then bench_codecs itself reports the kit beside direct
# library calls in one process, which is the kit's own overhead.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
tool=$build/bench/bench_codecs
[ -x "$tool" ] || { echo "codecs.sh: $tool not found; build the target bench_codecs first" >&2; exit 1; }
for needed in hyperfine python3; do
  command -v $needed >/dev/null || { echo "codecs.sh: $needed is missing (scripts/install-bench-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-codecs-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
"$tool" --write-files="$work"
cd "$work"

runs=${RUNS:-5}
results=$work/results.tsv
: > "$results"

# time LABEL COMMAND: mean wall-clock and CPU (user + system) seconds of the command, appended to
# the results as "LABEL<tab>wall<tab>cpu".
time_command() {
  label=$1
  shift
  if ! command -v "$1" >/dev/null; then
    echo "skipping $label: $1 is not installed" >&2
    return
  fi
  hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/run.json" "$*" >/dev/null
  python3 -c 'import json,sys; r = json.load(open(sys.argv[2]))["results"][0]; print("%s\t%f\t%f" % (sys.argv[1], r["mean"], r["user"] + r["system"]))' \
    "$label" "$work/run.json" >> "$results"
}

im=convert-im6.q16

time_command "jpeg decode|kit" "$tool" --decode photo.jpg
time_command "jpeg decode|djpeg" djpeg -outfile /dev/null photo.jpg
time_command "jpeg decode|vips" vips avg photo.jpg
time_command "jpeg decode|imagemagick" $im photo.jpg null:
time_command "jpeg encode|kit" "$tool" --convert photo-raw.tif out.jpg
time_command "jpeg encode|cjpeg" cjpeg -quality 75 -outfile out-cjpeg.jpg photo.bmp
time_command "jpeg encode|vips" vips copy photo-raw.tif "out-vips.jpg[Q=75]"
time_command "jpeg encode|imagemagick" $im photo-raw.tif -quality 75 out-im.jpg

time_command "png decode|kit" "$tool" --decode photo.png
time_command "png decode|vips" vips avg photo.png
time_command "png decode|imagemagick" $im photo.png null:
time_command "png encode|kit" "$tool" --convert photo-raw.tif out.png
time_command "png encode|vips" vips copy photo-raw.tif out-vips.png
time_command "png encode|imagemagick" $im photo-raw.tif out-im.png

time_command "tiff lzw decode|kit" "$tool" --decode photo.tif
time_command "tiff lzw decode|tiffinfo" tiffinfo -D photo.tif
time_command "tiff lzw decode|vips" vips avg photo.tif
time_command "tiff lzw decode|imagemagick" $im photo.tif null:
time_command "tiff lzw encode|kit" "$tool" --convert photo-raw.tif out.tif
time_command "tiff lzw encode|tiffcp" tiffcp -c lzw:2 photo-raw.tif out-tiffcp.tif
time_command "tiff lzw encode|vips" vips copy photo-raw.tif "out-vips.tif[compression=lzw,predictor=horizontal]"
time_command "tiff lzw encode|imagemagick" $im photo-raw.tif -compress lzw out-im.tif

echo
echo "Whole processes, mean of $runs runs; CPU is user + system time (kit / peer < 1: the kit is faster):"
python3 - "$results" <<'EOF'
import sys
times = {}
for line in open(sys.argv[1]):
    if line.strip():
        label, wall, cpu = line.rstrip("\n").split("\t")
        operation, program = label.split("|")
        times.setdefault(operation, {})[program] = (float(wall), float(cpu))
print("| operation | peer | kit CPU (ms) | peer CPU (ms) | kit / peer, CPU | kit / peer, wall clock |")
print("|---|---|---|---|---|---|")
for operation, programs in times.items():
    kit = programs.get("kit")
    for program, (wall, cpu) in programs.items():
        if program != "kit" and kit:
            print("| %s | %s | %.0f | %.0f | %.2f | %.2f |" % (operation, program, kit[1] * 1000, cpu * 1000, kit[1] / cpu, kit[0] / wall))
EOF

echo
echo "In one process, the kit beside the libraries called directly, median CPU time (kit / library - 1 is the overhead):"
"$tool" --benchmark_repetitions="${REPETITIONS:-5}" --benchmark_report_aggregates_only=true \
  --benchmark_format=json > "$work/inprocess.json" 2>/dev/null
python3 - "$work/inprocess.json" <<'EOF'
import json, sys
means = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        means[b["run_name"].replace("/process_time", "").replace("/real_time", "")] = b["cpu_time"]
pairs = [("JPEG decode", "KitDecode/Jpeg", "LibraryJpegDecode"), ("JPEG encode", "KitEncode/Jpeg", "LibraryJpegEncode"),
         ("PNG decode", "KitDecode/Png", "LibraryPngDecode"), ("PNG encode", "KitEncode/Png", "LibraryPngEncode"),
         ("TIFF LZW decode", "KitDecode/TiffLzw", "LibraryTiffDecode"), ("TIFF LZW encode", "KitEncode/TiffLzw", "LibraryTiffEncode")]
print("| operation | kit (ms) | library (ms) | overhead |")
print("|---|---|---|---|")
for name, kit, library in pairs:
    if kit in means and library in means:
        print("| %s | %.0f | %.0f | %+.1f%% |" % (name, means[kit], means[library], (means[kit] / means[library] - 1) * 100))
EOF
