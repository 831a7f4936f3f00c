#!/bin/sh
# The install rules and scripts/install.sh, scripts/uninstall.sh on temporary prefixes:
# every file in its place with its mode (whatever the umask), the desktop entry and the
# AppStream file valid, the manifest with each file's hash, and an uninstall that takes
# away what its prefix's own manifest names while it is what the install wrote (a file
# changed by hand is kept and named, the program's file goes whatever it holds), leaving a
# fresh prefix as it was and a used one as it was but for the menu's cache, the data folder
# untouched, and another prefix's install alone. No install writes into the build folder:
# as root (then nothing there is newer or anyone else's) and, where the build is within
# its reach, as an unprivileged user into a prefix of its own from the same build.
#
#   tests/install/install_test.sh SOURCE-DIR BUILD-DIR
set -eu
source_dir=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
id=app.korvelin.desktop
# What an install could have changed under the build since the stamp: anything newer, or
# not its owner's. ctest keeps its own log under Testing/ while this runs.
stamp=$work/stamp
touch "$stamp"
owner=$(stat -c %u "$build")
build_changes() {
  find "$build" -path "$build/Testing" -prune -o \( -newer "$stamp" -o ! -uid "$owner" \) -print
}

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
appstreamcli validate --pedantic --no-net "$usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
cmp -s "$build/app/korvelin" "$usr/bin/korvelin" || fail "the installed program is not the built one"
for size in 16 32 48 64 128 256; do
  [ "$(png_size "$usr/share/icons/hicolor/${size}x${size}/apps/$id.png")" = "${size}x${size}" ] ||
    fail "the ${size} px icon is $(png_size "$usr/share/icons/hicolor/${size}x${size}/apps/$id.png")"
done
version=$(sed -n 's/.*kVersion = "\(.*\)";/\1/p' "$source_dir/core/base/version.hpp")
grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" "$usr/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream release is not $version"
# The manifest names each file relative to the prefix with its sha256 (but itself), then
# every folder the install made.
manifest=$usr/share/korvelin/install-manifest
manifest_expected=$( { echo "$files" | cut -d' ' -f3; for f in $folders; do echo "$f/"; done; } | LC_ALL=C sort)
same "the manifest" "$manifest_expected" "$(sed -E 's/^[0-9a-f]{64}  //' "$manifest" | LC_ALL=C sort)"
same "the manifest's hashes" "$(grep -E '^[0-9a-f]{64}  ' "$manifest" | LC_ALL=C sort -k2)" \
  "$(cd "$usr" && echo "$files" | cut -d' ' -f3 | grep -vx share/korvelin/install-manifest | xargs sha256sum |
     LC_ALL=C sort -k2)"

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
same "the other prefix, fresh before, after its uninstall" "" "$(listing "$other")"
if "$source_dir/scripts/uninstall.sh" "$other" 2>/dev/null; then fail "uninstall without a manifest succeeded"; fi

# 3. A manifest naming anything outside its prefix removes nothing.
"$source_dir/scripts/install.sh" "$build" "$other" >/dev/null
echo "../outside" >>"$other/share/korvelin/install-manifest"
touch "$work/outside"
if "$source_dir/scripts/uninstall.sh" "$other" 2>/dev/null; then fail "a manifest naming ../outside was followed"; fi
[ -e "$work/outside" ] && [ -x "$other/bin/korvelin" ] || fail "a refused uninstall removed files"
rm -rf "$other" && mkdir "$other"

# 4. A file changed by hand since the install is kept and named; the program's file, which
# the self-update replaces, goes whatever it holds; the rest of the prefix as it was.
"$source_dir/scripts/install.sh" "$build" "$other" >/dev/null
echo "мои заметки" >>"$other/share/man/man1/korvelin.1"
echo "a newer program" >"$other/bin/korvelin"
ln -sf /etc/hostname "$other/share/metainfo/$id.metainfo.xml"
said=$("$source_dir/scripts/uninstall.sh" "$other")
same "what the uninstall said it kept" "оставлен, изменён после установки: $other/share/man/man1/korvelin.1
оставлен, изменён после установки: $other/share/metainfo/$id.metainfo.xml" "$(echo "$said" | grep -v '^Корвелин удалён' | LC_ALL=C sort)"
same "a prefix with two files kept" "d 755 share
d 755 share/man
d 755 share/man/man1
d 755 share/metainfo
f 644 share/man/man1/korvelin.1
l 777 share/metainfo/$id.metainfo.xml" "$(listing "$other")"
rm -rf "$other" && mkdir "$other"

# An earlier install's manifest kept no hashes: each file it names goes, as it did then.
"$source_dir/scripts/install.sh" "$build" "$other" >/dev/null
sed -E -i 's/^[0-9a-f]{64}  //' "$other/share/korvelin/install-manifest"
echo "changed" >>"$other/share/man/man1/korvelin.1"
"$source_dir/scripts/uninstall.sh" "$other" >/dev/null
same "a prefix after the uninstall of a manifest without hashes" "" "$(listing "$other")"

# 5. A prefix holding % (GLib would refuse the menu's entry), ; or \ (CMake would split or
# turn the path) is refused before anything is written, by the script and by the install
# rules themselves.
for name in '100%' 'a;b' 'a\b'; do
  if "$source_dir/scripts/install.sh" "$build" "$work/$name" >/dev/null 2>"$work/said"; then
    fail "a prefix with $name was installed into"
  fi
  grep -q "^install: в префиксе .* знак " "$work/said" || fail "the refusal of $name is not said: $(cat "$work/said")"
  if cmake --install "$build" --prefix "$work/$name" >/dev/null 2>"$work/said"; then
    fail "the install rules installed into a prefix with $name"
  fi
  grep -q "в префиксе установки знак " "$work/said" || fail "the install rules' refusal of $name: $(cat "$work/said")"
  [ ! -e "$work/$name" ] || fail "the refused prefix $name was made"
done

same "what changed under the build folder" "" "$(build_changes)"

# 6. As root into a prefix of root's, then as uid 65534 into one of its own from the same
# build: the build stays as it was and its owner's; each uninstall leaves its prefix as it
# was.
if [ "$(id -u)" -ne 0 ]; then
  echo "install: not root, the root and unprivileged installs are skipped"
else
  rooted=$work/root
  mkdir "$rooted"
  touch "$stamp"
  "$source_dir/scripts/install.sh" "$build" "$rooted" >/dev/null
  same "what a root install changed under the build folder" "" "$(build_changes)"
  "$source_dir/scripts/uninstall.sh" "$rooted" >/dev/null
  same "the root prefix after its uninstall" "" "$(listing "$rooted")"

  nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent "$@"; }
  if nobody test -r "$build/cmake_install.cmake" -a -r "$build/app/korvelin" -a -x "$source_dir/scripts/install.sh"; then
    chmod 0755 "$work"
    mkdir "$work/nobody"
    chown 65534:65534 "$work/nobody"
    nobody "$source_dir/scripts/install.sh" "$build" "$work/nobody" >/dev/null ||
      fail "uid 65534 could not install from a build root installed from"
    [ "$(stat -c %u "$work/nobody/bin/korvelin")" = 65534 ] || fail "the unprivileged install's program is not its own"
    nobody "$source_dir/scripts/uninstall.sh" "$work/nobody" >/dev/null
    same "the unprivileged prefix after its uninstall" "" "$(listing "$work/nobody")"
    same "what the unprivileged install changed under the build folder" "" "$(build_changes)"
  else
    echo "install: uid 65534 cannot reach $build, its install is skipped"
  fi
fi
echo "install: ok"
