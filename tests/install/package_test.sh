#!/bin/sh
# `make package`'s script on the built program: the .deb's fields (the version kVersion,
# Depends computed with the libraries the program needs), its files and their modes,
# lintian with no error, and the program taken out of it answering --version.
#
#   tests/install/package_test.sh SOURCE-DIR BUILD-DIR
set -eu
source_dir=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
identity() { sed -n "s/.*$1 = \"\(.*\)\";/\1/p" "$source_dir/core/base/version.hpp"; }
version=$(identity kVersion)
package=$(identity kPackageName)
id=$(identity kIdentifier)

deb=$("$source_dir/scripts/package.sh" "$build" "$work")
[ "$deb" = "$work/${package}_${version}_$(dpkg --print-architecture).deb" ] || fail "the package is $deb"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Description | head -n1)" = "$(identity kDescription)" ] || fail "Description: $(field Description | head -n1)"
[ "$(field Description | wc -l)" -gt 2 ] || fail "no extended description"
depends=$(field Depends)
# Each library by its package's name without the ABI number a release changes.
for library in libwebkit2gtk-4.1- libgtk-3- libqpdf libsqlite3- libseccomp libsecret-1- libsodium libpcre2-8- \
               libcurl libc; do
  echo "$depends" | tr ',' '\n' | grep -q "^ *$library[0-9]\+\( \|$\)" || fail "Depends lacks $library…: $depends"
done

dpkg-deb --contents "$deb" | awk '{ print $1, $2, $6 }' | LC_ALL=C sort -k3 >"$work/contents"
for path in ./usr/bin/korvelin ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
            ./usr/share/icons/hicolor/16x16/apps/$id.png ./usr/share/icons/hicolor/256x256/apps/$id.png \
            ./usr/share/icons/hicolor/scalable/apps/$id.svg ./usr/share/man/man1/korvelin.1.gz \
            ./usr/share/doc/$package/copyright ./usr/share/doc/$package/changelog.gz; do
  mode=-rw-r--r--
  [ "$path" = ./usr/bin/korvelin ] && mode=-rwxr-xr-x
  grep -qxe "$mode root/root $path" "$work/contents" || fail "$path is not there as $mode root/root"
done
! grep -q install-manifest "$work/contents" || fail "the install manifest went into the package"
! grep -v ' root/root ' "$work/contents" | grep -q . || fail "a file not root's"
! grep '^d' "$work/contents" | grep -qv '^drwxr-xr-x ' || fail "a folder not 0755"

dpkg-deb -x "$deb" "$work/x"
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" "$work/x/usr/bin/korvelin" --version)
[ "$answer" = "$(identity kProductName) $version" ] || fail "the packaged program answers: $answer"
[ ! -e "$work/home" ] || fail "--version made a folder in HOME"
! readelf -S "$work/x/usr/bin/korvelin" | grep -q '\.symtab' || fail "the program is not stripped"
grep -qx "Exec=/usr/bin/korvelin" "$work/x/usr/share/applications/$id.desktop" || fail "Exec in the package"
[ "$(gzip -dc "$work/x/usr/share/doc/$package/changelog.gz" | head -n1)" = "$package ($version) unstable; urgency=medium" ] ||
  fail "the changelog does not begin with $version"

lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
! grep -q '^E:' "$work/lintian" || fail "lintian found errors"
echo "package: ok"
