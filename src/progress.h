// SPDX-License-Identifier: MIT
// How far a long dump has got, for a person at the terminal on standard error
// while the lines go into a file or a device: one line, shown once the dump
// has run a second, rewritten in place a few times a second, and erased at
// the end. Never where a pipe's reader may print to the same terminal, and
// written only where the terminal takes it now (wavTerminalShowNow): never
// from the background, never on a terminal that is not this process's own,
// never waited for.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/streams.h"

struct WavProgress {
    bool wanted = false;  // whether the lines go where a line may be shown
    std::chrono::steady_clock::time_point start{};
    std::chrono::steady_clock::time_point shown{};  // when the line was last written
    std::size_t width = 0;                          // the line now on the terminal, 0 for none
};

WavProgress wavProgressStart(const WavOutput& output);

// Shows `done` of `total` units of the data and the bytes of text written,
// if it is time to.
void wavProgressShow(WavProgress& progress, std::uint64_t done, std::uint64_t total,
                     std::uint64_t bytes);

// Erases the line, so that the terminal is left as it was. Where the
// terminal does not take the erase now (paused with Ctrl-S), the line stays
// (`width` is not 0), and a message that follows on the terminal must start
// on a line of its own (wavSay's `lineLeft`).
void wavProgressEnd(WavProgress& progress);
