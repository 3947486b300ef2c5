# SPDX-License-Identifier: MIT
# Builds for 32-bit x86 Linux; the programs run natively on an x86-64 machine
# with Debian's 32-bit C library (libc6-i386). Some kernels are built or
# booted without 32-bit support; there they run under qemu-user instead. The
# 32-bit loader tells which.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(triple i686-linux-gnu)
set(qemu qemu-i386)
execute_process(COMMAND /lib/ld-linux.so.2 --version RESULT_VARIABLE native_i686
                OUTPUT_QUIET ERROR_QUIET)
if(native_i686 EQUAL 0)
  set(runs_natively TRUE)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
