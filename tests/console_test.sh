#!/bin/sh
# SPDX-License-Identifier: MIT
# console_test.sh FOLDER CODEPAGE WINE...: runs pelkorn.exe and wavgen.exe from
# FOLDER under Wine with standard output and standard error on a
# pseudo-terminal, so that they are a console whose code page is CODEPAGE
# (the locale gives it), and checks what the terminal shows: every line whole
# and in order (the same as into a file), the messages in the language of the
# user's interface (Japanese with 932, English otherwise) with their reasons,
# every name as typed but for what could drive the console, the status, a failed dump told on the console when
# its lines go to a file, and the progress of a long dump into a file, gone
# at the end, and none through a pipe.
# Redirected, a message keeps its code page 932 bytes.
set -eu
bin=$1
codepage=$2
shift 2  # the rest runs a Windows program (words without spaces)
wine="$*"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Runs a command line on a terminal wide enough for any message on one line;
# the terminal's text, with Wine's cursor sequences and the CRs of CR LF (and
# of the terminal's own CR LF) taken out.
on_console() {
    script -qec "stty cols 160 rows 40; $1; echo \"status=\$?\"" /dev/null < /dev/null |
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

# The messages in the language of the user's interface, which Wine takes
# from the locale: Japanese where the code page is 932, English elsewhere.
# cannot_open NAME REASON-IN-JAPANESE REASON-IN-ENGLISH
if [ "$codepage" = 932 ]; then
    why='pelkorn: cut.wav: ダンプに失敗しました (データが途中で終わっているため、5000 行のうち 239 行だけ出力しました)'
    usage='使用法: pelkorn ファイル.wav\nWAV ファイルのサンプルを 1 行に 2 つずつテキストでダンプします\n'
    cannot_open() { printf 'pelkorn: %s: オープンできません (%s)\nstatus=255\n' "$1" "$2"; }
else
    why="pelkorn: 'cut.wav': the data ends early: 239 of 5000 lines written"
    usage='usage: pelkorn FILE.wav\nDumps the samples of a WAV file as text, two values per line.\n'
    cannot_open() { printf "pelkorn: cannot open '%s': %s\nstatus=255\n" "$1" "$3"; }
fi

# A message among the lines, with its reason; with the lines in a file, the
# message on the console all the same, and the file's last line as it always
# was.
{ $wine "$bin/pelkorn.exe" cut.wav | tr -d '\r' | sed '$d'
  printf '%s\nstatus=255\n' "$why"; } > expected.txt
on_console "$tool cut.wav" > shown.txt
same "lines and a message on the console" expected.txt shown.txt
printf '%s\nstatus=255\n' "$why" > expected.txt
on_console "$tool cut.wav > out.txt" > shown.txt
same "a failed dump into a file, told on the console" expected.txt shown.txt
printf 'wavDataWrite' > expected.txt
printf 'でエラー発生.\r\n' | iconv -f UTF-8 -t CP932 >> expected.txt
tail -c "$(wc -c < expected.txt)" out.txt > shown.txt
same "the file's last line, as it always was" expected.txt shown.txt

printf "${usage}status=255\n" > expected.txt
on_console "$tool" > shown.txt
same "the usage on the console" expected.txt shown.txt

# Names as typed, whether code page 932 has their characters or not. (Not a
# character past U+FFFF: Wine's console writes each half of its UTF-16 pair
# on its own, as its own cmd /c echo does.)
for name in 存在しない.wav 음성.wav; do
    cannot_open "$name" ファイルが見つかりません "No such file or directory" > expected.txt
    on_console "$tool $name" > shown.txt
    same "a message with the name $name on the console" expected.txt shown.txt
done

# What could drive the console shows in octal, as the bytes of its UTF-8: a
# C1 control (U+009B), a right-to-left override (U+202E), a zero-width space.
# A backslash, the separator of a path's names, shows as it is.
for pair in "x$(printf '\302\233')y:x\\302\\233y" "a$(printf '\342\200\256')b:a\\342\\200\\256b" \
            "a$(printf '\342\200\213')b:a\\342\\200\\213b" 'd\e.wav:d\e.wav'; do
    name=${pair%%:*} shown=${pair#*:}
    cannot_open "$shown" ファイルが見つかりません "No such file or directory" > expected.txt
    on_console "$tool '$name'" > shown.txt
    same "a name shown as $shown on the console" expected.txt shown.txt
done

# Why a file cannot be opened.
mkdir folder
cannot_open folder フォルダーです "is a folder" > expected.txt
on_console "$tool folder" > shown.txt
same "a folder, said so on the console" expected.txt shown.txt
cannot_open NUL 通常のファイルではありません "not a regular file" > expected.txt
on_console "$tool NUL" > shown.txt
same "a device, said so on the console" expected.txt shown.txt

# A dump into a file slowed past a second (strace holds up each write into
# it) shows a line of its progress, and the screen keeps nothing of it at the
# end: tmux shows the screen as a person sees it. Through a pipe, none.
$wine "$bin/wavgen.exe" long.wav 16 1000000 > /dev/null
$wine "$bin/wavgen.exe" pipe.wav 16 400000 > /dev/null
if command -v strace > /dev/null; then
    held="strace -f --quiet=attach,exit,path-resolution -o /dev/null -P out.txt -e trace=write"
    held="$held -e inject=write:delay_enter=300000 $tool long.wav > out.txt"
    on_console "$held" > shown.txt
    if grep -q '%.*MB/s' shown.txt; then echo "ok: a progress line on the console"; else
        echo "FAILED: no progress line on the console"; cat shown.txt; fail=1; fi
    if command -v tmux > /dev/null; then
        server="tmux -L pelkorn-console-$$ -f /dev/null"
        echo "$held; echo END; sleep 60" > line.sh
        $server -u new-session -d -x 100 -y 6 "sh line.sh"
        for _ in $(seq 300); do
            $server capture-pane -p > screen.txt
            grep -q END screen.txt && break
            sleep 0.1
        done
        $server kill-server
        printf 'END\n' > expected.txt
        grep -v '^$' screen.txt > shown.txt || true
        same "nothing of the progress left on the screen" expected.txt shown.txt
    else
        echo "skipped: the screen at the end (tmux is not installed)"
    fi
else
    echo "skipped: the progress line (strace is not installed)"
fi
printf 'status=0\n' > expected.txt
on_console "$tool pipe.wav | { sleep 3; cat > /dev/null; }" > shown.txt
same "no progress line through a pipe" expected.txt shown.txt

# Redirected, the bytes are code page 932's, with '?' for what it lacks.
printf ' ??.wav' > expected.txt
printf 'をオープンできません.\r\n' | iconv -f UTF-8 -t CP932 >> expected.txt
on_console "$tool 음성.wav 2> err.txt" > /dev/null
same "a message with a Korean name into a file" expected.txt err.txt
exit $fail
