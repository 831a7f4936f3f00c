#!/bin/sh
# Runs a command as a screen reader's session would see it: a throw-away X server and its
# own session bus, on which the accessibility bus (at-spi-bus-launcher) starts when first
# asked for. Nothing of the user's own session is reached: HOME and the runtime folder are
# temp folders, removed afterwards.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/korvelin-reader.XXXXXX")
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -m 0700 "$home/data" "$home/config" "$home/cache" "$home/runtime"
export HOME="$home"
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime"
export WEBKIT_DISABLE_DMABUF_RENDERER=1
export WEBKIT_DISABLE_COMPOSITING_MODE=1
export GDK_BACKEND=x11
# What would keep a toolkit off the accessibility bus is not inherited from the caller.
unset NO_AT_BRIDGE GTK_A11Y WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- "$@"
