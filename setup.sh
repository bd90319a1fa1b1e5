#!/usr/bin/env bash
# Installs what is missing, builds, and then starts the editor ("run") or runs
# every test ("test"). Works as root or through sudo on Debian 12.
set -euo pipefail

mode=${1:-run}
src=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$src"

packages=(build-essential cmake ninja-build ccache pkg-config
  libjpeg62-turbo-dev libtiff-dev libpng-dev zlib1g-dev libexif-dev
  nettle-dev libcurl4-openssl-dev liblcms2-dev libfreetype-dev
  libfontconfig-dev fonts-dejavu-core libx11-dev libxext-dev libxi-dev
  libxtst-dev libgtest-dev libbenchmark-dev xvfb x11-apps xauth
  libraw-dev)
# Printing through CUPS and scanning through SANE.
packages+=(libcups2-dev libsane-dev)
# Tools no one here wrote that the tests read our files with and made the
# format fixtures with ("test" only).
test_packages=(netpbm libtiff-tools libvips-tools python3-pil
  # Targa, BMP, PPM, Cineon, DPX, PostScript and the clipboard
  imagemagick ghostscript xclip)
# ImageMagick 6: ILBM, PCX, Photoshop, Radiance, Sun raster and SGI tests.
test_packages+=(imagemagick-6.q16)
# The common picture formats: libjpeg-turbo's cjpeg/djpeg.
test_packages+=(libjpeg-turbo-progs)
# PICT, X bitmap, X pixmap and X window dump fixtures and read-backs.
test_packages+=(imagemagick x11-apps xvfb)
# libvips's C API, which the benchmarks run beside ours in the same process.
test_packages+=(libvips-dev)
# GEGL's command-line tool: the noise, zoom and circular blur fixtures.
test_packages+=(gegl)
# SANE's command-line tool and its "test" scanner backend.
test_packages+=(sane-utils libsane1)
# Optional: tethered capture from a real camera through libgphoto2 (without
# it the capture finds no camera; the simulated one is used only when asked
# for with VELLICHROME_CAMERA=simulated). The tests build it.
test_packages+=(libgphoto2-dev)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# A clean clone in another folder still finds the compiler cache.
export CCACHE_BASEDIR="$src"
export CCACHE_NOHASHDIR=1

jobs=$(nproc)

case "$mode" in
  run)
    install_missing
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$jobs"
    exec build/release/bin/vellichrome "${@:2}"
    ;;
  test)
    packages+=("${test_packages[@]}")
    install_missing
    cmake --preset test >/dev/null
    cmake --build --preset test -j "$jobs"
    ctest --preset test -j "$jobs"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
