// SPDX-License-Identifier: MIT
// Why something failed, as a person at a terminal is told it after the
// message: the tool's own words for the causes it can name (texts.cpp
// holds them), the system's own for any other. The platform layer turns its
// errors into these; files and pipes never get them.
#pragma once

#include <cstdint>

enum class WavReason {
    None,
    NoSuchFile,
    NotADirectory,  // a part of the path that should be a directory is not
    Permission,
    Directory,
    Folder,      // a directory, as Windows calls it
    NotRegular,  // a FIFO, a device, a socket
    NameTooLong,
    TooManyLinks,
    InUse,     // another process keeps it (Windows)
    Replaced,  // the name leads to another file than the one the scan read
    Io,
    DiskFull,
    FileTooLarge,
    Quota,
    OutputClosed,
    NoMemory,
    DataShort,         // the data ends early: `done` lines of `total` written
    DataShortUnread,   // the same, found with the reader gone: `done` lines in the file
    DataPlaceholder,   // a streaming writer's size, `total` bytes: `done` lines written
    HeaderShort,       // the file is shorter than the 12-byte file header
    NoOptions,         // no file of that name, and the name looks like an option
    NotStandardInput,  // no file named "-", which is no name for standard input here
    System,            // the system's own words for `error`: the last
};

struct WavWhy {
    WavReason reason = WavReason::None;
    int error = 0;  // the system's error code, for WavReason::System
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool output = false;  // the output failed: said as such
};
