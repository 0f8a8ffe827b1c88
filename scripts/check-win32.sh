#!/usr/bin/env bash
# Compiles the sources only Windows builds, syntax only, with Debian's
# MinGW-w64 cross compiler against the Qt headers of the Linux install, so
# they cannot rot unseen on a Linux machine: each platform/*_win32.cpp
# alone, the platform library's Windows sources together as its unity build
# compiles them, and the version resource of orvandel.exe.
#
#   scripts/check-win32.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cxx=
for candidate in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-win32 x86_64-w64-mingw32-g++; do
  if command -v "$candidate" >/dev/null; then
    cxx=$candidate
    break
  fi
done
[[ -n $cxx ]] || { echo "check-win32: no MinGW-w64 C++ compiler (scripts/install-deps.sh installs one)" >&2; exit 1; }
windres=x86_64-w64-mingw32-windres

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

qt=$(pkg-config --variable=includedir Qt6Core)
version=$(sed -n 's/^project(Orvandel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
IFS=. read -r major minor patch tweak <<<"$version"

# What a Windows build of the project gives these sources: Qt's own defines
# for MinGW, the project's (cmake/OrvandelCommon.cmake) and its warnings,
# here fatal.
flags=(
  -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror
  -isystem "$qt" -isystem "$qt/QtCore"
  -DUNICODE -D_UNICODE -DWIN32 -DMINGW_HAS_SECURE_API=1 -DQT_CORE_LIB
  -DQT_NO_NARROWING_CONVERSIONS_IN_CONNECT -DQT_NO_URL_CAST_FROM_STRING -DQT_USE_QSTRINGBUILDER
  -DQT_NO_CAST_FROM_ASCII
  -DORVANDEL_VERSION_MAJOR="$major" -DORVANDEL_VERSION_MINOR="$minor"
  -DORVANDEL_VERSION_PATCH="${patch:-0}" -DORVANDEL_VERSION_TWEAK="${tweak:-0}"
  -I "$root/platform" -I "$root/core"
)

# The checks run side by side; each one's messages are shown once it ends.
checks=()
check() {
  local what=$1; shift
  local n=${#checks[@]}
  checks+=("$what")
  "$@" >"$scratch/check$n.txt" 2>&1 &
  pids+=($!)
}
pids=()

for source in platform/*_win32.cpp; do
  check "$source" "$cxx" "${flags[@]}" "$source"
done

# The library as a Windows build compiles it (platform/CMakeLists.txt):
# every source of the folder but the POSIX ones, in one unit.
unity=$scratch/platform_unity.cpp
for source in platform/*.cpp; do
  [[ $source == *_posix.cpp ]] && continue
  echo "#include \"$root/$source\"" >>"$unity"
done
check "platform (one unit)" "$cxx" "${flags[@]}" "$unity"

# The version resource, with the numbers and the icon CMake puts in.
for size in 16 32 256; do
  rsvg-convert -w $size -h $size -o "$scratch/icon-$size.png" packaging/orvandel.svg
done
icotool -c -o "$scratch/orvandel.ico" "$scratch"/icon-*.png
sed -e "s/@PROJECT_VERSION_MAJOR@/$major/g" -e "s/@PROJECT_VERSION_MINOR@/$minor/g" \
  -e "s/@ORVANDEL_RC_PATCH@/${patch:-0}/g" -e "s/@ORVANDEL_RC_TWEAK@/${tweak:-0}/g" \
  -e "s|@ORVANDEL_ICON_FILE@|$scratch/orvandel.ico|g" \
  app/orvandel.rc.in >"$scratch/orvandel.rc"
if grep -q '@[A-Z_]*@' "$scratch/orvandel.rc"; then
  echo "check-win32: app/orvandel.rc.in: a value CMake fills is unknown here" >&2
  exit 1
fi
check "app/orvandel.rc.in" "$windres" -O coff -i "$scratch/orvandel.rc" -o "$scratch/orvandel.res"

failed=0
for n in "${!checks[@]}"; do
  if wait "${pids[$n]}"; then
    echo "check-win32: ${checks[$n]}: ok"
  else
    cat "$scratch/check$n.txt" >&2
    echo "check-win32: ${checks[$n]}: FAILED" >&2
    failed=1
  fi
done
exit $failed
