#!/bin/sh
# SPDX-License-Identifier: MIT
# exe_resources.sh WINDRES EXE VERSION: reads the resources back from the
# built .exe and checks the version resource (the project's version, product
# name, description) and the one manifest (Windows 7 to 11, long paths).
set -eu
windres=$1 exe=$2 version=$3
rc=$("$windres" -i "$exe" -O rc)
fail() { echo "$exe: $1" >&2; exit 1; }
has() { printf '%s\n' "$rc" | grep -qF -- "$1" || fail "no $1"; }

commas=$(echo "$version" | sed 's/\./, /g')
has "FILEVERSION $commas, 0"
has "PRODUCTVERSION $commas, 0"
has "VALUE \"ProductName\", \"pelkorn\""
has "VALUE \"FileVersion\", \"$version\""
has "VALUE \"ProductVersion\", \"$version\""
has "VALUE \"FileDescription\", \"Dumps the samples"
has "VALUE \"OriginalFilename\", \"pelkorn.exe\""

[ "$(printf '%s\n' "$rc" | grep -c 'RT_MANIFEST')" = 1 ] || fail "not exactly one manifest"
for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
          1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  has "<supportedOS Id=\"\"{$os}\"\"/>"
done
has 'WindowsSettings"">true</longPathAware>'
echo "$exe: version $version, manifest for Windows 7 to 11, long paths"
