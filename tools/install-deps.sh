#!/usr/bin/env bash
# Installs everything the build, the program and the tests need, from Debian 12 packages.
# Run as root. Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  clang libclang-rt-14-dev
  firebird3.0-server firebird3.0-utils firebird-dev libfbclient2 libib-util
  g++-mingw-w64-x86-64-posix wine wine64
  qt6-base-dev qt6-base-dev-tools libqt6sql6 libgl-dev qt6-translations-l10n
  libzip-dev zip unzip p7zip-full
  libstemmer-dev
  libxlsxwriter-dev python3-openpyxl python3-xlwt liborcus-dev libfreexl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcpp-httplib-dev libssl-dev tinyproxy-bin curl openssl
  xvfb xauth xdotool imagemagick fonts-dejavu-core poppler-utils openbox
  dpkg-dev lintian desktop-file-utils appstream
  locales libc-l10n
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # The server package starts its service when it can; on a machine without an init system
  # that step fails harmlessly. Tests start their own server when they need one.
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
