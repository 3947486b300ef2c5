# SPDX-License-Identifier: MIT
# What the Linux cross toolchains share: Debian's cross compiler for the
# target `triple`, its libraries, and the C++ runtime linked in, so that only
# the C library is needed to run. A program that this machine cannot run
# itself runs under Debian's qemu-user, `qemu`, which finds that system's C
# library where Debian installs it for that architecture (tools/deps.sh all).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")

if(NOT runs_natively)
  find_program(QEMU_${CMAKE_SYSTEM_PROCESSOR} ${qemu})
  if(QEMU_${CMAKE_SYSTEM_PROCESSOR})
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_${CMAKE_SYSTEM_PROCESSOR}})
  endif()
endif()
