// SPDX-License-Identifier: MIT
// The voice that a person at a terminal or a console is told in: the
// language and the terminal's form, chosen together in one place. Japanese
// only where the person's language is Japanese, chosen as a gettext program
// with a Japanese catalog chooses it from the locale that the C library
// sets, and the terminal's character set is open for writing and shows the
// text whole (message.cpp asks); English otherwise, and in ASCII where that
// set is not open.
// The system's answers (the language settings, the set) are the platform
// layer's; this is the policy.
#pragma once

#include <string>
#include <string_view>

#include "platform/language.h"

struct WavVoice {
    bool japanese;
    bool setOpen;  // whether `set` is open: otherwise ASCII
    WavTerminalSet set;
};

// Whether a gettext program whose texts are English, with a catalog in
// Japanese only, speaks Japanese: LANGUAGE's entries in turn, unless the
// locale for messages is "C" or "POSIX" (C.UTF-8 is neither); the first that
// is C or POSIX says English, the first that names Japanese says Japanese,
// and any other (English among them) is passed over, as a language with no
// catalog is; where none decides, English. Without LANGUAGE, the locale for
// messages names the language.
bool wavChoosesJapanese(const WavLanguageChoice& choice);

// The voice for a text to be shown now.
WavVoice wavVoice();

// The UTF-8 text `before`, the name `typed` (shown_name.h) and the UTF-8 text
// `after`, as a write to the terminal takes them in `voice`. Where the set is
// not open, the texts must be ASCII, and the name shows as ASCII.
std::string wavVoiceForm(const WavVoice& voice, std::string_view before, std::string_view typed,
                         std::string_view after);
