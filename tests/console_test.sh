#!/bin/sh
# SPDX-License-Identifier: MIT
# console_test.sh FOLDER CODEPAGE WINE...: runs pelkorn.exe and wavgen.exe from
# FOLDER under Wine with standard output and standard error on a
# pseudo-terminal, so that they are a console whose code page is CODEPAGE
# (the locale gives it), and checks what the terminal shows: every line whole
# and in order (the same as into a file), the messages as their Japanese text
# whatever the code page, every name as typed, and the status. Redirected, a
# message keeps its code page 932 bytes.
set -eu
bin=$1
codepage=$2
shift 2  # the rest runs a Windows program (words without spaces)
wine="$*"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Runs a command line on a terminal; the terminal's text, with Wine's cursor
# sequences and the CRs of CR LF (and of the terminal's own CR LF) taken out.
on_console() {
    script -qec "$1; echo \"status=\$?\"" /dev/null < /dev/null |
        sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r'
}
fail=0
same() {  # NAME EXPECTED-FILE ACTUAL-FILE
    if cmp -s "$2" "$3"; then
        echo "ok: $1"
    else
        echo "FAILED: $1"; diff "$2" "$3" | head -20; fail=1
    fi
}
tool="$wine \"$bin/pelkorn.exe\""

# The console's code page is the one this run is meant to have.
on_console "$wine cmd /c chcp" | grep -q ": $codepage\$" ||
    { echo "FAILED: the console's code page is not $codepage"; exit 1; }

$wine "$bin/wavgen.exe" big.wav 16 5000 > /dev/null
head -c 1000 big.wav > cut.wav

# Six blocks of lines, through the console's small blocks.
{ $wine "$bin/pelkorn.exe" big.wav | tr -d '\r'; echo "status=0"; } > expected.txt
on_console "$tool big.wav" > shown.txt
same "every line on the console" expected.txt shown.txt

# A message among the lines, in Japanese.
{ $wine "$bin/pelkorn.exe" cut.wav | tr -d '\r' | sed '$d'
  printf 'wavDataWriteでエラー発生.\nstatus=255\n'; } > expected.txt
on_console "$tool cut.wav" > shown.txt
same "lines and a message on the console" expected.txt shown.txt

printf 'wav ファイルをテキストでダンプします.\n引数に <入力ファイル名> を指定してください.\n\n例 : pelkorn  in.wav\nstatus=255\n' > expected.txt
on_console "$tool" > shown.txt
same "the usage on the console" expected.txt shown.txt

# Names as typed, whether code page 932 has their characters or not. (Not a
# character past U+FFFF: Wine's console writes each half of its UTF-16 pair
# on its own, as its own cmd /c echo does.)
for name in 存在しない.wav 음성.wav; do
    printf ' %sをオープンできません.\nstatus=255\n' "$name" > expected.txt
    on_console "$tool $name" > shown.txt
    same "a message with the name $name on the console" expected.txt shown.txt
done

# Redirected, the bytes are code page 932's, with '?' for what it lacks.
printf ' ??.wav' > expected.txt
printf 'をオープンできません.\r\n' | iconv -f UTF-8 -t CP932 >> expected.txt
on_console "$tool 음성.wav 2> err.txt" > /dev/null
same "a message with a Korean name into a file" expected.txt err.txt
exit $fail
