#!/bin/sh
# Installs the built program under PREFIX through CMake's install rules (desktop/desktop.cmake)
# and refreshes the desktop's caches there: what `make install` runs after the build.
#
#   scripts/install.sh BUILD PREFIX
#
# PREFIX ~/.local installs for the user who runs it, no root needed; /usr/local (as root)
# for everyone. The list of what was written stays in PREFIX/share/korvelin/install-manifest,
# for scripts/uninstall.sh.
set -eu
[ $# -eq 2 ] || { echo "запуск: scripts/install.sh СБОРКА ПРЕФИКС" >&2; exit 2; }
build=$1
prefix=$2
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$build/app/korvelin" ] || { echo "install: нет собранной программы в $build (сначала make build)" >&2; exit 1; }
case $prefix in
  /*) ;;
  *) prefix=$(pwd)/$prefix ;;
esac
cmake --install "$build" --prefix "$prefix"
"$here/desktop-caches.sh" "$prefix"
echo "Корвелин установлен в $prefix: $prefix/bin/korvelin"
