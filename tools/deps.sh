#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/deps.sh [all]: installs the Debian packages that building pelkorn and
# running its tests need, only those that are missing (as root, then), and
# generates the Japanese UTF-8 locale that the terminal tests run in. With
# "all", also what CI's other workflows and checks need: clang for the fuzz
# preset, the 32-bit cross compiler and C library for the i686 preset,
# mingw-w64 and Wine for the windows preset, clang-format and clang-tidy, and
# gnuplot for the plot of the example.
set -euo pipefail
packages=(
  cmake ninja-build g++ libgtest-dev   # the build and the tests
  groff-base                           # the manual's check and text
  dpkg-dev file lintian git            # the package checks
  locales                              # the ja_JP.UTF-8 locale
)
if [ "${1:-}" = all ]; then
  packages+=(
    clang libclang-rt-14-dev                        # the fuzz preset
    g++-i686-linux-gnu libc6-i386 qemu-user        # the i686 preset
    g++-mingw-w64-x86-64-posix wine64               # the windows preset
    clang-format clang-tidy                         # the lint and format checks
    gnuplot-nox                                     # the plot of the example
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if ((EUID != 0)); then
    echo "missing: ${missing[*]}; as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The messages are tried on a terminal in a Japanese locale, and the Windows
# tests run in one, where Wine's code page is 932.
if ! locale -a | grep -qiE '^ja_JP\.utf-?8$'; then
  if ((EUID != 0)); then
    echo "missing: the ja_JP.UTF-8 locale; as root: localedef -i ja_JP -f UTF-8 ja_JP.UTF-8" >&2
    exit 1
  fi
  echo "generating the ja_JP.UTF-8 locale"
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
