#!/bin/sh
# SPDX-License-Identifier: MIT
# console_test.sh WINE FOLDER: runs pelkorn.exe and wavgen.exe from FOLDER
# under Wine with standard output and standard error on a pseudo-terminal, so
# that they are a console, and checks what the terminal shows: every line
# whole and in order (the same as into a file), the messages as their
# Japanese text, and the status.
set -eu
wine=$1
bin=$2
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

"$wine" "$bin/wavgen.exe" big.wav 16 5000 > /dev/null
head -c 1000 big.wav > cut.wav

# Six blocks of lines, through the console's small blocks.
{ "$wine" "$bin/pelkorn.exe" big.wav | tr -d '\r'; echo "status=0"; } > expected.txt
on_console "\"$wine\" \"$bin/pelkorn.exe\" big.wav" > shown.txt
same "every line on the console" expected.txt shown.txt

# A message among the lines: the terminal shows the Shift_JIS bytes as the
# console's code page reads them.
{ "$wine" "$bin/pelkorn.exe" cut.wav | tr -d '\r' | iconv -f SHIFT_JIS -t UTF-8; echo "status=255"; } > expected.txt
on_console "\"$wine\" \"$bin/pelkorn.exe\" cut.wav" > shown.txt
same "lines and a message on the console" expected.txt shown.txt

printf ' 存在しない.wavをオープンできません.\nstatus=255\n' > expected.txt
on_console "\"$wine\" \"$bin/pelkorn.exe\" 存在しない.wav" > shown.txt
same "a message with a Japanese name on the console" expected.txt shown.txt
exit $fail
