# SPDX-License-Identifier: MIT
# Builds for 32-bit x86 Linux with Debian's cross compiler; the programs run
# natively on an x86-64 machine with Debian's 32-bit C library (libc6-i386).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime linked in: only the C library is needed to run.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")

# Some kernels are built or booted without 32-bit support; there the programs
# run under Debian's qemu-user instead. The 32-bit loader tells which.
execute_process(COMMAND /lib/ld-linux.so.2 --version RESULT_VARIABLE native_i686
                OUTPUT_QUIET ERROR_QUIET)
if(NOT native_i686 EQUAL 0)
  find_program(QEMU_I386 qemu-i386)
  if(QEMU_I386)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_I386})
  endif()
endif()
