#!/usr/bin/env bash
# Installs, from Debian's archive, whatever the build and the tests need and is not yet here.
# Safe to run again: it only asks apt for missing packages.
set -euo pipefail

# What building the game needs; `make play` adds only the window set.
packages=(
  build-essential cmake pkg-config
  nlohmann-json3-dev libstb-dev
  # The game's text face: the renderer's, and the one phalanx-sim writes its pictures in.
  fonts-dejavu-core
  # progress report delivery (desktop) and the collector
  libcpp-httplib-dev libssl-dev libpqxx-dev
)
# Extra package sets, e.g. PHALANX_DEPS_EXTRA="window" from the play target.
for extra in ${PHALANX_DEPS_EXTRA:-}; do
  case "$extra" in
    # The tests and benchmarks, the em++ check of the headless core, and the window app played
    # under a virtual display with xdotool's clicks and keys.
    test) packages+=(libgtest-dev libgmock-dev googletest libbenchmark-dev emscripten xvfb xauth xdotool) ;;
    # libglx-mesa0 and libgl1-mesa-dri draw on a machine without a GPU (and under Xvfb).
    # libimgui-dev: the inspector (desktop only).
    window) packages+=(libglfw3-dev libgl-dev libglx-mesa0 libgl1-mesa-dri libopenal-dev fonts-dejavu-core libimgui-dev) ;;
    # The browser build and its test: Chromium, the font subsetter, the font itself, the script
    # minifier; npm only where no npm came with the installed node (Debian's npm would replace it).
    web)
      packages+=(chromium fonttools fonts-dejavu-core node-terser)
      command -v npm > /dev/null || packages+=(npm)
      ;;
    # The collector's tests start a PostgreSQL server of their own (initdb, pg_ctl);
    # openssl makes the certificate of the HTTPS front the delivery tests put before a collector.
    collector) packages+=(postgresql openssl) ;;
    # `make fuzz` only: Debian's clang 14 and its runtime libraries, libFuzzer among them.
    fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
    *) echo "deps: unknown package set '$extra'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
echo "deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
