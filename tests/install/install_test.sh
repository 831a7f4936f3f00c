#!/bin/sh
# The install rules and scripts/install.sh, scripts/uninstall.sh on temporary prefixes:
# every file in its place with its mode (whatever the umask), the desktop entry and the
# AppStream file valid, and an uninstall that takes away exactly what its prefix's own
# manifest names, leaving the prefix as it was but for the desktop's two caches, the data
# folder untouched, and another prefix's install alone.
#
#   tests/install/install_test.sh SOURCE-DIR BUILD-DIR
set -eu
source_dir=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
id=app.korvelin.desktop

# Every entry below a folder, "type mode path", sorted; and the same without the desktop's
# two caches and the folders they lie in.
listing() {
  (cd "$1" && find . -mindepth 1 -printf '%y %m %P\n' | LC_ALL=C sort)
}
without_caches() {
  grep -vE ' (share/applications/mimeinfo\.cache|share/icons/hicolor/icon-theme\.cache)$' |
    grep -vE '^d [0-7]+ (share|share/applications|share/icons|share/icons/hicolor)$' || true
}
same() {  # what, expected, actual
  [ "$2" = "$3" ] && return 0
  echo "$2" >"$work/expected"; echo "$3" >"$work/actual"
  diff -u "$work/expected" "$work/actual" >&2 || true
  fail "$1"
}
png_size() {  # width x height from the PNG header
  set -- $(od -An -tu1 -j16 -N8 "$1")
  echo "$(( ($1 << 24) + ($2 << 16) + ($3 << 8) + $4 ))x$(( ($5 << 24) + ($6 << 16) + ($7 << 8) + $8 ))"
}

# 1. Staged under DESTDIR with prefix /usr, under a umask that would leave others nothing.
(umask 077 && DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null)
files="f 755 bin/korvelin
f 644 share/applications/$id.desktop
f 644 share/icons/hicolor/128x128/apps/$id.png
f 644 share/icons/hicolor/16x16/apps/$id.png
f 644 share/icons/hicolor/256x256/apps/$id.png
f 644 share/icons/hicolor/32x32/apps/$id.png
f 644 share/icons/hicolor/48x48/apps/$id.png
f 644 share/icons/hicolor/64x64/apps/$id.png
f 644 share/icons/hicolor/scalable/apps/$id.svg
f 644 share/korvelin/install-manifest
f 644 share/man/man1/korvelin.1
f 644 share/metainfo/$id.metainfo.xml"
folders="bin share share/applications share/icons share/icons/hicolor share/icons/hicolor/128x128
share/icons/hicolor/128x128/apps share/icons/hicolor/16x16 share/icons/hicolor/16x16/apps
share/icons/hicolor/256x256 share/icons/hicolor/256x256/apps share/icons/hicolor/32x32
share/icons/hicolor/32x32/apps share/icons/hicolor/48x48 share/icons/hicolor/48x48/apps
share/icons/hicolor/64x64 share/icons/hicolor/64x64/apps share/icons/hicolor/scalable
share/icons/hicolor/scalable/apps share/korvelin share/man share/man/man1 share/metainfo"
expected=$( { echo "$files"; for f in $folders; do echo "d 755 $f"; done; } | LC_ALL=C sort -k3)
same "the staged files, their places and modes" "$expected" "$(listing "$work/stage/usr" | LC_ALL=C sort -k3)"
[ "$(ls -A "$work/stage")" = usr ] || fail "something was staged outside the prefix"
usr=$work/stage/usr
grep -qx "Exec=/usr/bin/korvelin" "$usr/share/applications/$id.desktop" || fail "Exec is not the installed program"
desktop-file-validate "$usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
cmp -s "$build/app/korvelin" "$usr/bin/korvelin" || fail "the installed program is not the built one"
for size in 16 32 48 64 128 256; do
  [ "$(png_size "$usr/share/icons/hicolor/${size}x${size}/apps/$id.png")" = "${size}x${size}" ] ||
    fail "the ${size} px icon is $(png_size "$usr/share/icons/hicolor/${size}x${size}/apps/$id.png")"
done
version=$(sed -n 's/.*kVersion = "\(.*\)";/\1/p' "$source_dir/core/base/version.hpp")
grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" "$usr/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream release is not $version"
# The manifest names each file relative to the prefix, then every folder the install made.
manifest_expected=$( { echo "$files" | cut -d' ' -f3; for f in $folders; do echo "$f/"; done; } | LC_ALL=C sort)
same "the manifest" "$manifest_expected" "$(LC_ALL=C sort "$usr/share/korvelin/install-manifest")"

# 2. For a user: a home with files of its own and the data folder in the same prefix,
# installed twice over; then another prefix installed after it.
home=$work/home
prefix=$home/.local
other=$work/other\ prefix
mkdir -p "$prefix/bin" "$prefix/share/applications" "$prefix/share/$id/data" "$other"
echo "#!/bin/sh" >"$prefix/bin/tool"
chmod 0755 "$prefix/bin/tool"
echo "[Desktop Entry]" >"$prefix/share/applications/other.desktop"
echo "the books" >"$prefix/share/$id/data/korvelin.db"
before=$(listing "$prefix" | without_caches)

"$source_dir/scripts/install.sh" "$build" "$prefix" >/dev/null
"$source_dir/scripts/install.sh" "$build" "$prefix" >/dev/null
grep -qx "Exec=$prefix/bin/korvelin" "$prefix/share/applications/$id.desktop" || fail "Exec in the user's prefix"
[ -x "$prefix/bin/korvelin" ] || fail "the program is not installed for the user"

# A later install into a temporary prefix, with a space in its path.
"$source_dir/scripts/install.sh" "$build" "$other" >/dev/null
other_installed=$(listing "$other")
grep -qx 'Exec="'"$work"'/other prefix/bin/korvelin"' "$other/share/applications/$id.desktop" ||
  fail "a prefix with a space is not quoted in Exec: $(grep ^Exec "$other/share/applications/$id.desktop")"
desktop-file-validate "$other/share/applications/$id.desktop" || fail "desktop-file-validate (quoted Exec)"

"$source_dir/scripts/uninstall.sh" "$prefix" >/dev/null
same "the prefix after uninstall (but for the caches)" "$before" "$(listing "$prefix" | without_caches)"
[ "$(cat "$prefix/share/$id/data/korvelin.db")" = "the books" ] || fail "the data folder was touched"
same "the other prefix, after an uninstall elsewhere" "$other_installed" "$(listing "$other")"

"$source_dir/scripts/uninstall.sh" "$other" >/dev/null
same "the other prefix after its uninstall" "" "$(listing "$other" | without_caches)"
if "$source_dir/scripts/uninstall.sh" "$other" 2>/dev/null; then fail "uninstall without a manifest succeeded"; fi

# 3. A manifest naming anything outside its prefix removes nothing.
"$source_dir/scripts/install.sh" "$build" "$other" >/dev/null
echo "../outside" >>"$other/share/korvelin/install-manifest"
touch "$work/outside"
if "$source_dir/scripts/uninstall.sh" "$other" 2>/dev/null; then fail "a manifest naming ../outside was followed"; fi
[ -e "$work/outside" ] && [ -x "$other/bin/korvelin" ] || fail "a refused uninstall removed files"
echo "install: ok"
