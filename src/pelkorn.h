// SPDX-License-Identifier: MIT
// pelkorn: writes the samples of a RIFF/WAVE file as text.
//
// The two stages of a run, called by the entry: the header scan finds the
// bits per sample and the "data" chunk, the dump prints the samples. The scan
// opens the file by name and hands it, open, to the entry, which keeps it
// until the dump is done; the dump reads that same open file, and only while
// the name still leads to it (on Windows the open file keeps its name). While
// the file is open no other file can take its identity (an inode number is
// not given to a new file while a descriptor holds the old one), so a file
// deleted and made anew under the name in between is never taken for it.
// Neither stage closes a standard stream.
#pragma once

#include <cstdint>

#include "message.h"
#include "platform/input.h"

// The format codes that the dump tells apart: a "fmt " chunk's tag, or in a
// WAVE_FORMAT_EXTENSIBLE chunk the code that starts its subformat's GUID.
constexpr std::uint16_t kWavFormatPcm = 0x0001;
constexpr std::uint16_t kWavFormatALaw = 0x0006;
constexpr std::uint16_t kWavFormatMuLaw = 0x0007;
constexpr std::uint16_t kWavFormatExtensible = 0xFFFE;  // a chunk too short for its subformat

// Reads the header of fileName. On success returns 0, sets the bits per
// sample, the format code, the file position of the "data" body and its
// declared size, and hands over the open file it read in `input`. On failure
// prints a message to stderr (for a format block cut short, only where stderr
// is a terminal: files and pipes get nothing, as they always did) and returns
// -1, its file closed.
// Standard output that may write into the file is a failure, found before
// anything is written; no message is written to a standard stream that may
// write into the file.
// What the name leads to is added to `guard`, which the entry keeps for the
// whole run.
int wavHeaderRead(const WavName& fileName, std::uint16_t* bitsPerSample, std::uint16_t* format,
                  std::int64_t* dataOffset, std::uint32_t* dataSize, WavInput* input,
                  WavGuard* guard);

// Prints the data chunk as lines of two 8-column numbers on stdout, from the
// file that the scan read and handed over (`input`), where the name still
// leads to it. Where the values are not samples (a width but 8 and 16 bits,
// an 8-bit code but PCM), a person at a terminal is warned before the lines.
// Returns 0 after a complete dump, -1 (after a message on stdout) otherwise.
int wavDump(const WavName& fileName, std::uint16_t bitsPerSample, std::uint16_t format,
            std::int64_t dataOffset, std::uint32_t dataSize, WavInput& input, WavGuard& guard);
