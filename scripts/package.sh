#!/bin/sh
# Builds the Debian package of the built program: what `make package` runs after the build.
#
#   scripts/package.sh BUILD [OUTPUT-FOLDER]
#
# Writes OUTPUT-FOLDER (BUILD by default)/<package>_<version>_<arch>.deb and prints its
# path. Its files are those of the install rules under /usr (staged with DESTDIR), the
# program stripped, the manual page gzipped, with the copyright and a changelog made from
# the interface's history of changes. Depends is computed by dpkg-shlibdeps from the
# program's libraries, those of the reading child it carries inside it, and libcurl, which
# the program loads by name, through a probe that links it; to those it adds the one
# program the program starts, xdg-open (xdg-utils), which opens links in the browser.
# Recommends names a Secret Service provider that works with no setup (gnome-keyring),
# where the broker's token is kept.
#
# The package is reproducible: every build of a commit gives the same bytes, whatever the
# folders. Its time is the newest changelog entry's day (SOURCE_DATE_EPOCH, for every
# tool that reads it), each file's time is that time, owners are root and dpkg-deb orders
# the files by name; the compiler maps the source and build folders away (CMakeLists.txt).
set -eu
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "запуск: scripts/package.sh СБОРКА [ПАПКА]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=$(cd "$1" && pwd)
out=$(cd "${2:-$1}" && pwd)
for built in app/korvelin app/korvelin-read-pdf desktop/identity.sh desktop/korvelin-curl-probe; do
  [ -e "$build/$built" ] || { echo "package: нет $build/$built (сначала make build)" >&2; exit 1; }
done
. "$build/desktop/identity.sh"
SOURCE_DATE_EPOCH=$(date -u -d "$KORVELIN_RELEASE_DATE 00:00:00" +%s)
export SOURCE_DATE_EPOCH
maintainer="$KORVELIN_PRODUCT <korvelin@korvelin.ru>"
arch=$(dpkg --print-architecture)
deb=$out/${KORVELIN_PACKAGE}_${KORVELIN_VERSION}_${arch}.deb

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
umask 022
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
# The package manager keeps its own list; an install manifest here would let
# `make uninstall PREFIX=/usr` remove what dpkg owns.
rm -f "$root/usr/share/korvelin/install-manifest"
rmdir "$root/usr/share/korvelin"

strip --remove-section=.comment --remove-section=.note --strip-unneeded "$root/usr/bin/korvelin"
gzip -9n "$root/usr/share/man/man1/korvelin.1"

doc=$root/usr/share/doc/$KORVELIN_PACKAGE
mkdir -p "$doc"
{
  cat "$build/desktop/copyright"
  echo
  echo "License: OFL-1.1"
  sed -n '/^SIL OPEN FONT LICENSE/,$p' "$source_dir/ui/src/theme/fonts/LICENSE.txt" | sed 's/^[[:space:]]*$/./; s/^/ /'
} >"$doc/copyright"

# The changelog in Debian's form: one entry a release of the interface's history, newest
# first, each item under "* " with its section's name, sub-items under "- ", the Markdown
# marks dropped, lines wrapped at 78 characters.
PACKAGE=$KORVELIN_PACKAGE MAINTAINER=$maintainer perl -CSD -Mutf8 -e '
  use strict; use warnings;
  my $maintainer = $ENV{MAINTAINER}; utf8::decode($maintainer);
  sub wrap { my ($first, $rest, $text) = @_; my @lines; my $line = $first;
    for my $word (split / +/, $text) {
      if ($line ne $first && $line ne $rest && length($line) + 1 + length($word) > 78) { push @lines, $line; $line = $rest }
      $line .= ($line eq $first || $line eq $rest ? "" : " ") . $word;
    }
    push @lines, $line; return join("\n", @lines) . "\n" }
  my ($in, $open, $section, $date) = (0, 0, "", "");
  my $close = sub { return unless $open; my $stamp = `LC_ALL=C date -u -R -d $date`; chomp $stamp;
                    print "\n -- $maintainer  $stamp\n\n"; $open = 0 };
  while (my $line = <STDIN>) {
    chomp $line;
    if (!$in) { $in = 1 if $line =~ /^export const CHANGELOG = `/; next }
    if ($line =~ /^`;/) { last }
    if ($line =~ /^## (\d+\.\d+\.\d+) — (\d{4}-\d\d-\d\d)$/) {
      $close->(); $date = $2; $open = 1; $section = "";
      print "$ENV{PACKAGE} ($1) unstable; urgency=medium\n\n"; next }
    next unless $open;
    (my $text = $line) =~ s/\*\*//g;
    if ($text =~ /^### (.*)/) { $section = $1 }
    elsif ($text =~ /^- (.*)/) { print wrap("  * ", "    ", ($section ne "" ? "$section: " : "") . $1) }
    elsif ($text =~ /^  - (.*)/) { print wrap("    - ", "      ", $1) }
  }
  $close->();
' <"$source_dir/ui/src/version/changelogText.ts" | gzip -9n >"$doc/changelog.gz"

# Depends from the libraries the program, its reading child and the probe link, by their
# symbols files.
mkdir -p "$work/debian" "$root/DEBIAN"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$KORVELIN_PACKAGE" "$KORVELIN_PACKAGE" >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O -e"$root/usr/bin/korvelin" -e"$build/app/korvelin-read-pdf" \
                                  -e"$build/desktop/korvelin-curl-probe" 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps не дал зависимостей" >&2; exit 1; }

(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
size=$(du -sk --apparent-size "$root/usr" | cut -f1)
{
  echo "Package: $KORVELIN_PACKAGE"
  echo "Version: $KORVELIN_VERSION"
  echo "Architecture: $arch"
  echo "Maintainer: $maintainer"
  echo "Installed-Size: $size"
  echo "Depends: $depends, xdg-utils"
  echo "Recommends: gnome-keyring"
  echo "Section: utils"
  echo "Priority: optional"
  echo "Description: $KORVELIN_DESCRIPTION"
  sed 's/^$/./; s/^/ /' "$source_dir/desktop/description.txt"
} >"$root/DEBIAN/control"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/korvelin"
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# One compressing thread: xz's many-thread encoder cuts a large enough input into blocks,
# its one-thread encoder does not, so the machine's count of processors could decide the
# package's bytes.
dpkg-deb --root-owner-group --threads-max=1 --build "$root" "$deb" >/dev/null
echo "$deb"
