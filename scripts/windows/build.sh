#!/usr/bin/env bash
# Builds the Windows program on this Debian machine from Debian's packages
# alone: the MinGW-w64 cross compilers, wine64 and NSIS from apt; Qt and
# libcurl cross-built once from Debian's source packages into a cache
# outside the tree (scripts/windows/build-deps.sh); then orvandel.exe,
# orvandel-cli.exe and the tests that need no POSIX system, the zip of the
# program's folder and the installer, in build-windows/.
#
#   scripts/windows/build.sh
#
# ORVANDEL_MINGW_PREFIX names another cache folder; ORVANDEL_WINDOWS_BUILD
# another build folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
cd "$windows_root"

packages=(
  cmake ninja-build pkg-config dpkg-dev
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libcurl4-openssl-dev
  wine64 wine nsis zip librsvg2-bin icoutils xvfb xauth fonts-dejavu-core python3 openssl
)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  echo "windows build: installing ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$here/build-deps.sh"
prefix=$(windows_cache_dir)
export ORVANDEL_MINGW_PREFIX=$prefix

jobs=$(nproc 2>/dev/null || echo 2)
launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

echo "== windows: configure and build ($windows_build)"
# MinGW's linker is the one that knows PE: no lld or gold.
cmake -S "$windows_root" -B "$windows_build" -G Ninja "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$windows_root/cmake/mingw-w64.cmake" -DORVANDEL_MINGW_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DORVANDEL_FAST_LINKER=OFF >/dev/null
cmake --build "$windows_build" -j "$jobs"

echo "== windows: zip and installer"
(cd "$windows_build" && cpack -G ZIP >/dev/null && cpack -G NSIS >/dev/null)
version=$(sed -n 's/^project(Orvandel VERSION \([0-9.]*\).*/\1/p' "$windows_root/CMakeLists.txt")
for artefact in "Orvandel-$version-win64.zip" "Orvandel-$version-win64-setup.exe"; do
  [[ -f $windows_build/$artefact ]] || { echo "windows build: $artefact was not made" >&2; exit 1; }
  echo "windows build: $windows_build/$artefact"
done
