#!/usr/bin/env bash
# Installs what Brumaline needs from Debian packages (only what is missing), then configures,
# builds and generates the demo city. Run it again after pulling; it only redoes what changed.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache python3 lld
  libsdl2-dev libepoxy-dev libgl1 libegl1 libgl1-mesa-dri libegl-mesa0
  libbullet-dev nlohmann-json3-dev libzstd-dev zlib1g-dev libssl-dev
  libstb-dev libpng-dev libfreetype-dev libharfbuzz-dev fonts-dejavu-core fonts-dejavu-extra
  libglm-dev libmeshoptimizer-dev libpolyclipping-dev libutf8proc-dev libassimp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    echo "setup.sh : installation de ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  else
    # Not root: the line to run is printed and the build is tried all the same (a missing
    # tool such as ccache does not stop it).
    echo "setup.sh : paquets manquants. Lancez en root :" >&2
    echo "  apt-get install ${missing[*]}" >&2
  fi
fi

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" -j "$(nproc)"

# The demo city: generated only when missing or older than the generator.
if [ -x tools/generate_city.sh ]; then
  tools/generate_city.sh "$BUILD_DIR"
fi
