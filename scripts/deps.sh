#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test Orvella.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config
      qt6-base-dev qt6-svg-dev libgl1-mesa-dev libqcustomplot-dev libfftw3-dev
      nlohmann-json3-dev libpugixml-dev libcli11-dev
      libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
      poppler-utils qpdf python3 clang-format-14
      libasound2-dev libsoxr-dev libsndfile1-dev)
# The benchmarks compare against a numpy script: `deps.sh bench` adds it.
if [ "${1:-}" = bench ]; then pkgs+=(python3-numpy); fi
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
