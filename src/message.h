// SPDX-License-Identifier: MIT
// Messages: every text the tool says, and the one write that says it.
// Programs, scripts and logs that capture a stream get the Shift_JIS bytes; a
// person at a terminal or a console gets the same text in its own encoding.
#pragma once

#include <cstdint>
#include <span>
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
// reader needs, "\n" ending its lines the platform's way. `inputs` are the
// files that no message may reach: the input, once anything is known of it,
// and any other file its name has led to. A message whose stream may write
// into one of them is not written at all. Nothing is done about a failed
// write: the exit status tells it, where it counts.
void wavSay(WavMessage message, std::span<const WavFileId> inputs);
void wavSay(WavMessage message, std::span<const WavFileId> inputs, const WavName& name);
void wavSay(WavMessage message, std::span<const WavFileId> inputs, std::int64_t number);
