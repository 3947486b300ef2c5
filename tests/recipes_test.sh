#!/bin/sh
# SPDX-License-Identifier: MIT
# recipes_test.sh SOURCE PELKORN: runs the READMEs' recipes as they are written
# (the code block after each "<!-- recipe: NAME -->", the same in both
# READMEs) with PELKORN on the PATH, and checks what a script relies on:
# - many-files: a file that fails leaves no .txt, each line it prints starts
#   with the name of its file, its messages are readable UTF-8, and the
#   command's status is not 0 when a file failed, 0 when none did;
# - compare: the lines that differ and the largest difference, and the
#   status 0 for the same dumps, 1 for different ones, 2 for another length.
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$(cd "$(dirname "$2")" && pwd)/$(basename "$2")" "$work/bin/pelkorn"
PATH="$work/bin:$PATH"
export LC_ALL=C.UTF-8
fail=0
problem() { echo "FAILED: $*"; fail=1; }

# The recipe NAME of a README, its four-space indent taken off.
recipe() {
    awk -v name="$2" '
        $0 == "<!-- recipe: " name " -->" { on = 1; next }
        on && /^    / { print substr($0, 5); next }
        on { exit }' "$1"
}
for name in many-files compare; do
    recipe "$source/README.md" "$name" > "$work/$name.sh"
    [ -s "$work/$name.sh" ] || problem "README.md has no recipe $name"
    recipe "$source/README.ja.md" "$name" | cmp -s - "$work/$name.sh" ||
        problem "README.ja.md's recipe $name is not README.md's"
done

# Many files: good ones, one cut in its header, one cut in its data, in
# folders and with a space in a name.
mkdir "$work/many" "$work/many/sub"
cd "$work/many"
cp "$source/examples/sine.wav" good.wav
cp good.wav "sub/also good.wav"
head -c 8 good.wav > short.wav
head -c 1000 good.wav > "sub/cut data.wav"
status=0
sh "$work/many-files.sh" > out.txt 2>&1 || status=$?
[ "$status" -ne 0 ] || problem "many-files: status 0 with two files failed"
while IFS= read -r line; do
    case $line in
    "./short.wav: "*|"./sub/cut data.wav: "*) ;;
    *) problem "many-files: a line without its file's name: $line" ;;
    esac
done < out.txt
for expected in "./short.wav:  8 で読み込み失敗." "./short.wav: status 255" \
                "./sub/cut data.wav: wavDataWriteでエラー発生." "./sub/cut data.wav: status 255"; do
    grep -qxF "$expected" out.txt || problem "many-files: no line '$expected'"
done
[ -f good.txt ] && [ -f "sub/also good.txt" ] || problem "many-files: a good file has no .txt"
[ ! -e short.txt ] && [ ! -e "sub/cut data.txt" ] || problem "many-files: a failed file left its .txt"
[ -z "$(find . -name '*.err')" ] || problem "many-files: a .err was left"
rm -f short.wav "sub/cut data.wav" ./*.txt sub/*.txt
status=0
sh "$work/many-files.sh" > out.txt 2>&1 || status=$?
[ "$status" -eq 0 ] && [ ! -s out.txt ] || problem "many-files: status $status with every file good"

# Compare: the same, two samples changed, and one sample frame fewer.
mkdir "$work/compare"
cd "$work/compare"
compare() {  # STATUS EXPECTED-OUTPUT
    status=0
    sh "$work/compare.sh" > out.txt 2>&1 || status=$?
    [ "$status" -eq "$1" ] || problem "compare: status $status, expected $1"
    printf '%s' "$2" | cmp -s - out.txt || { problem "compare: printed"; cat out.txt; }
}
cp "$source/examples/sine.wav" a.wav
cp a.wav b.wav
compare 0 ""
printf '\020\047' | dd of=b.wav bs=1 seek=60 conv=notrunc 2> /dev/null
printf '\000\000' | dd of=b.wav bs=1 seek=70 conv=notrunc 2> /dev/null
compare 1 "line 4: 4065 6018 -> 10000 6018
line 6: 6018 8761 -> 6018 0
2 lines differ; the largest difference is 8761, on line 6
"
head -c $(($(wc -c < a.wav) - 4)) a.wav > b.wav
printf '\340\006' | dd of=b.wav bs=1 seek=40 conv=notrunc 2> /dev/null  # its data size: 4 less
compare 2 "the dumps differ in length
"
[ "$fail" -eq 0 ] && echo "ok: the recipes"
exit $fail
