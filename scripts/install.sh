#!/bin/sh
# Installs the built program under PREFIX through CMake's install rules (desktop/desktop.cmake)
# and refreshes the desktop's caches there: what `make install` runs after the build.
#
#   scripts/install.sh BUILD PREFIX
#
# PREFIX ~/.local installs for the user who runs it, no root needed; /usr/local (as root)
# for everyone. The list of what was written, with each file's sha256, stays in
# PREFIX/share/korvelin/install-manifest, for scripts/uninstall.sh. Nothing is written
# anywhere else: the build folder stays as it was, and its owner's, whoever installs.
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
# Refused before anything is written. The menu's entry names the program by its full path,
# and GLib refuses an entry whose command holds a % that is not one of its own field codes;
# CMake takes ; for a list's separator and \ for a path's.
case $prefix in
  *%*) printf 'install: в префиксе %s знак %%: меню не примет путь к программе, выберите другой префикс\n' "$prefix" >&2
       exit 1 ;;
  *\;*|*\\*) printf 'install: в префиксе %s знак ; или \\: по такому пути установка не пройдёт, выберите другой префикс\n' \
         "$prefix" >&2
       exit 1 ;;
esac
cmake --install "$build" --prefix "$prefix"
"$here/desktop-caches.sh" "$prefix"
echo "Корвелин установлен в $prefix: $prefix/bin/korvelin"
