// SPDX-License-Identifier: MIT
// Where a message goes, and in what form (texts.h has the texts). Programs,
// scripts and logs that capture a stream get the Shift_JIS bytes, always the
// same. A person at a terminal or a console gets the text in the person's
// language and the terminal's own encoding, with the reason for a failure,
// is told of a failed dump even when its lines go to a file, and is told
// what the captured messages cannot say.
#pragma once

#include <cstdint>
#include <span>

#include "platform.h"
#include "reason.h"
#include "texts.h"

// Writes a message to its stream in one write, in the form that the stream's
// reader needs, "\n" ending its lines the platform's way: a person at a
// terminal reads it in the person's language (terminal_text.h), with `why`,
// where given; a file, pipe or socket gets the Shift_JIS bytes, and nothing
// of a message for a person only. `inputs` are the files that no message may reach:
// the input, once anything is known of it, and any other file its name has
// led to. A message whose stream may write into one of them is not written
// there at all.
//
// A message of the dump goes to standard output among the lines. Where a
// person at the terminal on standard error would see nothing of it (standard
// output is elsewhere), it is shown there too, if the terminal takes it now
// (wavTerminalTakesExtras). Where standard output itself failed to take it
// (a full disk, an I/O error, a file-size limit), standard error gets it
// instead, in the form that files get, if it is a file, pipe or socket.
// Nothing more is done about a failed write: the exit status tells it.
void wavSay(WavMessage message, std::span<const WavFileId> inputs);
void wavSay(WavMessage message, std::span<const WavFileId> inputs, std::int64_t number,
            const WavWhy& why);
void wavSay(WavMessage message, std::span<const WavFileId> inputs, const WavName& name,
            const WavWhy& why);
void wavSay(WavMessage message, std::span<const WavFileId> inputs, const WavWhy& why);

// Says a message of the dump on standard error only, as where standard output
// failed to take it: for a failure found once standard output is closed.
void wavSayInsteadOfOutput(WavMessage message, std::span<const WavFileId> inputs,
                           const WavWhy& why);
