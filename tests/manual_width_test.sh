#!/bin/sh
# SPDX-License-Identifier: MIT
# manual_width_test.sh GROFF PAGE: renders PAGE as man does on terminals of
# 72, 80 and 100 columns and fails if any line is wider than its terminal
# (Japanese characters take two columns; groff breaks Japanese text only
# where the page allows it).
set -eu
for columns in 72 80 100; do
    width=$(LC_ALL=C.UTF-8 "$1" -k -man -Tutf8 -rLL=$((columns - 2))n -P-cbou "$2" |
            LC_ALL=C.UTF-8 wc -L)
    echo "$columns columns: widest line $width"
    [ "$width" -le "$columns" ]
done
