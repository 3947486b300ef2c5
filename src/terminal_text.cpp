// SPDX-License-Identifier: MIT
// The voice that a person at a terminal is told in: see terminal_text.h.
#include "terminal_text.h"

#include <string>
#include <string_view>

#include "shown_name.h"

namespace {

// The language of a locale's name: language_TERRITORY.set@modifier.
std::string_view wavLanguageOf(std::string_view name)
{
    return name.substr(0, name.find_first_of("_.@"));
}

}  // namespace

bool wavChoosesJapanese(const WavLanguageChoice& choice)
{
    if (choice.messages == "C" || choice.messages == "POSIX")
        return false;
    if (choice.list.empty())
        return wavLanguageOf(choice.messages) == "ja";
    for (std::string_view rest = choice.list; !rest.empty();) {
        std::size_t colon = rest.find(':');
        std::string_view entry = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (entry == "C" || entry == "POSIX")
            return false;
        if (wavLanguageOf(entry) == "ja")
            return true;
    }
    return false;
}

// The set is opened for English too: a name shows in it as typed.
WavVoice wavVoice()
{
    const WavLanguageChoice choice = wavLanguageChoice();
    WavVoice voice{false, false, {}};
    voice.setOpen = wavTerminalSetOpen(choice, &voice.set);
    voice.japanese = voice.setOpen && wavChoosesJapanese(choice);
    return voice;
}

std::string wavVoiceForm(const WavVoice& voice, std::string_view before, std::string_view typed,
                         std::string_view after)
{
    if (!voice.setOpen)
        return wavTerminalAscii(std::string(before) + wavShownAscii(typed) + std::string(after));
    WavDecoder decode = wavDecodeUtf8;
    if (voice.set.decode)
        decode = [&voice](std::string_view bytes) {
            const WavSetCharacter c = voice.set.decode(bytes);
            return WavDecoded{c.length, c.character, c.c};
        };
    std::string form = voice.set.encode(before);
    form += voice.set.name(wavShownName(typed, decode, voice.set.backslashDoubled));
    form += voice.set.encode(after);
    return form;
}
