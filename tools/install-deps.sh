#!/usr/bin/env bash
# Installs everything the build, the tests and the main job need (Debian 12,
# run as root). Quiet and quick when everything is already there.
set -euo pipefail
pkgs=(
  cmake g++ make ninja-build pkg-config lld
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libwxgtk3.2-dev libgtk-3-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev libsqlite3-dev
  libpugixml-dev libboost-regex-dev libisal-dev
  xvfb xauth tmux
  clang
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
