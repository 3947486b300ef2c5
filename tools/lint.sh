#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/lint.sh: checks that every C++ file is formatted as .clang-format says
# and that clang-tidy finds nothing in the tool, its tests and tools. The
# compile commands come from a clang configuration of its own (build/lint),
# since the compilers' flags differ. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
echo "clang-format: ${#files[@]} files"
clang-format --dry-run --Werror "${files[@]}"
cmake -S . -B build/lint -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > /dev/null
# Each unit that this configuration compiles: the Windows platform layer
# builds only with mingw-w64, where its warnings are errors too.
mapfile -t units < <(git ls-files 'src/*.cpp' 'tests/*.cpp' 'tools/*.cpp' 'bench/blockio.cpp' |
                     grep -v '_win32\.cpp$')
echo "clang-tidy: ${#units[@]} files"
clang-tidy -p build/lint --quiet "${units[@]}"
echo "lint: clean"
