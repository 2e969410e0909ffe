#!/bin/sh
# Installs the Debian 12 packages that building, testing and running Kestrix need.
set -e
PACKAGES="build-essential ccache cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev git \
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libtiff-dev libgif-dev libkissfft-dev libzstd-dev libexif-dev liblcms2-dev \
  libcairo2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core libwebp-dev libheif-dev \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev \
  libx11-dev libxcb1-dev libsane1 libsane-dev dbus-daemon openssl xvfb xauth xdotool adwaita-icon-theme python3 \
  slurm-wlm munge"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
