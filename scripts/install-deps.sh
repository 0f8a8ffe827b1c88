#!/usr/bin/env bash
# Installs the Debian packages the project needs that are not there yet.
# Works as root, or as a normal user with sudo.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-translations-l10n
  qtkeychain-qt6-dev libsecret-1-0
  libcurl4-openssl-dev
  dbus dbus-bin dbus-daemon gnome-keyring
  xvfb xauth fonts-dejavu-core fonts-wine
  at-spi2-core python3-pyatspi
  openssl python3
  dpkg-dev desktop-file-utils g++-mingw-w64-x86-64-posix librsvg2-bin icoutils
  clang-14 libclang-rt-14-dev lld clang-format-14
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
