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

// A file name from the command line: what the platform opens, the bytes a
// message puts into a file or a pipe (the argument itself on POSIX, code page
// 932 on Windows), and the name as typed, for a terminal (the argument itself
// on POSIX, UTF-8 on Windows).
struct WavName {
    const WavChar* path;
    std::string shown;
    std::string typed;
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

// Messages (message.cpp).

enum class WavStream { Out, Err };

enum class WavMessage {
    Usage,
    CannotOpen,  // the scan cannot open the file
    ReadFailed,  // the 12-byte file header is short
    NotRiff,
    NoWave,
    NoFmt,
    NoData,
    OutputIsInput,   // standard output is the input file itself
    DumpCannotOpen,  // the dump cannot open the file again
    DumpFailed,      // the last
};

// A message's text in its two forms: the Shift_JIS bytes that files and pipes
// get, and the UTF-8 text that a terminal shows. "%s" stands for the file name
// or the number that the message inserts.
struct WavText {
    WavStream stream;
    std::string_view sjis;
    std::string_view utf8;
};

WavText wavMessageText(WavMessage message);

// Writes a message to its stream in one write, in the form that the stream's
// reader needs, "\n" ending its lines the platform's way. Nothing is done
// about a failure: the exit status tells it, where it counts.
void wavSay(WavMessage message);
void wavSay(WavMessage message, const WavName& name);
void wavSay(WavMessage message, std::int64_t number);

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

// A standard stream as the writer's sink: its bytes go out as they are, with
// no line-end translation. Its close is the stream's own.
WavSink wavStandardSink(WavStream stream);

// Whether a person reads the stream: a terminal in a UTF-8 locale on POSIX,
// any console on Windows. Such a stream is given text, not Shift_JIS bytes.
bool wavStreamShowsText(WavStream stream);

// Writes UTF-8 text to a stream that shows text, in one write: as it is on
// POSIX, as UTF-16 on a Windows console.
WavOutcome wavShowText(WavStream stream, std::string_view utf8);

// Whether standard output is this very file.
bool wavIsStandardOutput(std::FILE* file);
