#!/bin/sh
# SPDX-License-Identifier: MIT
# recipes_test.sh SOURCE PELKORN: runs the READMEs' recipes as they are written
# (the code block after each "<!-- recipe: NAME -->", the same in both
# READMEs) with PELKORN on the PATH, and checks what a script relies on:
# - many-files: a file that fails leaves no .txt, each line it prints starts
#   with the name of its file, its messages are readable UTF-8, and the
#   command's status is not 0 when a file failed, 0 when none did;
# - compare: the lines that differ and the largest difference, and the
#   status 0 for the same dumps, 1 for different ones, 2 for another length;
# and then README.md from its install block on, each block in the order
# shown, as a reader pastes them after the quick start (see the walk below).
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
# The README from its install block to its exit status: every block that is
# not an example with a prompt or an output, run in order in one shell, as a
# reader pastes them after the quick start. Each block succeeds (the
# many-files recipe with status 123 and the comparison with 1, as their
# files make them), and none changes a file that an earlier one made in the
# scratch directory. The install goes into a home of its own, and must put
# the tool and its manual there; the uninstall must leave nothing of pelkorn
# there. What a block prints is what the "<!-- output -->" block after it
# shows, in any order. A block that needs gnuplot or SoX is left out where
# they are missing.
mkdir "$work/home" "$work/tmp"
awk -v work="$work" -v gnuplot="$(command -v gnuplot || true)" -v sox="$(command -v sox || true)" '
    # The output shown after block n, against what block n printed.
    function compare() {
        if (shown == "") return
        printf "%s", shown > (work "/shown." n)
        close(work "/shown." n)
        printf "if [ -f \"%s/printed.%d\" ]; then sort \"%s/printed.%d\" > \"%s/printed\"\n", work, n, work, n, work
        printf "sort \"%s/shown.%d\" | cmp -s - \"%s/printed\" || echo \"block %d printed other lines than the README shows\" >&2; fi\n", work, n, work, n
        shown = ""
    }
    function flush(  expected) {
        if (block == "") return
        n++
        expected = block ~ /xargs/ ? 123 : block ~ /paste a.txt b.txt/ ? 1 : 0
        if ((block ~ /gnuplot|plot\.sh/ && gnuplot == "") || (block ~ /(^|\n)sox / && sox == ""))
            printf "echo \"%d skipped\"\n", n
        else if (block ~ /(^|\n)(export|clone=)/)  # changes the shell itself
            printf "%s\necho \"%d $? %d\"\n", block, n, expected
        else
            printf "before\n( set -e\n%s\n) > \"%s/printed.%d\"\necho \"%d $? %d\"\nafter %d\n", block, work, n, n, expected, n
        if (block ~ /cmake --install/)
            print "[ -x \"$HOME/.local/bin/pelkorn\" ] && [ -n \"$(find \"$HOME/.local\" -name \"pelkorn.1*\")\" ] && echo installed"
        if (block ~ /(^|\n)rm .*\.local/)
            print "[ -z \"$(find \"$HOME/.local\" -path \"*pelkorn*\")\" ] && echo uninstalled"
        block = ""
    }
    /^## / { flush(); compare(); on = $0 == "## Install" || (on && $0 == "## Usage"); next }
    !on { next }
    /^<!-- output -->$/ { output = 1; next }
    /^    / {
        if (output == 1) { shown = shown substr($0, 5) "\n"; next }
        if (output || (block == "" && $0 ~ /^    \$ /)) { output = 2; next }
        block = block (block == "" ? "" : "\n") substr($0, 5)
        next
    }
    /^$/ { next }
    { flush(); compare(); output = 0 }
    END { flush(); compare() }' "$source/README.md" > "$work/walk.sh"
# Before a block, the scratch directory's files and their sums; after it,
# whether any of them changed.
cat > "$work/prelude.sh" << 'EOF'
before() {
    case $PWD in
    "$TMPDIR"/*) find . -type f -exec md5sum {} + > "$TMPDIR/../sums" ;;
    *) : > "$TMPDIR/../sums" ;;
    esac
}
after() {
    if [ -s "$TMPDIR/../sums" ] && ! md5sum -c --quiet "$TMPDIR/../sums" > /dev/null 2>&1; then
        echo "block $1 changed a file that an earlier block made" >&2
    fi
}
EOF
(
    set +e  # a block's status is the walk's to judge
    export HOME="$work/home" TMPDIR="$work/tmp" MANPAGER=cat
    PATH=$(dirname "$2"):$PATH
    cd "$source"
    . "$work/prelude.sh"
    . "$work/walk.sh"
) > "$work/walk.out" 2> "$work/walk.err"
grep -q '^[0-9]' "$work/walk.out" || problem "walk: no block ran"
grep '^[0-9]* [0-9a-z]*\( [0-9]*\)\?$' "$work/walk.out" | while read -r n got expected; do
    if [ "$got" = skipped ]; then
        echo "walk: block $n skipped: no gnuplot or SoX here"
    elif [ "$got" != "$expected" ]; then
        echo "FAILED: walk: block $n ended with status $got, not $expected"
    fi
done > "$work/walk.report"
cat "$work/walk.report"
! grep -q FAILED "$work/walk.report" || fail=1
if grep -q "changed a file\|printed other lines" "$work/walk.err"; then
    grep "changed a file\|printed other lines" "$work/walk.err" | sed 's/^/FAILED: walk: /'
    fail=1
fi
grep -qx installed "$work/walk.out" ||
    problem "walk: the install put no pelkorn in ~/.local/bin or no manual page"
if grep -q '^    rm .*\.local' "$source/README.md"; then
    grep -qx uninstalled "$work/walk.out" || problem "walk: the uninstall left pelkorn's files in ~/.local"
fi
[ "$fail" -eq 0 ] || { cat "$work/walk.sh"; cat "$work/walk.err"; }

[ "$fail" -eq 0 ] && echo "ok: the recipes"
exit $fail
