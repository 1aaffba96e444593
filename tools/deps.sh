#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, skipping what is already there. Running
# includes a CJK font: the course's Chinese text is drawn as empty boxes without one.
# --run-only [packages...] installs only what building and running need, and the packages named.
set -euo pipefail
cd "$(dirname "$0")/.."

build_packages=(build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libsndfile1-dev libasound2-dev libbrotli-dev
  nlohmann-json3-dev libicu-dev libpcre2-dev libgl1-mesa-dri fonts-noto-cjk)
test_packages=(libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth openbox xdotool wmctrl x11-utils imagemagick dbus fonts-noto-color-emoji
  dunst sox alsa-utils iproute2 util-linux chromium openssl python3-gi gir1.2-glib-2.0
  haskell-gtk-sni-tray-utils clang-16 libclang-rt-16-dev clang-format-14 clang-tidy-16)

want=("${build_packages[@]}")
[ "${1:-}" = "--run-only" ] || want+=("${test_packages[@]}")
# Packages named after --run-only are what one way of running needs besides, such as Xvfb for tools/run.sh.
[ "${1:-}" = "--run-only" ] && want+=("${@:2}")

# Node.js may come from elsewhere than Debian (it does on our build machines); only a machine without node
# and npm gets Debian's.
if [ "${1:-}" != "--run-only" ] && ! { command -v node && command -v npm; } >/dev/null 2>&1; then
  want+=(nodejs npm)
fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  echo "Installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" != "--run-only" ] && [ ! -d node_modules/playwright-core ]; then
  npm ci --no-audit --no-fund
fi
