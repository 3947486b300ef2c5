// SPDX-License-Identifier: MIT
// Every text the tool says, each in its two forms: the Shift_JIS bytes that
// programs, scripts and logs capture, always the same, and the UTF-8 text
// that a person at a terminal is shown, converted to the terminal's set.
#pragma once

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
    DumpCannotOpen,  // the name no longer leads to the file the scan read
    DumpFailed,      // the last
};

// A message's text, and the stream it belongs on. "%s" stands for the file
// name or the number that the message inserts.
struct WavText {
    WavStream stream;
    std::string_view sjis;
    std::string_view utf8;
};

WavText wavMessageText(WavMessage message);

// A reason's words, "%s" standing for what they insert: the numbers of
// lines, or the system's own words.
struct WavWords {
    std::string_view sjis;
    std::string_view utf8;
};

WavWords wavReasonWords(WavReason reason);

// The words put before a reason where the output failed, "%s" standing for
// the reason.
WavWords wavOutputFailedWords();
