#!/bin/sh
# Runs a command as a screen reader's session would see it: a throw-away X server of its
# own, offline (on_own_display.sh), and its own session bus, on which the accessibility
# bus (at-spi-bus-launcher) starts when first asked for. Nothing of the user's own session is reached: HOME and the runtime folder are
# temp folders, removed afterwards.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/korvelin-reader.XXXXXX")
trap 'rm -rf "$home"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -m 0700 "$home/data" "$home/config" "$home/cache" "$home/runtime"
export HOME="$home"
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime"
export WEBKIT_DISABLE_DMABUF_RENDERER=1
export WEBKIT_DISABLE_COMPOSITING_MODE=1
export GDK_BACKEND=x11
# What would keep a toolkit off the accessibility bus is not inherited from the caller.
unset NO_AT_BRIDGE GTK_A11Y WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
# A screen of the size the first window must fit, with a desktop's panels around it.
export KORVELIN_TEST_SCREEN=1280x800x24
# Not exec: the shell stays to remove the temp folders when the command ends.
"$(cd "$(dirname "$0")" && pwd)/on_own_display.sh" dbus-run-session -- "$@"
