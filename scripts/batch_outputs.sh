#!/bin/sh
# Runs every kestrix-batch operation with its defaults on the pictures given and prints one checksum
# per operation and picture, so that two builds can be compared for identical outputs:
#   scripts/batch_outputs.sh build/src/batch/kestrix-batch a.jpg b.png > before.txt
set -e
program="$1"
shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# An empty profile: every default comes from the program, not from the user's settings.
: > "$work/profile.ini"
export KESTRIX_PROFILE="$work/profile.ini"
# Defaults name pictures beside the program: its folder is left out of the listing.
folder="$(cd "$(dirname "$program")" && pwd)"
"$program" list > "$work/list.txt"
"$program" list | awk '{print $1}' | while read -r op; do
  "$program" list "$op" | sed "s#$folder/##g" >> "$work/list.txt"
  for picture in "$@"; do
    out="$work/out.png"
    rm -f "$out"
    if "$program" "$op" --seed 7 --quiet "$picture" -o "$out" 2> "$work/error.txt"; then
      echo "$op $(basename "$picture") $(md5sum < "$out" | cut -c1-32)"
    else
      echo "$op $(basename "$picture") failed: $(head -c 200 "$work/error.txt")"
    fi
  done
done
echo "list $(md5sum < "$work/list.txt" | cut -c1-32)"
