#!/bin/sh
# The peer tools the benchmarks compare with (not needed to build or test).
set -e
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends \
  libjpeg-turbo-progs libtiff-tools libvips-tools libvips-dev imagemagick graphicsmagick python3-pil \
  hyperfine time
