#!/bin/sh
# The classic image-library benchmark alone: bench/peers.sh's classic section (kestrix-batch beside
# libvips, ImageMagick, GraphicsMagick and Pillow).
#
# usage: bench/batch.sh [build folder holding src/batch/kestrix-batch]   (default: build)
SECTIONS=classic exec "$(dirname "$0")/peers.sh" "$@"
