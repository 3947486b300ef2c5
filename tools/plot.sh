#!/bin/sh
# SPDX-License-Identifier: MIT
# tools/plot.sh PELKORN IN.wav OUT.png: dumps IN.wav with PELKORN and plots the
# two columns (left and right channel of a stereo file) against the line
# number, as a PNG (gnuplot's pngcairo terminal; Debian's gnuplot-nox). Makes
# docs/sine.png from the example:
#   sh tools/plot.sh build/default/pelkorn examples/sine.wav docs/sine.png
set -eu
pelkorn=$1 in=$2 out=$3
text=$(mktemp)
trap 'rm -f "$text"' EXIT
"$pelkorn" "$in" > "$text"
gnuplot -e "set terminal pngcairo size 800,360 font ',10'; set output '$out';
  set xlabel 'line (frame)'; set ylabel 'sample value'; set key below;
  plot '$text' using 0:1 with lines title 'left (column 1)',
       '' using 0:2 with lines title 'right (column 2)'"
