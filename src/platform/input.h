// SPDX-License-Identifier: MIT
// The platform's input: a file name from the command line and how it opens,
// 64-bit positions and reads at an offset, and a file's identity, one file
// for each system (input_posix.cpp, input_win32.cpp). Whether a standard
// stream may write into the input is the streams' (streams.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "reason.h"

#ifdef _WIN32
// Windows names files in UTF-16. Its entry, wmain, takes the command line in
// UTF-16 too, so that any name opens.
using WavChar = wchar_t;
#define WAV_MAIN wmain
#else
using WavChar = char;
#define WAV_MAIN main
#endif

// A file name from the command line.
struct WavName {
    const WavChar* path;   // what the system opens
    std::string captured;  // what a message in a file or a pipe carries: the
                           // argument's own bytes on POSIX, code page 932 on
                           // Windows ('?' for what it lacks)
    std::string typed;     // the name as typed, for a person: the argument's
                           // own bytes on POSIX, UTF-8 on Windows
};

WavName wavNameFromArg(const WavChar* arg);

using WavFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A file's identity, the same through every name and handle of the file: the
// device and inode on POSIX; on Windows the volume's serial number and the
// file's 128-bit ID, and for a volume that the system does not tell (0) the
// file's creation and change times, which tell two files apart that share an
// ID on two such volumes.
struct WavFileId {
    std::uint64_t volume;
    std::uint64_t file[2];
    std::uint64_t times[2];
    bool timed;  // whether `times` could be read
};

// A file opened by name, and what the name led to.
struct WavInput {
    WavFile file{nullptr, std::fclose};  // empty where it could not be opened
    WavFileId id{};
    bool idKnown = false;  // whether `id` is what the name led to
    WavWhy why{};          // why it could not be opened
};

// Opens the named file for binary reading if it is a regular file. What the
// name leads to is looked at before it is opened for reading: opening a FIFO
// would release a writer waiting in its own open, and opening a device may do
// anything. On Linux the look holds what it found (O_PATH) and the open for
// reading goes through it, so that nothing put in the name's place meanwhile
// is opened; without /proc, or without a descriptor to spare, and on other
// systems, the name is looked at and then opened, and a swap between the two
// is caught after the open (barring a race, nothing but a regular file is
// opened). Where the file is not opened, `id` is still that of what the name
// led to, if anything.
WavInput wavOpen(const WavName& fileName);

// Seeks from the start of the file. A failed seek shows as a short read next.
void wavSeek(std::FILE* file, std::int64_t position);

// The position of the next unread byte.
std::int64_t wavTell(std::FILE* file);

// The length of the open file, or -1.
std::int64_t wavLength(std::FILE* file);

// Reads up to `size` bytes at `position` of the open file straight from the
// system, leaving the stream's own buffer alone: the dump reads the file the
// scan read through that stream, and C allows a stream's buffering to be
// chosen only before its first read. (POSIX leaves the descriptor's position
// where it was; Windows moves it, which nothing reads after the scan.) Returns how many bytes
// were read: fewer at the end of the file, and where a read failed, with the
// system's error code in `error`.
std::size_t wavReadAt(std::FILE* file, std::int64_t position, unsigned char* buffer,
                      std::size_t size, int* error);

// Whether the name still leads to the open file `input`: 0 if it does; -1 if
// it leads nowhere or elsewhere, with why in `why` and, where it leads to a
// file, that file's identity in `named`.
int wavNameLeadsTo(const WavName& fileName, const WavInput& input, WavFileId* named, WavWhy* why);

// Whether two identities are one file.
bool wavSameFile(const WavFileId& a, const WavFileId& b);
