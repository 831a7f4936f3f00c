#!/bin/sh
# Removes what scripts/install.sh installed under PREFIX, as the manifest that install left
# there lists (PREFIX/share/korvelin/install-manifest): each file while it still holds what
# the install wrote (the sha256 beside it), the program's own file whatever it holds (the
# self-update replaces it), then the folders the install made once they are empty, a cache
# the desktop's refresh left alone in one of them going with it, and refreshes the desktop's
# caches. A file changed since the install is kept and named. The data folder is never
# touched.
#
#   scripts/uninstall.sh PREFIX
set -eu
[ $# -eq 1 ] || { echo "запуск: scripts/uninstall.sh ПРЕФИКС" >&2; exit 2; }
prefix=$1
here=$(cd "$(dirname "$0")" && pwd)
manifest=$prefix/share/korvelin/install-manifest
program=bin/korvelin
[ -f "$manifest" ] || { echo "uninstall: в $prefix Корвелин не установлен (нет $manifest)" >&2; exit 1; }

# A line is "<sha256>  <path>" or a bare path (the manifest's own, a folder's, or any line
# of an earlier install's manifest, which kept no hashes). Every path must lie below the
# prefix: nothing else is removed, whatever the file says.
hashed='^[0-9a-f]{64}  '
if sed -E "s/$hashed//" "$manifest" | grep -qE '^/|(^|/)\.\.(/|$)|^$'; then
  echo "uninstall: в $manifest есть путь вне префикса, ничего не удалено" >&2
  exit 1
fi
folders=$(grep '/$' "$manifest" || true)

grep -v '/$' "$manifest" | while IFS= read -r line; do
  hash=$(printf '%s\n' "$line" | sed -nE 's/^([0-9a-f]{64})  .*/\1/p')
  path=$prefix/$(printf '%s\n' "$line" | sed -E "s/$hashed//")
  if [ ! -e "$path" ] && [ ! -L "$path" ]; then
    continue
  fi
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    echo "оставлен, изменён после установки: $path"
  elif [ -z "$hash" ] || [ "$path" = "$prefix/$program" ]; then
    rm -f -- "$path"
  elif [ -f "$path" ] && [ ! -L "$path" ] && [ "$(sha256sum <"$path" | cut -c1-64)" = "$hash" ]; then
    rm -f -- "$path"
  else
    echo "оставлен, изменён после установки: $path"
  fi
done

# The deepest folders first, each only when nothing else is left in it. The desktop's
# refresh leaves its cache in the folder it refreshed: alone there, it goes with the folder.
printf '%s\n' "$folders" | awk 'NF { print length($0) "\t" $0 }' | sort -rn | cut -f2- |
  while IFS= read -r folder; do
    case $folder in
      share/applications/) cache=mimeinfo.cache ;;
      share/icons/hicolor/) cache=icon-theme.cache ;;
      *) cache= ;;
    esac
    if [ -n "$cache" ] && [ -f "$prefix/$folder$cache" ] && [ ! -L "$prefix/$folder$cache" ] &&
       [ "$(ls -A "$prefix/$folder")" = "$cache" ]; then
      rm -f -- "$prefix/$folder$cache"
    fi
    rmdir -- "$prefix/$folder" 2>/dev/null || true
  done
"$here/desktop-caches.sh" "$prefix"
echo "Корвелин удалён из $prefix"
