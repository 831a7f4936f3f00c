#!/bin/sh
# Refreshes the menu's and the icon theme's caches under PREFIX after an install or an
# uninstall, with the desktop's own tools when they are there.
#
#   scripts/desktop-caches.sh PREFIX
set -eu
applications=$1/share/applications
icons=$1/share/icons/hicolor
if [ -d "$applications" ] && command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database -q "$applications" || true
fi
if [ -d "$icons" ] && command -v gtk-update-icon-cache >/dev/null 2>&1; then
  gtk-update-icon-cache -q -f -t "$icons" || true
fi
