#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/deps.sh [all]: installs the Debian packages that building pelkorn and
# running its tests need, only those that are missing (as root, then), and
# generates the locales that the terminal tests run in (Japanese in UTF-8,
# EUC-JP and Shift_JIS, English in UTF-8, and one 8-bit set, ISO-8859-1). With "all", also what CI's other workflows and checks need: clang
# for the fuzz preset, the cross compilers for the i686, aarch64 and s390x
# presets with qemu-user and those systems' C libraries, mingw-w64 and Wine
# for the windows preset, clang-format and clang-tidy, and gnuplot and SoX for the
# README's plots and conversions.
set -euo pipefail
packages=(
  cmake ninja-build g++ libgtest-dev   # the build and the tests
  strace                               # the tests' injected faults
  fdisk e2fsprogs btrfs-progs          # the input's device stack, as root:
  erofs-utils dmsetup                  #   partitions, btrfs, images, volumes
  tmux                                 # the terminal's screen, as a person sees it
  groff-base man-db                    # the manual's check and text, and man
  dpkg-dev file lintian git            # the package checks
  locales                              # the Japanese locales
)
foreign=()
if [ "${1:-}" = all ]; then
  packages+=(
    clang libclang-rt-14-dev                        # the fuzz preset
    g++-i686-linux-gnu libc6-i386 qemu-user        # the i686 preset
    g++-aarch64-linux-gnu g++-s390x-linux-gnu       # the aarch64 and s390x presets
    g++-mingw-w64-x86-64-posix wine64               # the windows preset
    clang-format clang-tidy                         # the lint and format checks
    gnuplot-nox sox                                 # the README's plots and conversions
  )
  # The emulated programs load their C library, and its converters for
  # iconv, from where that system keeps them: the same version as this one's.
  foreign=(arm64 s390x)
fi
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
libc=$(dpkg-query -W -f='${Version}' libc6)
for arch in "${foreign[@]}"; do
  installed "libc6:$arch" || missing+=("libc6:$arch=$libc")
done
if ((${#missing[@]})); then
  if ((EUID != 0)); then
    echo "missing: ${missing[*]}; as root: bash tools/deps.sh ${1:-}" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  for arch in "${foreign[@]}"; do
    dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
  done
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The messages are tried on a terminal in Japanese locales (UTF-8, EUC-JP and
# Shift_JIS, which is not ASCII-compatible and made with -c), in English and
# in an 8-bit set, and the Windows tests run in a Japanese one, where Wine's
# code page is 932. A locale that is not installed is C to the C library.
for locale in ja_JP.UTF-8:UTF-8 ja_JP.eucJP:EUC-JP ja_JP.SJIS:SHIFT_JIS en_US.UTF-8:UTF-8 \
              en_US.ISO-8859-1:ISO-8859-1; do
  name=${locale%%:*} charset=${locale#*:}
  if ! locale -a | grep -qixE "${name%%.*}\\.($(echo "$charset" | tr -d -)|${name#*.})"; then
    if ((EUID != 0)); then
      echo "missing: the $name locale; as root: localedef -c -i ${name%%.*} -f $charset $name" >&2
      exit 1
    fi
    echo "generating the $name locale"
    # 1: made, with warnings (Shift_JIS is not a superset of ASCII).
    localedef -c -i "${name%%.*}" -f "$charset" "$name" || (($? == 1))
  fi
done
