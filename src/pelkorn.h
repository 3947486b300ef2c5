// SPDX-License-Identifier: MIT
// pelkorn: writes the samples of a RIFF/WAVE file as text.
//
// The two stages of a run, called by the entry: the header scan finds the
// bits per sample and the "data" chunk, the dump prints the samples. Each
// opens the file by name and closes it before it returns; neither closes a
// standard stream.
#pragma once

#include <cstdint>

#include "platform.h"

// Reads the header of fileName. On success returns 0 and sets the bits per
// sample, the file position of the "data" body, its declared size, and the
// identity of the file it read. On failure prints a message to stderr (but
// for a short format block) and returns -1. Standard output that is the file
// itself is a failure, found before anything is written; no message is
// written to a standard stream that is the file.
int wavHeaderRead(const WavName& fileName, std::uint16_t* bitsPerSample, std::int64_t* dataOffset,
                  std::uint32_t* dataSize, WavFileId* fileId);

// Prints the data chunk as lines of two 8-column numbers on stdout, from the
// file that the scan read (`fileId`): a file put in its place since is not
// read. Returns 0 after a complete dump, -1 (after a message on stdout)
// otherwise.
int wavDump(const WavName& fileName, std::uint16_t bitsPerSample, std::int64_t dataOffset,
            std::uint32_t dataSize, const WavFileId& fileId);
