#!/bin/sh
# SPDX-License-Identifier: MIT
# reproducible_test.sh SOURCE: clones the last commit of SOURCE into two
# folders of different names, builds and packs each, and checks that the two
# .deb, .tar.gz and source .tar.gz are byte for byte the same. Uncommitted
# changes are not in the clones. Skipped (status 77) outside a git checkout.
set -eu
source=$1
if ! git -C "$source" rev-parse --verify -q HEAD > /dev/null 2>&1; then
  echo "$source is not a git checkout with a commit: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for clone in one a/much/longer/two; do
  dir=$work/$clone
  git clone -q "$source" "$dir"
  (
    cd "$dir"
    unset SOURCE_DATE_EPOCH  # the package run takes the last commit's time
    cmake --preset default -DBUILD_TESTING=OFF > "$work/log" 2>&1
    cmake --build --preset default --target pelkorn gzipped_texts >> "$work/log" 2>&1
    cpack --config build/default/CPackConfig.cmake -B "$work/$clone.out" >> "$work/log" 2>&1
    cpack --config build/default/CPackSourceConfig.cmake -B "$work/$clone.out" >> "$work/log" 2>&1
  ) || { cat "$work/log"; exit 1; }
done
status=0
for package in $(cd "$work/one.out" && ls *.deb *.tar.gz); do
  if cmp -s "$work/one.out/$package" "$work/a/much/longer/two.out/$package"; then
    echo "same bytes: $package"
  else
    echo "DIFFERENT: $package"; status=1
  fi
done
if tar tzf "$work/one.out"/*-Source.tar.gz | grep -E '/build/|/\.git/'; then
  echo "the source package holds build output or .git"; status=1
fi
exit $status
