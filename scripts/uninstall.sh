#!/bin/sh
# Removes what scripts/install.sh installed under PREFIX, exactly the files named in the
# manifest that install left there (PREFIX/share/korvelin/install-manifest), then the
# folders it made once they are empty, and refreshes the desktop's caches. The data folder
# is never touched.
#
#   scripts/uninstall.sh PREFIX
set -eu
[ $# -eq 1 ] || { echo "запуск: scripts/uninstall.sh ПРЕФИКС" >&2; exit 2; }
prefix=$1
here=$(cd "$(dirname "$0")" && pwd)
manifest=$prefix/share/korvelin/install-manifest
[ -f "$manifest" ] || { echo "uninstall: в $prefix Корвелин не установлен (нет $manifest)" >&2; exit 1; }

# Every line must name a path below the prefix: nothing else is removed, whatever the file says.
if grep -qE '^/|(^|/)\.\.(/|$)|^$' "$manifest"; then
  echo "uninstall: в $manifest есть путь вне префикса, ничего не удалено" >&2
  exit 1
fi
folders=$(grep '/$' "$manifest" || true)
grep -v '/$' "$manifest" | while IFS= read -r file; do
  rm -f -- "$prefix/$file"
done
# The deepest folders first, each only when nothing else is left in it.
printf '%s\n' "$folders" | awk 'NF { print length($0) "\t" $0 }' | sort -rn | cut -f2- |
  while IFS= read -r folder; do
    rmdir -- "$prefix/$folder" 2>/dev/null || true
  done
"$here/desktop-caches.sh" "$prefix"
echo "Корвелин удалён из $prefix"
