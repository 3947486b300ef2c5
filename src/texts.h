// SPDX-License-Identifier: MIT
// Every text the tool says, each in its forms: the Shift_JIS bytes that
// programs, scripts and logs capture, always the same; the Japanese text, as
// UTF-8, that a person at a terminal reads where the person's language is
// Japanese, converted to the terminal's set; and the English text, in ASCII,
// that a person reads in any other language (C and POSIX included).
#pragma once

#include <string_view>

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
    DumpFailed,
    // For a person only: nothing captured says them.
    FmtShort,    // the format block is cut short
    WidthWords,  // the lines are 16-bit words of wider (or narrower) samples
    WidthBytes,  // the lines are bytes of 9 to 15-bit samples
    MuLawBytes,  // the lines are 8-bit mu-law's coded bytes
    ALawBytes,   // the lines are 8-bit A-law's coded bytes
    CodedBytes,  // the lines are the bytes of another 8-bit code than PCM
};

// What a text is, which says where it goes (message.h).
enum class WavKind {
    Error,     // a failure of the argument or the header: standard error
    Dump,      // a failure of the dump: standard output, among the lines
    Terminal,  // standard error, on a terminal only: nothing captured says it
};

// A message's text in its forms, and its kind. "%s" stands for the file
// name, "%d" for the number that the message inserts. The captured form is
// the Shift_JIS bytes, with the UTF-8 text that they say beside them (empty
// for a text that is never captured). A person reads the Japanese or the
// English: each but the usage names the program and the file, has no line
// end after its last line, and is followed by a reason where there is one (in
// parentheses in Japanese, after a colon in English).
struct WavText {
    WavKind kind;
    std::string_view sjis;
    std::string_view utf8;
    std::string_view japanese;
    std::string_view english;
};

WavText wavMessageText(WavMessage message);

// A reason's words: "%total" and "%done" stand for the lines declared (or the
// data size) and the lines written, "%s" for the system's own words. A reason
// that says the whole outcome stands alone after the name, in Japanese too,
// where it would otherwise follow the message's own words ("the dump
// failed") that it contradicts; the English of the dump's messages has none.
struct WavWords {
    std::string_view sjis;
    std::string_view utf8;
    std::string_view english;
    bool alone = false;
};

WavWords wavReasonWords(WavReason reason);

// The words put before a reason where the output failed, "%s" standing for
// the reason.
WavWords wavOutputFailedWords();
