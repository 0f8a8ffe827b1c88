#!/usr/bin/env bash
# Cross-builds, once, the Windows libraries the project links: Qt (Core, Gui,
# Widgets, Xml, Test and the Windows plugins) and libcurl (Schannel TLS),
# from Debian's own source packages of the versions the Linux build uses.
# The result goes to a cache outside the tree (scripts/windows/common.sh
# names it; ORVANDEL_MINGW_PREFIX replaces it) and is reused by later runs.
#
#   scripts/windows/build-deps.sh          build the cache if it is missing
#   scripts/windows/build-deps.sh --where  print the cache folder
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

if [[ ${1:-} == --where ]]; then
  windows_cache_dir
  exit
fi

prefix=$(windows_cache_dir)
if windows_cache_ready "$prefix"; then
  echo "build-deps: $prefix is ready"
  exit 0
fi

jobs=$(nproc 2>/dev/null || echo 2)
started=$(date +%s)
work=$prefix.work
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work/src"

# Debian's source packages, through a sources file of our own (the machine's
# lists are left as they are: the binary lists are updated together with it).
lists=$work/apt
mkdir -p "$lists/lists/partial" "$lists/archives/partial"
cat >"$lists/sources.list" <<SOURCES
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
SOURCES
apt_options=(-o "Dir::Etc::sourcelist=$lists/sources.list" -o Dir::Etc::sourceparts=/dev/null
  -o "Dir::State::Lists=$lists/lists" -o "Dir::Cache::Archives=$lists/archives")
echo "build-deps: fetching the qt6-base and curl source packages"
apt-get "${apt_options[@]}" update -qq
qt_version=$(windows_package_version qt6-base-dev)
curl_version=$(windows_package_version libcurl4-openssl-dev)
qt_debian=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
curl_debian=$(dpkg-query -W -f='${source:Version}' libcurl4-openssl-dev)
(cd "$work/src" && apt-get "${apt_options[@]}" source -qq "qt6-base=$qt_debian" "curl=$curl_debian") >"$work/source.log" 2>&1 \
  || { cat "$work/source.log" >&2; exit 1; }
qt_src=$(find "$work/src" -maxdepth 1 -type d -name 'qt6-base-*' -print -quit)
curl_src=$(find "$work/src" -maxdepth 1 -type d -name 'curl-*' -print -quit)
[[ -d $qt_src && -d $curl_src ]] || { echo "build-deps: the source packages did not unpack" >&2; exit 1; }

# The toolchain file goes with the cache: Qt's own toolchain file refers to it.
mkdir -p "$prefix/share/orvandel"
cp "$windows_root/cmake/mingw-w64.cmake" "$prefix/share/orvandel/mingw-w64.cmake"
toolchain=$prefix/share/orvandel/mingw-w64.cmake

echo "build-deps: Qt $qt_version ($qt_src)"
# No OpenGL, D-Bus, SQL, network or ICU; Debian's tarball has no wintab, so
# no tablet events; with OpenGL off dynamicgl must be off too.
cmake -S "$qt_src" -B "$work/qt" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF \
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  >"$work/qt-configure.log" 2>&1 || { tail -50 "$work/qt-configure.log" >&2; exit 1; }
cmake --build "$work/qt" -j "$jobs" >"$work/qt-build.log" 2>&1 || { tail -50 "$work/qt-build.log" >&2; exit 1; }
cmake --install "$work/qt" >"$work/qt-install.log" 2>&1 || { tail -20 "$work/qt-install.log" >&2; exit 1; }

echo "build-deps: libcurl $curl_version ($curl_src)"
# Schannel for TLS (the system's certificate store), HTTP only: what the web
# client needs and nothing that would bring another library.
cmake -S "$curl_src" -B "$work/curl" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF \
  -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON \
  -DHTTP_ONLY=ON -DENABLE_UNICODE=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
  >"$work/curl-configure.log" 2>&1 || { tail -50 "$work/curl-configure.log" >&2; exit 1; }
cmake --build "$work/curl" -j "$jobs" >"$work/curl-build.log" 2>&1 || { tail -50 "$work/curl-build.log" >&2; exit 1; }
cmake --install "$work/curl" >"$work/curl-install.log" 2>&1 || { tail -20 "$work/curl-install.log" >&2; exit 1; }

cat >"$prefix/.orvandel-complete" <<DONE
qt6-base $qt_debian
curl $curl_debian
built in $(($(date +%s) - started)) s on $jobs cores, $(date -u +%FT%TZ)
DONE
cp "$work"/*.log "$prefix/share/orvandel/" 2>/dev/null || true
rm -rf "$work"
echo "build-deps: done in $(($(date +%s) - started)) s: $prefix"
