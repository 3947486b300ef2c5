// SPDX-License-Identifier: MIT
// Where a message goes, and in what form (texts.h has the texts). Programs,
// scripts and logs that capture a stream get the Shift_JIS bytes, always the
// same. A person at a terminal or a console gets the text in the person's
// voice (terminal_text.h), naming the file, with the reason for a failure.
// What the tool adds for a person alone (a note, the echo of a failed dump,
// the progress line) goes through one door, which shows it only where the
// terminal takes it now (wavTerminalTakesExtras): no call site asks.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/input.h"
#include "reason.h"
#include "texts.h"

// Writes a message to its stream in one write, in the form that the stream's
// reader needs, "\n" ending its lines the platform's way: a person at a
// terminal reads it in the person's voice, with `why`, where given; a file,
// pipe or socket gets the Shift_JIS bytes, and nothing of a message for a
// person only, which goes through the door. `name` is the input's name (null
// for the usage), `number` what the text's "%d" stands for. `inputs` are the
// files that no message may reach: the input, once anything is known of it,
// and any other file its name has led to. A message whose stream may write
// into one of them is not written there at all.
//
// A message of the dump goes to standard output among the lines. Where a
// person at the terminal on standard error would see nothing of it (standard
// output is elsewhere), it is echoed there through the door. Where standard
// output itself failed to take it (a full disk, an I/O error, a file-size
// limit), standard error gets it instead: as files get it, where it is a
// file, pipe or socket; as any message, where it is a terminal. Nothing more
// is done about a failed write: the exit status tells it.
void wavSay(WavMessage message, std::span<const WavFileId> inputs, const WavName* name,
            const WavWhy& why = {}, std::int64_t number = 0);

// Says a message of the dump on standard error only, as where standard output
// failed to take it: for a failure found once standard output is closed.
void wavSayInsteadOfOutput(WavMessage message, std::span<const WavFileId> inputs,
                           const WavName& name, const WavWhy& why);

// The door for a line of ASCII text that the tool adds for a person alone
// (the progress line, and spaces and carriage returns to erase it): written
// to the terminal on standard error only where it takes it now. Returns
// whether it was written.
bool wavShowExtra(std::string_view ascii);
