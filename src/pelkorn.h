// SPDX-License-Identifier: MIT
// pelkorn: writes the samples of a RIFF/WAVE file as text.
//
// The two stages of a run, called by main: the header scan finds the bits per
// sample and the "data" chunk, the dump prints the samples. Each opens the
// file by name and closes it before it returns. Under them is the platform
// layer (platform.cpp): everything that differs between POSIX and Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "block_writer.h"

#ifdef _WIN32
// Windows names files in UTF-16, and its text streams end lines with CR LF.
using WavChar = wchar_t;
inline constexpr char kWavLineEnd[] = "\r\n";
#else
using WavChar = char;
inline constexpr char kWavLineEnd[] = "\n";
#endif

// A file name from the command line: what the platform opens, and the bytes a
// message shows (the argument itself on POSIX, code page 932 on Windows).
struct WavName {
    const WavChar* path;
    std::string shown;
};

// Reads the header of fileName. On success returns 0 and sets the bits per
// sample, the file position of the "data" body and its declared size; on
// failure prints a message to stderr (but for a short format block) and
// returns -1.
int wavHeaderRead(const WavName& fileName, std::uint16_t* bitsPerSample, std::int64_t* dataOffset,
                  std::uint32_t* dataSize);

// Prints the data chunk as lines of two 8-column numbers on stdout. Returns 0
// after a complete dump, -1 (after a message on stdout) otherwise.
int wavDump(const WavName& fileName, std::uint16_t bitsPerSample, std::int64_t dataOffset,
            std::uint32_t dataSize);

// The platform layer.

// The name that a command-line argument gives.
WavName wavNameFromArg(const WavChar* arg);

// Makes a failed write to standard output an error to handle, not the end of
// the process, and a closed standard stream one that cannot be written.
// Returns -1 if that cannot be done.
int wavStandardStreamsPrepare();

using WavFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Opens the named file for binary reading if it is a regular file, else
// returns an empty pointer.
WavFile wavOpen(const WavName& fileName);

// Seeks from the start of the file. A failed seek shows as a short read next.
void wavSeek(std::FILE* file, std::int64_t position);

// The position of the next unread byte.
std::int64_t wavTell(std::FILE* file);

// The length of the open file, or -1.
std::int64_t wavLength(std::FILE* file);

// How many bytes of text one write to standard output should carry, for what
// standard output is.
std::size_t wavOutputBlockSize();

enum class WavStream { Out, Err };

// A standard stream as the writer's sink: its bytes go out as they are, with
// no line-end translation.
WavSink wavStandardSink(WavStream stream);

// Writes a message made of its parts, "\n" ending its lines the platform's
// way, in one write. Nothing is done about a failure: the exit status tells
// it, where it counts.
void wavSay(WavStream stream, std::initializer_list<std::string_view> parts);
