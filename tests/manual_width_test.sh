#!/bin/sh
# SPDX-License-Identifier: MIT
# manual_width_test.sh GROFF PAGE: renders PAGE as man does on an 80-column
# terminal and fails if any line is wider (Japanese characters take two
# columns; groff breaks Japanese text only where the page allows it).
set -eu
width=$(LC_ALL=C.UTF-8 "$1" -k -man -Tutf8 -rLL=78n -P-cbou "$2" | LC_ALL=C.UTF-8 wc -L)
echo "widest line: $width columns"
[ "$width" -le 80 ]
