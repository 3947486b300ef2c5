#!/bin/sh
# SPDX-License-Identifier: MIT
# wine_output_test.sh FOLDER WINE...: runs pelkorn.exe from FOLDER under Wine
# with standard output on a Unix pipe whose reader leaves early, on
# /dev/full, and on the input file itself, and checks the status: a reader
# that leaves keeps the status the data gives (Wine reports a Unix pipe's
# EPIPE as "pipe not connected"); an output that cannot be written fails the
# dump; the input as the output (Wine's handles for Unix descriptors tell no
# volume) is refused, and the input stays as it was, even with standard error
# into it too. On two tmpfs mounts, where Wine tells no volume either and the
# first file of each has inode number 2, an output on the other mount is
# written, from a Unix shell and from cmd.exe, and the input is still refused.
set -eu
bin=$1
shift  # the rest runs a Windows program (words without spaces)
wine="$*"
work=$(mktemp -d)
trap 'umount "$work/mA" "$work/mB" 2> /dev/null; rm -rf "$work"' EXIT
cd "$work"
$wine "$bin/wavgen.exe" whole.wav 16 100000 > /dev/null
head -c 100000 whole.wav > short.wav  # the data chunk claims more than this
fail=0
check() {  # NAME EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1: status $3, expected $2"; fail=1; fi
}
# dump FILE: pelkorn.exe FILE into a reader that leaves after 100 bytes;
# prints its status.
dump() {
    { s=0; $wine "$bin/pelkorn.exe" "$1" || s=$?; echo "$s" > status; } | head -c 100 > /dev/null
    cat status
}
check "reader gone, whole data" 0 "$(dump whole.wav)"
check "reader gone, short data" 255 "$(dump short.wav)"
status=0; $wine "$bin/pelkorn.exe" whole.wav > /dev/full || status=$?
check "full output, whole data" 255 "$status"
cp whole.wav before.wav
status=0; $wine "$bin/pelkorn.exe" whole.wav >> whole.wav || status=$?
check "appended to the input" 255 "$status"
status=0; $wine "$bin/pelkorn.exe" whole.wav 1<> whole.wav || status=$?
check "read and written over the input" 255 "$status"
status=0; $wine "$bin/pelkorn.exe" whole.wav >> whole.wav 2>&1 || status=$?
check "appended to the input with its errors" 255 "$status"
if cmp -s before.wav whole.wav; then echo "ok: the input is unchanged"; else
    echo "FAILED: the input changed"; fail=1; fi

# Two tmpfs mounts (root only).
mkdir mA mB
if ! { mount -t tmpfs -o size=8m pelkorn mA && mount -t tmpfs -o size=8m pelkorn mB; } 2> /dev/null
then
    echo "skipped: two tmpfs mounts (mounting needs root)"
    exit $fail
fi
$wine "$bin/wavgen.exe" mA/in.wav 16 1000 > /dev/null
: > mB/out.txt
if [ "$(stat -c %i mA/in.wav)" != "$(stat -c %i mB/out.txt)" ]; then
    echo "skipped: two tmpfs mounts whose files share an inode number (this kernel numbers them apart)"
    exit $fail
fi
cp mA/in.wav before.wav
cp "$bin/pelkorn.exe" mA/
$wine "$bin/pelkorn.exe" before.wav > expected.txt
status=0; $wine "$bin/pelkorn.exe" mA/in.wav > mB/out.txt || status=$?
check "another mount, same inode, from a Unix shell" 0 "$status"
cmp -s expected.txt mB/out.txt || { echo "FAILED: mB/out.txt is not the dump"; fail=1; }
: > mB/out.txt
status=0; (cd mA && $wine cmd /c "pelkorn.exe in.wav > Z:$(pwd | tr / '\\')\\..\\mB\\out.txt") || status=$?
check "another mount, same inode, from cmd.exe" 0 "$status"
cmp -s expected.txt mB/out.txt || { echo "FAILED: mB/out.txt is not the dump from cmd.exe"; fail=1; }
status=0; $wine "$bin/pelkorn.exe" mA/in.wav >> mA/in.wav || status=$?
check "the input on tmpfs, appended from a Unix shell" 255 "$status"
status=0; (cd mA && $wine cmd /c "pelkorn.exe in.wav >> in.wav") || status=$?
check "the input on tmpfs, appended from cmd.exe" 255 "$status"
if cmp -s before.wav mA/in.wav; then echo "ok: the input on tmpfs is unchanged"; else
    echo "FAILED: the input on tmpfs changed"; fail=1; fi
exit $fail
