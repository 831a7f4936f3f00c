#!/bin/sh
# Runs a test program on a throw-away X server of its own and offline
# (on_own_display.sh), with the WebKit settings that a virtual display needs. Listing the
# tests needs no display.
for arg in "$@"; do
  case "$arg" in --gtest_list_tests) exec "$@" ;; esac
done
export WEBKIT_DISABLE_DMABUF_RENDERER=1
export WEBKIT_DISABLE_COMPOSITING_MODE=1
export GDK_BACKEND=x11
export NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY
# Under AddressSanitizer: leave out what the GUI libraries keep for good.
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/display_leaks.supp"
exec "$here/on_own_display.sh" "$@"
