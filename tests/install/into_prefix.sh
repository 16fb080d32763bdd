#!/bin/sh
# Installs a build into a temporary prefix and checks what is there: exactly the files of
# installed_files.txt, programs that run from it, man pages that name its data folder and
# that groff reads without a warning. The programs run through EMULATOR (words separated
# by spaces) where it is given: for a build for another processor.
#   into_prefix.sh CMAKE BUILD_DIR SOURCE_DIR [EMULATOR]
set -eu
cmake=$1 build=$2 source=$3 emulator=${4:-}
here=$(dirname "$0")
prefix=$(mktemp -d "${TMPDIR:-/tmp}/mode13-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix/usr" >/dev/null
(cd "$prefix/usr" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$prefix/found.txt"
diff -u "$here/installed_files.txt" "$prefix/found.txt" || fail "the installed files differ"
cmp "$source/shipfly/ship.bmp" "$prefix/usr/share/mode13/ship.bmp" || fail "ship.bmp differs"

export MODE13_DISPLAY=none XDG_STATE_HOME="$prefix/state"
$emulator "$prefix/usr/bin/chargen" | grep -q "chargen filename.ext" || fail "chargen did not run"
MODE13_KEYS='{Esc down}' $emulator "$prefix/usr/bin/springlit" || fail "springlit did not end on Escape"
MODE13_KEYS="$prefix/usr/share/mode13/ship.bmp{Enter}{Space}xyz" $emulator "$prefix/usr/bin/shipfly" ||
  fail "shipfly did not fly the installed ship"

gzip -dc "$prefix/usr/share/man/man1/shipfly.1.gz" | grep -q "^\.IR* $prefix/usr/share/mode13/ship.bmp" ||
  fail "shipfly's man page does not name the installed ship"
for page in "$prefix"/usr/share/man/man1/*.1.gz; do
  text=$(gzip -dc "$page")
  case $text in
    .so\ *) [ -f "$prefix/usr/share/man/${text#.so }.gz" ] || fail "$page: $text: no such page" ;;
    *) if command -v groff >/dev/null; then
         warnings=$(printf "%s\n" "$text" | groff -man -ww -z -k 2>&1 || true)
         [ -z "$warnings" ] || fail "$page: $warnings"
       fi ;;
  esac
done
echo "installed and checked: $(wc -l <"$prefix/found.txt") files"
