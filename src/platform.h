// SPDX-License-Identifier: MIT
// The platform layer: the operating system's mechanics, one file for each
// system (platform_posix.cpp, platform_win32.cpp), which the build chooses. A
// file name and how it opens; 64-bit positions; a file's identity; the
// standard streams: their sinks, what standard output is and its close,
// whether one of them may write into a given file, and what a terminal is and
// takes; and what the system says of the person's language and of the
// terminal's character set. What a person is told, and in which language, is
// decided elsewhere (terminal_text.h, message.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "block_writer.h"
#include "line_end.h"
#include "reason.h"
#include "shown_name.h"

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

// Makes a failed write to standard output an error to handle, not the end of
// the process, and a closed standard stream one that cannot be written.
// Returns -1 if that cannot be done.
int wavStandardStreamsPrepare();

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
// system, leaving the stream's own buffer and position alone: the dump reads
// the file the scan read through that stream, and C allows a stream's
// buffering to be chosen only before its first read. Returns how many bytes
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

enum class WavStream { Out, Err };

// Whether writing to a standard stream may put bytes into the file `id`: the
// stream is that file, the block device that holds its file system, or a
// loop device that the file backs; on Linux also, as far as /sys tells, any
// device or file that the file system is built on: the whole disk of a
// partition, the members of a device-mapper or md device, a loop device's
// backing file and whatever holds that, at any depth. A disk file whose
// identity cannot be read counts as that file (Windows): a byte not written
// costs less than one written into the input.
bool wavStreamMayWriteInto(WavStream stream, const WavFileId& id);

// Standard output as the dump writes it: how many bytes of text one write
// should carry; whether that text is best stored past the formatting core's
// caches (line_format.h): into a file or onto a disk, where the writer's core
// copies each block out as soon as it has it; and whether it is a regular
// file or a device that is no terminal (the null device), where a progress
// line may be shown: no pipe or socket, whose reader may print to the
// terminal too, and no terminal, where the lines show themselves.
struct WavOutput {
    std::size_t blockSize;
    bool streamed;
    bool fileOrDevice;
};

WavOutput wavStandardOutput();

// A standard stream as the writer's sink: its bytes go out as they are, with
// no line-end translation. Its reader can leave (a write that fails with a
// broken pipe or a reset) only where it is a pipe or a socket; anywhere else
// that failure is a failed output.
WavSink wavStandardSink(WavStream stream);

// Closes standard output, once nothing more will be written to it. Returns -1
// if the close reports a failure, and why: some outputs (NFS, FUSE, a disk
// quota) report a lost write only there.
int wavStandardOutputClose(WavWhy* why);

// Why the system failed, from its own error code (errno, or GetLastError on
// Windows): a reason of the tool's own where it has one.
WavWhy wavWhyOf(int error);

// The system's own words for its error code, as UTF-8, never in a language
// that the sentence around them is not in: on POSIX the C library's English
// (its translations follow LANGUAGE, which may name a third language); on
// Windows in Japanese where `japanese` asks for it and the system has its
// words in Japanese, in English otherwise, and as a number where it has
// neither.
std::string wavSystemText(int error, bool japanese);

// Whether a person reads the stream: a terminal, or a console on Windows.
bool wavIsTerminal(WavStream stream);

// Whether standard output and standard error are one terminal or console,
// under whatever names (/dev/tty is the controlling terminal's): told by the
// terminal device that each leads to.
bool wavSameTerminal();

// Whether what the tool adds for a person (a note, a progress line, the echo
// of a failed dump) may be written to standard error now: it is this
// process's controlling terminal (a terminal that is someone else's, or one
// under setsid, may be showing a shell's prompt), this process is in its
// foreground (a background job would be stopped, or write over the prompt),
// and it takes bytes at once (not paused with Ctrl-S, nor a console with a
// selection). Asked by message.h's one door before each write: nothing the
// person did not ask for is ever waited for.
bool wavTerminalTakesExtras();

// How many columns the terminal on standard error has now for a line that is
// rewritten in place, or 0 where none should be: no terminal, or one that
// cannot go back to the line's start (TERM=dumb).
std::size_t wavTerminalColumns();

// Writes a text in a terminal's own form (wavTerminalSetOpen) to a terminal
// or console on `stream`, in one write.
void wavTerminalWrite(WavStream stream, std::string_view form);

// The person's choice of a language for messages, as the system keeps it:
// on POSIX the locale for messages (the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty, "C" where none is) and LANGUAGE's list; on
// Windows the user's interface language as a locale's language ("ja", "en")
// and no list.
struct WavLanguageChoice {
    std::string messages;
    std::string list;
};

WavLanguageChoice wavLanguageChoice();

// The character set of the terminal that a person reads, open for writing:
// UTF-8 text as the bytes a write to the terminal takes ('?' for a character
// that the set lacks), and a file name's bytes decoded as the terminal reads
// them.
struct WavTerminalSet {
    std::function<std::string(std::string_view utf8)> encode;
    WavDecoder decode;
    bool backslashDoubled;  // whether the name's byte 0x5C is doubled (shown_name.h)
    // A name as shown_name.h shows it (the name's own bytes, in the terminal's
    // set on POSIX, UTF-8 on Windows) as a write takes it.
    std::function<std::string(std::string_view shown)> name;
};

// Opens the terminal's set: on POSIX the one that the locale's variables
// name (the first of LC_ALL, LC_CTYPE and LANG), read without touching the
// process's own locale, through iconv(3); on Windows a console's UTF-16.
// Returns false, with nothing open, where the set is not known (C, POSIX, a
// locale that is not installed) or cannot be converted to or from (no such
// converter, no memory for one).
bool wavTerminalSetOpen(WavTerminalSet* set);

// ASCII text as a write to the terminal takes it, in every set: the same
// bytes on POSIX, the UTF-16 units on Windows.
std::string wavTerminalAscii(std::string_view ascii);

#ifdef _WIN32
// How many of `size` UTF-16 units one console write takes: at most `most`,
// and never the first half of a surrogate pair without its second.
std::size_t wavConsolePart(const wchar_t* text, std::size_t size, std::size_t most);
#endif
