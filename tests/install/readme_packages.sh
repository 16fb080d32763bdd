#!/bin/sh
# The README's Install section names the packages the build needs: the same as the
# build packages that quickstart.sh installs, no fewer and no more.
#   readme_packages.sh SOURCE_DIR
set -eu
source=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
words() { tr ' ' '\n' | grep . | LC_ALL=C sort; }

quickstart=$(sed -n 's/^build_packages=(\(.*\))$/\1/p' "$source/quickstart.sh" | words)
readme=$(sed -n '/^## Install, package, remove/,/^## /p' "$source/README.md" |
         grep -m 1 '^sudo apt-get install ' | sed 's/^sudo apt-get install //' | words)
[ -n "$quickstart" ] || fail "no build_packages=(...) line in quickstart.sh"
[ -n "$readme" ] || fail "no sudo apt-get install line in the README's Install section"
[ "$quickstart" = "$readme" ] ||
  fail "the README names $(echo $readme), quickstart.sh installs $(echo $quickstart)"
echo "the README names the build packages: $(echo $readme)"
