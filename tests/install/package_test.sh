#!/bin/sh
# `make package`'s script on the built program: the .deb's fields (the version kVersion,
# Depends computed with the libraries the program needs and naming xdg-utils, Recommends a
# Secret Service provider, no homepage), its files and their modes, a copyright file in the
# machine-readable form, Debian's hardening in the program and in the reading child it
# carries (hardening-check), lintian --pedantic with no error, warning or hardening tag,
# and the program taken out of it answering --version.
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
# The program opens links with xdg-open; the broker's token is kept by a Secret Service.
echo "$depends" | tr ',' '\n' | grep -qx ' *xdg-utils' || fail "Depends lacks xdg-utils: $depends"
[ "$(field Recommends)" = gnome-keyring ] || fail "Recommends: $(field Recommends)"
[ -z "$(field Homepage)" ] || fail "a homepage is named: $(field Homepage)"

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
! grep -q '<url' "$work/x/usr/share/metainfo/$id.metainfo.xml" || fail "the AppStream file names an address"

# The copyright file in the machine-readable form: every Files paragraph with its
# Copyright and License, its patterns relative to the source, every licence it names
# given in full in a paragraph of its own.
awk -v RS= '
  /^Format: / { next }
  /^Files: / {
    if ($0 !~ /\nCopyright: / || $0 !~ /\nLicense: /) { print "a Files paragraph without Copyright or License: " $0; bad = 1 }
    split($0, lines, "\n"); sub(/^Files: /, "", lines[1]); n = split(lines[1], patterns, " ")
    for (i = 1; i <= n; i++) if (patterns[i] ~ /^\//) { print "a Files pattern not relative to the source: " patterns[i]; bad = 1 }
    match($0, /\nLicense: [^\n]*/); named[substr($0, RSTART + 10, RLENGTH - 10)] = 1; next
  }
  /^License: [^\n]*\n / { match($0, /^License: [^\n]*/); given[substr($0, 10, RLENGTH - 9)] = 1; next }
  { print "a paragraph that is neither Files nor License: " $0; bad = 1 }
  END { for (l in named) if (!(l in given)) { print "no text for the licence " l; bad = 1 }; exit bad }
' "$work/x/usr/share/doc/$package/copyright" || fail "the copyright file is not in the machine-readable form"

# Debian's hardening, in the packaged program and in the reading child as the program
# carries it: its bytes, between the two marks of the built program's symbol table.
# Control-flow protection is not asked for (Debian 12's start files carry no mark of it);
# stack clash protection may show as unknown when no function needed its probes. Checked
# string functions and a carried child without symbols belong to optimised builds
# without a sanitizer (a checking build runs this test too).
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
optimised=no
case $(cached CMAKE_BUILD_TYPE) in Release|RelWithDebInfo|MinSizeRel) [ -n "$(cached KORVELIN_SANITIZE)" ] || optimised=yes ;; esac
mark() { nm "$build/app/korvelin" | awk -v name="$1" '$3 == name { print $1 }'; }
begin=$(mark korvelin_reading_child_begin)
end=$(mark korvelin_reading_child_end)
[ -n "$begin" ] && [ -n "$end" ] || fail "the built program has no reading child's marks"
offset=$(readelf -SW "$build/app/korvelin" | sed -n 's/^ *\[ *[0-9]*\] *//p' |
  while read -r name type address place size rest; do
    [ "$type" = PROGBITS ] && [ $((0x$begin)) -ge $((0x$address)) ] && [ $((0x$begin)) -lt $((0x$address + 0x$size)) ] &&
      echo $((0x$begin - 0x$address + 0x$place))
  done || true)
[ -n "$offset" ] || fail "no section holds the reading child"
tail -c +"$((offset + 1))" "$build/app/korvelin" | head -c "$((0x$end - 0x$begin))" >"$work/child"
cmp -s "$work/child" "$build/app/korvelin-read-pdf" || fail "the carried child is not the built korvelin-read-pdf"
if [ $optimised = yes ]; then
  ! readelf -S "$work/child" | grep -q '\.symtab' || fail "the carried reading child keeps its symbol table"
  # hardening-check counts checked string functions by the checked calls a program makes,
  # and the child makes none: each of its copies and reads either provably fits (glibc
  # then calls the plain function) or goes to memory whose size is not known where it is
  # compiled. That it was compiled with them, every object of it, is checked here instead.
  grep '"command":' "$build/compile_commands.json" |
    grep -E ' -o (app/CMakeFiles/korvelin-read-pdf|app/CMakeFiles/korvelin_reading|CMakeFiles/korvelin_core)\.dir/' \
      >"$work/child-commands"
  [ -s "$work/child-commands" ] || fail "no compile command of the reading child's objects"
  ! grep -v -- '-D_FORTIFY_SOURCE=2 ' "$work/child-commands" | grep -q . ||
    fail "an object of the reading child was compiled without _FORTIFY_SOURCE"
fi
for binary in "$work/x/usr/bin/korvelin" "$work/child"; do
  features="Position Independent Executable|Stack protected|Read-only relocations|Immediate binding"
  checks=--nocfprotection
  if [ $optimised = no ]; then
    checks="$checks --nofortify"
  elif [ "$binary" = "$work/child" ]; then
    checks="$checks --nofortify"
  else
    features="$features|Fortify Source functions"
  fi
  hardening-check $checks "$binary" >"$work/hardening" 2>&1 || { cat "$work/hardening"; fail "hardening-check $binary"; }
  [ "$(grep -cE "^ ($features): yes" "$work/hardening")" = "$(echo "$features" | tr '|' '\n' | wc -l)" ] ||
    { cat "$work/hardening"; fail "hardening in $binary"; }
  ! grep -q '^ Stack clash protection: no' "$work/hardening" || { cat "$work/hardening"; fail "stack clash in $binary"; }
done

lintian --allow-root --pedantic -I -E --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
! grep -q '^[EW]:' "$work/lintian" || fail "lintian found errors or warnings"
! grep -q ' hardening-' "$work/lintian" || fail "lintian found hardening missing"
echo "package: ok"
