// SPDX-License-Identifier: MIT
// Where a message goes, and in what form: see message.h.
#include "message.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "shown_name.h"
#include "terminal_text.h"

namespace {

// The text with each "%s" in turn replaced by one of `values`.
std::string wavFill(std::string_view text, std::initializer_list<std::string_view> values)
{
    std::string out;
    const std::string_view* value = values.begin();
    for (std::size_t at = 0;;) {
        std::size_t mark = text.find("%s", at);
        if (mark == std::string_view::npos || value == values.end()) {
            out += text.substr(at);
            return out;
        }
        out += text.substr(at, mark - at);
        out += *value++;
        at = mark + 2;
    }
}

// The text before and after its "%s" (all of it before, where it has none).
std::pair<std::string_view, std::string_view> wavSplit(std::string_view text)
{
    std::size_t at = text.find("%s");
    if (at == std::string_view::npos)
        return {text, {}};
    return {text.substr(0, at), text.substr(at + 2)};
}

// The text with each "\n" ending a line the platform's way.
std::string wavLines(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += kWavLineEnd;
        else
            out += c;
    }
    return out;
}

// The three forms of a text (texts.h).
enum class WavForm { Captured, Japanese, English };

std::string_view wavIn(WavForm form, std::string_view sjis, std::string_view utf8,
                       std::string_view english)
{
    return form == WavForm::Captured ? sjis : form == WavForm::Japanese ? utf8 : english;
}

// Why, in words of one form: the reason's own with what it inserts, after
// the words for a failed output where it is one.
std::string wavWhyWords(const WavWhy& why, WavForm form)
{
    auto in = [form](WavWords words) { return wavIn(form, words.sjis, words.utf8, words.english); };
    const std::string_view words = in(wavReasonWords(why.reason));
    std::string said;
    if (why.reason == WavReason::System) {
        said = wavFill(words, {wavSystemText(why.error, form == WavForm::Japanese)});
    } else if (why.reason == WavReason::DataPlaceholder) {
        char size[16];
        static_cast<void>(std::snprintf(size, sizeof size, "0x%08llX",
                                        static_cast<unsigned long long>(why.total)));
        said = wavFill(words, {size, std::to_string(why.done)});
    } else {
        said = wavFill(words, {std::to_string(why.total), std::to_string(why.done)});
    }
    return why.output ? wavFill(in(wavOutputFailedWords()), {said}) : said;
}

// A message's text for a person: in Japanese, the reason, where there is
// one, in parentheses before its closing full stop; in English, after a
// colon, as the system's own tools say it.
std::string wavForPerson(const WavText& text, const WavWhy& why, WavForm form)
{
    if (form == WavForm::English) {
        std::string out(text.english);
        if (why.reason != WavReason::None) {
            out += ": ";
            out += wavWhyWords(why, form);
        }
        return out + "\n";
    }
    std::string_view said = wavIn(form, text.sjis, text.utf8, text.english);
    if (why.reason == WavReason::None || !said.ends_with(".\n"))
        return std::string(said);
    std::string out(said.substr(0, said.size() - 2));
    out += " (";
    out += wavWhyWords(why, form);
    out += ").\n";
    return out;
}

// Shows a message on a terminal, in the person's language and the
// terminal's own form; where the terminal's set is not known, the English
// in ASCII, with the name's bytes past ASCII in octal.
void wavShowOnTerminal(WavStream stream, const WavText& text, std::string_view typed,
                       const WavWhy& why)
{
    const bool japanese = wavPersonReadsJapanese();
    const std::string said =
        wavForPerson(text, why, japanese ? WavForm::Japanese : WavForm::English);
    auto [before, after] = wavSplit(said);
    std::string form;
    if (!wavTerminalForm(wavLines(before), typed, wavLines(after), &form))
        form = wavTerminalAscii(wavLines(before) + wavShownAscii(typed) + wavLines(after));
    wavTerminalWrite(stream, form);
}

// Writes a message as files and pipes get it: Shift_JIS, with `captured`.
WavOutcome wavWriteCaptured(WavStream stream, const WavText& text, std::string_view captured)
{
    auto [before, after] = wavSplit(text.sjis);
    std::string out = wavLines(before);
    out += captured;
    out += wavLines(after);
    return wavWriteAll(wavStandardSink(stream), out.data(), out.size());
}

bool wavReaches(std::span<const WavFileId> inputs, WavStream stream)
{
    for (const WavFileId& input : inputs)
        if (wavStreamMayWriteInto(stream, input))
            return true;
    return false;
}

// A message of the dump on standard error too: for a person at its terminal
// while standard output goes elsewhere, or instead of an output that failed
// to take it (a file or a pipe there would otherwise hold no word of the
// failure).
void wavSayOnErrorToo(const WavText& text, std::span<const WavFileId> inputs,
                      std::string_view captured, std::string_view typed, const WavWhy& why,
                      bool outputFailed)
{
    if (wavReaches(inputs, WavStream::Err))
        return;
    if (!wavIsTerminal(WavStream::Err)) {
        if (outputFailed)
            static_cast<void>(wavWriteCaptured(WavStream::Err, text, captured));
    } else if (!wavSameTerminal() && wavTerminalTakesExtras()) {
        wavShowOnTerminal(WavStream::Err, text, typed, why);
    }
}

// `captured` goes where the bytes are kept, `typed` where a person reads them.
void wavSayWith(WavMessage message, std::span<const WavFileId> inputs, std::string_view captured,
                std::string_view typed, const WavWhy& why)
{
    WavText text = wavMessageText(message);
    // Not a byte goes into the input. A message that cannot be written has
    // nowhere else to go but the one below; the status says what matters.
    bool outputFailed = false;
    if (!wavReaches(inputs, text.stream)) {
        if (wavIsTerminal(text.stream))
            wavShowOnTerminal(text.stream, text, typed, why);
        else if (!text.personOnly)
            outputFailed = wavWriteCaptured(text.stream, text, captured) == WavOutcome::Failed;
    }
    if (text.stream == WavStream::Out)
        wavSayOnErrorToo(text, inputs, captured, typed, why, outputFailed);
}

}  // namespace

void wavSay(WavMessage message, std::span<const WavFileId> inputs)
{
    wavSayWith(message, inputs, {}, {}, {});
}

void wavSay(WavMessage message, std::span<const WavFileId> inputs, std::int64_t number,
            const WavWhy& why)
{
    std::string digits = std::to_string(number);
    wavSayWith(message, inputs, digits, digits, why);
}

void wavSay(WavMessage message, std::span<const WavFileId> inputs, const WavName& name,
            const WavWhy& why)
{
    wavSayWith(message, inputs, name.captured, name.typed, why);
}

void wavSay(WavMessage message, std::span<const WavFileId> inputs, const WavWhy& why)
{
    wavSayWith(message, inputs, {}, {}, why);
}

void wavSayInsteadOfOutput(WavMessage message, std::span<const WavFileId> inputs, const WavWhy& why)
{
    wavSayOnErrorToo(wavMessageText(message), inputs, {}, {}, why, true);
}
