// SPDX-License-Identifier: MIT
// Messages: every text the tool says, and the one write that says it.
// Programs, scripts and logs that capture a stream get the Shift_JIS bytes; a
// person at a terminal or a console gets the same text in its own encoding.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform.h"

enum class WavMessage {
    Usage,
    CannotOpen,  // the scan cannot open the file
    ReadFailed,  // the 12-byte file header is short
    NotRiff,
    NoWave,
    NoFmt,
    NoData,
    OutputIsInput,   // standard output is the input file itself
    DumpCannotOpen,  // the dump cannot open the file the scan read
    DumpFailed,      // the last
};

// A message's text in its two forms: the Shift_JIS bytes that files and pipes
// get, and the UTF-8 text that a person is shown. "%s" stands for the file
// name or the number that the message inserts.
struct WavText {
    WavStream stream;
    std::string_view sjis;
    std::string_view utf8;
};

WavText wavMessageText(WavMessage message);

// Writes a message to its stream in one write, in the form that the stream's
// reader needs, "\n" ending its lines the platform's way. A message whose
// stream is `input`, the open input file, is not written at all: nothing is
// ever written into the input. Nothing is done about a failed write: the exit
// status tells it, where it counts.
void wavSay(WavMessage message, const WavFileId* input = nullptr);
void wavSay(WavMessage message, const WavName& name, const WavFileId* input = nullptr);
void wavSay(WavMessage message, std::int64_t number, const WavFileId* input = nullptr);
