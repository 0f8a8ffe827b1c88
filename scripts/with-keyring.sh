#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked Secret
# Service (gnome-keyring), in a throw-away HOME, so the credential-store
# tests use a real keyring and never touch the user's own.
set -euo pipefail
if [[ "${ORVANDEL_IN_KEYRING:-}" == 1 ]]; then
  # Started by the outer call: unlock a fresh keyring, then run the command.
  echo -n "orvandel-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# gnome-keyring puts its control socket under XDG_RUNTIME_DIR, which must
# exist and be private; the config and cache folders stay in the throw-away
# HOME too.
mkdir -m 700 "$home/run"
HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" ORVANDEL_IN_KEYRING=1 \
  dbus-run-session -- "$0" "$@"
