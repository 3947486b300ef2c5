#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bench/run.sh [RUNS]: the dump's speed against yardsticks, each pair of
# commands run interleaved, RUNS times after a warm-up: medians, and the
# median of each pair's ratio. The inputs are 10 minutes of 44.1 kHz stereo:
# 16-bit white noise, 8-bit white noise and a 16-bit sine.
#   through a pipe: pelkorn FILE | cat  against  cat TEXT | cat
#   to a file:      pelkorn FILE > new  against  the two-core floor: blockio
#                   feed, a writer thread fed 1 MiB blocks by a thread that
#                   only memsets them; and that floor against the write
#                   limit, blockio writing the same bytes from memory
#   the header walk over 8 Mi empty chunks  against  cat of that file
#   with PELKORN_OLD=path/to/an/older/pelkorn: the new build against it into
#                   a new file, to /dev/null and through a pipe
#   peak memory of a dump into a file and of a 4 GiB data chunk
#   Windows, where Wine is installed: writes per dump, and the dump against a
#   plain 64 KiB ReadFile/WriteFile copy of its text
# Builds the default preset (and the windows one, for its part) if needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/default
runs=${1:-11}

if [ ! -x "$build/pelkorn" ] || [ ! -x "$build/wavgen" ] || [ ! -x "$build/blockio" ]; then
  (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default >/dev/null)
fi
pelkorn=$build/pelkorn
# The files are written where the benchmark runs, so that "to a file" means
# this file system.
work=$(mktemp -d "$root/build/bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Microseconds since the epoch.
now() { echo "${EPOCHREALTIME/[,.]/}"; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# timed OUT CMD: runs CMD (a shell line) with its output to OUT, a fresh file
# unless OUT is a device; prints the microseconds it took.
timed() {
  local out=$1 t
  if [ ! -c "$out" ]; then
    # Each run starts clean: the last run's text is on the disk, not still
    # being written back while this one runs.
    rm -f "$out"; sync -f "$(dirname "$out")"
  fi
  t=$(now); eval "$2" > "$out"; echo $(( $(now) - t ))
}

# compare NAME OUT A B: A and B in pairs, each writing to OUT, the one that
# goes first alternating; a row of the medians and the median of the pairs'
# ratios, which the machine's drift between pairs does not move.
compare() {
  local name=$1 out=$2 a=$3 b=$4 i ta tb
  : > "$work/a"; : > "$work/b"; : > "$work/r"
  timed "$out" "$a" > /dev/null; timed "$out" "$b" > /dev/null  # warm-up
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      ta=$(timed "$out" "$a"); tb=$(timed "$out" "$b")
    else
      tb=$(timed "$out" "$b"); ta=$(timed "$out" "$a")
    fi
    echo "$ta" >> "$work/a"; echo "$tb" >> "$work/b"
    awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.4f\n", a / b }' >> "$work/r"
  done
  [ -c "$out" ] || rm -f "$out"
  awk -v n="$name" -v a="$(median < "$work/a")" -v b="$(median < "$work/b")" \
      -v r="$(median < "$work/r")" 'BEGIN {
    printf "%-34s %10.1f ms %10.1f ms %7.2f\n", n, a / 1000, b / 1000, r }'
}

header() { printf "\n%s\n%-34s %13s %13s %7s\n" "$1" "input" "$2" "$3" "ratio*"; }

echo "making the input files in $work ..."
frames=$((44100 * 600))  # 10 minutes at 44.1 kHz, stereo
"$build/wavgen" "$work/n16.wav" 16 "$frames" noise
"$build/wavgen" "$work/n8.wav" 8 "$frames" noise
"$build/wavgen" "$work/s16.wav" 16 "$frames"
"$build/wavgen" "$work/tiny.wav" 16 300
inputs=("16-bit noise, 10 min:n16" "8-bit noise, 10 min:n8" "16-bit sine, 10 min:s16")
"$pelkorn" "$work/s16.wav" > "$work/s16.txt"
"$pelkorn" "$work/tiny.wav" > "$work/tiny.txt"
bytes=$(stat -c %s "$work/s16.txt")  # the same for every input: one line a frame

echo "medians of $runs interleaved runs; ratio*: the median of the pairs' ratios"
header "through a pipe, into cat > /dev/null" "pelkorn" "cat of text"
for input in "${inputs[@]}"; do
  compare "${input%%:*}" /dev/null "$pelkorn $work/${input#*:}.wav | cat" "cat $work/s16.txt | cat"
done
compare "16-bit sine, 300 frames" /dev/null "$pelkorn $work/tiny.wav | cat" "cat $work/tiny.txt | cat"

# 8 Mi empty chunks (64 MiB of zero bytes: id 0, size 0) before "fmt " and
# "data": the header walk should cost what reading the file costs.
{ printf 'RIFF\xff\xff\xff\xffWAVE'; head -c $((64 << 20)) /dev/zero
  printf 'fmt \x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0data\x04\0\0\0\x01\0\x02\0'
} > "$work/empty-chunks.wav"
header "header walk over 8 Mi empty chunks" "pelkorn" "cat of file"
compare "64 MiB of chunks of size 0" /dev/null "$pelkorn $work/empty-chunks.wav" "cat $work/empty-chunks.wav"
rm -f "$work/empty-chunks.wav"

header "to a new file ($bytes bytes)" "pelkorn" "floor"
for input in "${inputs[@]}"; do
  compare "${input%%:*}" "$work/out.txt" "$pelkorn $work/${input#*:}.wav" \
          "$build/blockio feed $bytes 1048576"
done
header "the floor against the write limit" "floor" "write limit"
compare "$bytes bytes" "$work/out.txt" "$build/blockio feed $bytes 1048576" \
        "$build/blockio write $bytes 1048576"

if [ -n "${PELKORN_OLD:-}" ]; then
  for where in "into a new file:$work/out.txt:" "to /dev/null:/dev/null:" "through a pipe:/dev/null: | cat"; do
    IFS=: read -r name out tail <<< "$where"
    header "$name, against $PELKORN_OLD" "pelkorn" "old"
    for input in "${inputs[@]}"; do
      compare "${input%%:*}" "$out" "$pelkorn $work/${input#*:}.wav$tail" \
              "$PELKORN_OLD $work/${input#*:}.wav$tail"
    done
  done
fi

if [ -x /usr/bin/time ]; then
  echo
  /usr/bin/time -f "peak memory, 16-bit 10 min into a file: %M KiB" "$pelkorn" "$work/n16.wav" > "$work/out.txt"
  rm -f "$work/out.txt"
  # RIFF header, "fmt " for 16-bit stereo, then "data" of 0xFFFFFFFC bytes in
  # a sparse file: 18 GB of text.
  printf 'RIFF\xff\xff\xff\xffWAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0data\xfc\xff\xff\xff' \
    > "$work/huge.wav"
  truncate -s $((44 + 0xFFFFFFFC)) "$work/huge.wav"
  /usr/bin/time -f "peak memory, a 4 GiB data chunk through a pipe: %M KiB in %e s" \
    sh -c "'$pelkorn' '$work/huge.wav' | cat > /dev/null"
  rm -f "$work/huge.wav"
fi

# Windows, under Wine.
wine=$(command -v wine64 || command -v wine || ls /usr/lib/wine/wine64 2>/dev/null || true)
if [ -z "$wine" ]; then
  echo; echo "Windows: skipped, Wine is not installed"
  exit 0
fi
wbuild=$root/build/windows
if [ ! -x "$wbuild/pelkorn.exe" ] || [ ! -x "$wbuild/blockio.exe" ]; then
  (cd "$root" && cmake --preset windows >/dev/null && cmake --build --preset windows >/dev/null)
fi
export WINEPREFIX=$wbuild/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wdump="$wine $wbuild/pelkorn.exe $work/s16.wav"
$wdump > "$work/w16.txt"
wbytes=$(stat -c %s "$work/w16.txt")
echo
echo "Windows (Wine), 16-bit stereo, 10 min ($wbytes bytes of text, CR LF)"
if command -v strace > /dev/null; then
  # The writes that carry the text: those to the descriptor that gets the
  # most bytes (Wine's own talk to its server is many small writes).
  writes() {
    strace -f -qq -e trace=write,pwrite64 -o "$work/strace" sh -c "$1" > /dev/null 2>&1 || true
    awk -F'[(,]' '/(write|pwrite64)\(/ { fd = $2; r = $NF; sub(/.*= /, "", r); n[fd]++; b[fd] += r }
      END { for (f in b) if (b[f] > best) { best = b[f]; c = n[f] } print c }' "$work/strace"
  }
  printf "  writes into a file:     %8d\n" "$(writes "$wdump > $work/w.txt")"
  printf "  writes through a pipe:  %8d\n" "$(writes "$wdump | cat > /dev/null")"
  rm -f "$work/w.txt"
else
  echo "  writes: skipped, strace is not installed"
fi
header "  dump against a 64 KiB copy" "pelkorn.exe" "copy"
compare "  into a new file" "$work/out.txt" "$wdump" "$wine $wbuild/blockio.exe copy $work/w16.txt 65536"
compare "  through a pipe" /dev/null "$wdump | cat" "$wine $wbuild/blockio.exe copy $work/w16.txt 65536 | cat"
