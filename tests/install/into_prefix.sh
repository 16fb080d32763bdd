#!/bin/sh
# Installs a build, stripped, into a temporary prefix and checks what is there: exactly
# the files of installed_files.txt, programs without debugging information or compiler
# notes that run from it, man pages that name its data folder and that mandoc and groff
# read without a word, each on its own from inside man1/; then that the build's
# uninstall script leaves nothing behind. The programs run through EMULATOR (words
# separated by spaces) where it is given: for a build for another processor.
#   into_prefix.sh CMAKE BUILD_DIR SOURCE_DIR [EMULATOR]
set -eu
cmake=$1 build=$2 source=$3 emulator=${4:-}
here=$(dirname "$0")
prefix=$(mktemp -d "${TMPDIR:-/tmp}/mode13-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in mandoc groff readelf; do
  command -v $tool >/dev/null || fail "$tool is missing (./quickstart.sh test installs it)"
done

"$cmake" --install "$build" --prefix "$prefix/usr" --strip >/dev/null
(cd "$prefix/usr" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$prefix/found.txt"
diff -u "$here/installed_files.txt" "$prefix/found.txt" || fail "the installed files differ"
cmp "$source/shipfly/ship.bmp" "$prefix/usr/share/mode13/ship.bmp" || fail "ship.bmp differs"
for program in "$prefix"/usr/bin/*; do
  sections=$(readelf -S -W "$program" | grep -o ' \.debug_[a-z]*\| \.comment' | tr -d '\n')
  [ -z "$sections" ] || fail "${program##*/} is installed with$sections"
done

export MODE13_DISPLAY=none XDG_STATE_HOME="$prefix/state"
$emulator "$prefix/usr/bin/chargen" | grep -q "chargen filename.ext" || fail "chargen did not run"
MODE13_KEYS='{Esc down}' $emulator "$prefix/usr/bin/springlit" || fail "springlit did not end on Escape"
MODE13_KEYS="$prefix/usr/share/mode13/ship.bmp{Enter}{Space}xyz" $emulator "$prefix/usr/bin/shipfly" ||
  fail "shipfly did not fly the installed ship"

gzip -dc "$prefix/usr/share/man/man1/shipfly.1.gz" | grep -q "^\.IR* $prefix/usr/share/mode13/ship.bmp" ||
  fail "shipfly's man page does not name the installed ship"
cd "$prefix/usr/share/man/man1"
for page in *.1.gz; do
  lint=$(mandoc -Tlint "$page" 2>&1) || fail "$page: mandoc: $lint"
  [ -z "$lint" ] || fail "$page: mandoc: $lint"
  warnings=$(gzip -dc "$page" | groff -man -ww -z -k 2>&1 || true)
  [ -z "$warnings" ] || fail "$page: groff: $warnings"
done
cd - >/dev/null

"$cmake" -P "$build/uninstall.cmake"
left=$(cd "$prefix/usr" && find . -mindepth 1 -name mode13 -o -type f)
[ -z "$left" ] || fail "uninstall left: $left"
echo "installed, checked and removed: $(wc -l <"$prefix/found.txt") files"
