#!/bin/sh
# SPDX-License-Identifier: MIT
# plot_test.sh SOURCE PELKORN: runs the README's plotting command on the
# example and checks that it makes a PNG. Skipped (77) without gnuplot.
set -eu
if ! command -v gnuplot > /dev/null; then
    echo "skipped: gnuplot is not installed (Debian: apt-get install gnuplot-nox)"
    exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
sh "$1/tools/plot.sh" "$2" "$1/examples/sine.wav" "$out/sine.png"
if [ "$(head -c 8 "$out/sine.png" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
    echo "not a PNG: $out/sine.png"
    exit 1
fi
echo "ok: a PNG of $(wc -c < "$out/sine.png") bytes"
