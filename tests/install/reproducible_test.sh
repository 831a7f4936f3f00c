#!/bin/sh
# The Debian package is reproducible: the package of the given build and the package of a
# second build of the same commit, from a clone at another path with a build folder of
# another name, are the same bytes. The second build makes only what the package needs
# (the interface bundle, the program, its reading child, the curl probe and the icons),
# with the first build's type and compilers and no compiler cache. What the working tree
# changed but did not commit goes into the clone too. `make reproducible` runs it.
#
#   tests/install/reproducible_test.sh SOURCE-DIR BUILD-DIR [JOBS]
set -eu
source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
jobs=${3:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

started=$(date +%s)
mkdir "$work/first" "$work/second"
first=$("$source_dir/scripts/package.sh" "$build" "$work/first")

# The commit, with whatever the working tree holds beyond it.
commit=$(git -C "$source_dir" -c user.name=korvelin -c user.email=korvelin@localhost stash create)
[ -n "$commit" ] || commit=$(git -C "$source_dir" rev-parse HEAD)
clone="$work/другая папка/исходники"
mkdir -p "$(dirname "$clone")"
git clone -q --shared --no-checkout "$source_dir" "$clone"
git -C "$clone" -c advice.detachedHead=false checkout -q "$commit"
(cd "$clone/ui" && npm ci --offline --no-audit --no-fund --loglevel=error >/dev/null && npm run --silent build >/dev/null)
cmake -S "$clone" -B "$clone/out" -G Ninja -DCMAKE_BUILD_TYPE="$(cached CMAKE_BUILD_TYPE)" \
  -DKORVELIN_SANITIZE="$(cached KORVELIN_SANITIZE)" -DCMAKE_CXX_COMPILER="$(cached CMAKE_CXX_COMPILER)" \
  -DCMAKE_C_COMPILER="$(cached CMAKE_C_COMPILER)" >/dev/null
cmake --build "$clone/out" -j "$jobs" --target korvelin korvelin-read-pdf korvelin-curl-probe korvelin-icons >/dev/null
second=$("$clone/scripts/package.sh" "$clone/out" "$work/second")

[ "$(basename "$first")" = "$(basename "$second")" ] || fail "two names: $first, $second"
if [ "$(sha256sum <"$first")" != "$(sha256sum <"$second")" ]; then
  # Which files differ, to start the search from.
  dpkg-deb -R "$first" "$work/a"
  dpkg-deb -R "$second" "$work/b"
  diff -r "$work/a" "$work/b" >&2 || true
  dpkg-deb --contents "$first" >"$work/a.list"
  dpkg-deb --contents "$second" >"$work/b.list"
  diff "$work/a.list" "$work/b.list" >&2 || true
  fail "two builds of one commit give two packages"
fi
echo "reproducible: ok, $(sha256sum <"$first" | cut -c1-16)… both times ($(( $(date +%s) - started )) s)"
