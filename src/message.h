// SPDX-License-Identifier: MIT
// Where a message goes, and in what form (texts.h has the texts). Programs,
// scripts and logs that capture a stream get the Shift_JIS bytes, always the
// same. A person at a terminal or a console gets the text in the person's
// voice (terminal_text.h), naming the program and the file, with the reason
// for a failure. Every message is a diagnostic: on a terminal it is written
// whatever the process group or the terminal's state, as any program's is
// (a background job under stty tostop stops for it; a paused terminal holds
// it). Only the progress line waits for nothing (progress.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/streams.h"
#include "reason.h"
#include "texts.h"

// The files that no message may reach (the input, once anything is known of
// it, and any other file its name has led to since), and whether each
// standard stream may write into one of them: asked once a run (-1 until
// then) and again only when a file is added, so that what each file lies on
// is resolved once and each stream's own stack walked once.
struct WavGuard {
    std::vector<WavGround> files;
    int reaches[2] = {-1, -1};
};

// Adds a file to the guard; the same file twice is one.
void wavGuardAdd(WavGuard& guard, WavGround file);

// Whether a standard stream may write into a guarded file.
bool wavGuardReaches(WavGuard& guard, WavStream stream);

// Writes a message to its stream in one write, in the form that the stream's
// reader needs, "\n" ending its lines the platform's way: a person at a
// terminal reads it in the person's voice, with `why`, where given; a file,
// pipe or socket gets the Shift_JIS bytes, and nothing of a text of the
// terminal's kind. `name` is the input's name (null for the usage), `number`
// what the text's "%d" stands for. A message whose stream may write into a
// file of `guard` is not written there at all.
//
// A message of the dump goes to standard output among the lines. Where a
// person at the terminal on standard error would see nothing of it (standard
// output is elsewhere), it is echoed there. Where standard output itself
// failed to take it (a full disk, an I/O error, a file-size
// limit), standard error gets it instead: as files get it, where it is a
// file, pipe or socket; as any message, where it is a terminal. Nothing more
// is done about a failed write: the exit status tells it. Standard output
// gets its part first, so that a paused terminal never holds it up; where a
// progress line is left on the terminal (`lineLeft`), the terminal's part
// starts on a line of its own.
void wavSay(WavMessage message, WavGuard& guard, const WavName* name, const WavWhy& why = {},
            std::int64_t number = 0, bool lineLeft = false);

// Says a message of the dump on standard error only, as where standard output
// failed to take it: for a failure found once standard output is closed.
void wavSayInsteadOfOutput(WavMessage message, WavGuard& guard, const WavName& name,
                           const WavWhy& why);
