#!/bin/sh
# Runs a command inside its own session bus with a throw-away, unlocked keyring, in a
# temp HOME that is removed afterwards. Sets KORVELIN_TEST_KEYRING, which the keyring
# tests require, so that they never reach the user's own keyring.
for arg in "$@"; do
  case "$arg" in --gtest_list_tests) exec "$@" ;; esac
done
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/korvelin-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -m 0700 "$home/data" "$home/config" "$home/cache" "$home/runtime"
export HOME="$home"
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
export KORVELIN_TEST_KEYRING="$home"
# The keyring is created unlocked with a password, so its file on disk is encrypted.
dbus-run-session -- sh -c '
  printf "%s" "korvelin-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' keyring-session "$@"
