// SPDX-License-Identifier: MIT
// Messages: every text the tool says, and the one write that says it.
// Programs, scripts and logs that capture a stream get the Shift_JIS bytes,
// always the same. A person at a terminal or a console gets the same text in
// the terminal's own encoding, with the reason for a failure, is told of a
// failed dump even when its lines go to a file, and sees how far a long dump
// has got.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform.h"
#include "reason.h"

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

// A reason's words in the same two forms, "%s" standing for what they insert:
// the numbers of lines, or the system's own words.
struct WavWords {
    std::string_view sjis;
    std::string_view utf8;
};

WavWords wavReasonWords(WavReason reason);

// Writes a message to its stream in one write, in the form that the stream's
// reader needs, "\n" ending its lines the platform's way; `why`, where given,
// goes only to a person. A message of the dump, which goes to standard output
// among the lines, is also shown on standard error where that is a terminal
// and standard output is not the same one: a person would see nothing of it
// otherwise. `inputs` are the files that no message may reach: the input,
// once anything is known of it, and any other file its name has led to. A
// message whose stream may write into one of them is not written there at
// all. Nothing is done about a failed write: the exit status tells it, where
// it counts.
void wavSay(WavMessage message, std::span<const WavFileId> inputs);
void wavSay(WavMessage message, std::span<const WavFileId> inputs, std::int64_t number);
void wavSay(WavMessage message, std::span<const WavFileId> inputs, const WavName& name,
            const WavWhy& why);
void wavSay(WavMessage message, std::span<const WavFileId> inputs, const WavWhy& why);

// Shows a message, with why, to a person at the terminal on standard error
// and to nobody else: for a failure found once standard output is closed.
void wavTell(WavMessage message, const WavWhy& why);

// How far a long dump has got, for a person at the terminal on standard error
// while standard output goes elsewhere: one line, shown once the dump has run
// a second, rewritten in place a few times a second, and erased at the end.
struct WavProgress {
    std::size_t columns = 0;  // the terminal's width; 0: no line is shown
    std::chrono::steady_clock::time_point start{};
    std::chrono::steady_clock::time_point shown{};  // when the line was last written
    std::size_t width = 0;                          // the line now on the terminal, 0 for none
};

WavProgress wavProgressStart();

// Shows `done` of `total` units of the data and the bytes of text written,
// if it is time to.
void wavProgressShow(WavProgress& progress, std::uint64_t done, std::uint64_t total,
                     std::uint64_t bytes);

// Erases the line, so that the terminal is left as it was.
void wavProgressEnd(WavProgress& progress);
