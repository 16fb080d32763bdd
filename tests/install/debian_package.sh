#!/bin/sh
# Makes the Debian package of a build, without the `file` program (a minimal system has
# none), and checks it with dpkg-deb: it is of the build's architecture, its files are
# those of installed_files.txt under /usr, its man pages name /usr/share/mode13, and its
# Depends name the package of every library the programs link (of that architecture,
# read with its objdump), as dpkg-shlibdeps found them. With LINTIAN "lintian" (a
# hardened build), Debian's checker finds no error, no warning and no hardening tag in
# it, run as an unprivileged user.
#   debian_package.sh CPACK BUILD_DIR ARCHITECTURE OBJDUMP [LINTIAN]
# Exits 77 (skipped) where dpkg-dev is missing.
set -eu
cpack=$1 build=$2 architecture=$3 objdump=$4 lintian=${5:-}
here=$(dirname "$0")
command -v dpkg-shlibdeps >/dev/null || { echo "dpkg-dev is missing: no package made"; exit 77; }
out=$(mktemp -d "${TMPDIR:-/tmp}/mode13-package-XXXXXX")
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The package of a library of the architecture, as dpkg has it: in its folder under /lib
# or /usr/lib (merged), or as the file its link names.
libraries=$(dpkg-architecture -a "$architecture" -qDEB_HOST_MULTIARCH 2>/dev/null)
owner_of() {
  for folder in "/lib/$libraries" "/usr/lib/$libraries"; do
    for candidate in "$folder/$1" "$(readlink -f "$folder/$1")"; do
      dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1 | grep . && return
    done
  done
  return 0
}

# A `file` in front of PATH that fails: cpack finds it before any other.
mkdir "$out/path"
printf '#!/bin/sh\necho "the file program was called: $*" >&2\nexit 1\n' >"$out/path/file"
chmod +x "$out/path/file"
PATH="$out/path:$PATH" "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out" \
  >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack failed"; }
set -- "$out"/mode13_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "no single package in $out: $*"
deb=$1

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | LC_ALL=C sort >"$out/files.txt"
diff -u "$here/installed_files.txt" "$out/files.txt" || fail "the package's files differ"
[ "$(dpkg-deb -f "$deb" Package)" = mode13 ] || fail "not named mode13"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$architecture" ] || fail "not of architecture $architecture"
[ "$(basename "$deb")" = "mode13_$(dpkg-deb -f "$deb" Version)_$architecture.deb" ] ||
  fail "named $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
dpkg-deb -x "$deb" "$out/root"
for program in "$out"/root/usr/bin/*; do
  for library in $("$objdump" -p "$program" | awk '$1 == "NEEDED" { print $2 }'); do
    owner=$(owner_of "$library")
    [ -n "$owner" ] || fail "no package has $library, needed by ${program##*/}"
    echo "$depends" | tr ',' '\n' | grep -q "^ *$owner\( \|$\)" ||
      fail "${program##*/} needs $library of $owner, which Depends does not name"
  done
done
gzip -dc "$out/root/usr/share/man/man1/shipfly.1.gz" | grep -q "^\.IR* /usr/share/mode13/ship.bmp" ||
  fail "shipfly's man page does not name /usr/share/mode13/ship.bmp"

# lintian as nobody where the test runs as root, in a folder of its own.
if [ "$lintian" = lintian ]; then
  command -v lintian >/dev/null || fail "lintian is missing (./quickstart.sh test installs it)"
  mkdir "$out/lintian"
  chmod 755 "$out"
  chmod 644 "$deb"
  as_user=""
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$out/lintian"
    as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
  fi
  tags=$(cd "$out/lintian" && $as_user env HOME="$out/lintian" TMPDIR="$out/lintian" \
           lintian --fail-on none --display-info --pedantic "$deb" 2>&1) ||
    fail "lintian did not run: $tags"
  [ -z "$tags" ] || echo "$tags"
  if echo "$tags" | grep -q '^[EW]: \|^[A-Z]: [^ ]*: hardening-'; then
    fail "lintian finds errors, warnings or hardening tags"
  fi
fi
echo "package $(basename "$deb") checked"
