#!/bin/sh
# SPDX-License-Identifier: MIT
# package_test.sh CPACK BUILD SOURCE CHECK: packs the .deb, then
#   install: unpacks it into a scratch root and runs the installed tool on the
#            example: it must print what the built tool prints, and the manual,
#            copyright and changelog must be there;
#   lintian: runs Debian's lintian on it, pedantic: any error or warning fails.
#            Skipped (status 77) where lintian is missing.
set -eu
cpack=$1 build=$2 source=$3 check=$4
if [ "$check" = lintian ] && ! command -v lintian > /dev/null; then
  echo "lintian is not installed (Debian: apt-get install lintian): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log"
deb=$(ls "$work"/pelkorn_*.deb)
case $check in
install)
  dpkg -x "$deb" "$work/root"
  for f in man/man1/pelkorn.1.gz doc/pelkorn/copyright doc/pelkorn/changelog.gz; do
    test -f "$work/root/usr/share/$f"
  done
  "$work/root/usr/bin/pelkorn" "$source/examples/sine.wav" > "$work/installed.txt"
  "$build/pelkorn" "$source/examples/sine.wav" | cmp - "$work/installed.txt"
  echo "installed pelkorn dumps the example: $(wc -l < "$work/installed.txt") lines"
  ;;
lintian)
  # lintian warns on stderr when it runs as root, as CI does; the tags go to
  # stdout and decide the status.
  lintian --pedantic --fail-on error,warning "$deb" 2> /dev/null
  echo "lintian --pedantic: no errors, no warnings on $(basename "$deb")"
  ;;
esac
