#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the Windows cross-build need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

linux_packages=(
  build-essential cmake ninja-build pkg-config
  tcl8.6-dev tk8.6-dev
  libgtest-dev googletest
  xvfb xdotool x11-utils imagemagick fonts-nanum fonts-symbola xdg-utils
  locales
)
windows_packages=(
  mingw-w64 g++-mingw-w64-x86-64-posix
  wine wine64
  dpkg-dev zip
  icoutils
)

want=("${linux_packages[@]}")
if [[ "${1:-}" != "--linux-only" ]]; then
  want+=("${windows_packages[@]}")
fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ko_KR.UTF-8 lets the tests see a double-byte ANSI code page (949) under Wine.
if ! locale -a 2>/dev/null | grep -qi '^ko_KR.utf8$'; then
  sed -i 's/^# *ko_KR.UTF-8 UTF-8/ko_KR.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ko_KR.UTF-8 UTF-8' /etc/locale.gen || echo 'ko_KR.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
