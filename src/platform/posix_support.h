// SPDX-License-Identifier: MIT
// What the POSIX files of the platform layer share: a standard stream's
// descriptor, and a file's identity from what stat tells.
#pragma once

#include <cstdint>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/input.h"
#include "platform/streams.h"

inline int wavStdFd(WavStream stream)
{
    return stream == WavStream::Out ? STDOUT_FILENO : STDERR_FILENO;
}

inline WavFileId wavIdOf(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev),
            {static_cast<std::uint64_t>(st.st_ino), 0},
            {},
            false};
}
