# Sourced by the Windows scripts: where the cross-built dependencies live and
# what they are named by. Not a program of its own.
#
# The cache is named by the versions of Debian's qt6-base and curl source
# packages, the same versions the Linux build links, so a Debian update of
# either builds a new cache beside the old one.

windows_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
windows_build=${ORVANDEL_WINDOWS_BUILD:-$windows_root/build-windows}
mingw_triple=x86_64-w64-mingw32

# Upstream version of a Debian package (installed, or the candidate apt
# would install): 6.4.2+dfsg-10 gives 6.4.2, 7.88.1-10+deb12u8 gives 7.88.1.
windows_package_version() {
  local version
  version=$(dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true)
  [[ -n $version ]] || version=$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: *//p')
  [[ -n $version && $version != "(none)" ]] || { echo "windows: cannot tell the version of $1" >&2; return 1; }
  version=${version#*:}
  version=${version%%-*}
  echo "${version%%+*}"
}

windows_cache_dir() {
  if [[ -n ${ORVANDEL_MINGW_PREFIX:-} ]]; then
    echo "$ORVANDEL_MINGW_PREFIX"
    return
  fi
  local qt curl
  qt=$(windows_package_version qt6-base-dev) || return 1
  curl=$(windows_package_version libcurl4-openssl-dev) || return 1
  echo "${XDG_CACHE_HOME:-$HOME/.cache}/orvandel/mingw-qt$qt-curl$curl"
}

# The cache is whole only once its last step wrote this file.
windows_cache_ready() {
  [[ -f $1/.orvandel-complete ]]
}
