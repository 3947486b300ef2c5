// SPDX-License-Identifier: MIT
// Where a message goes, and in what form: see message.h.
#include "message.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "platform/errors.h"
#include "platform/language.h"
#include "platform/line_end.h"
#include "platform/streams.h"
#include "platform/terminal.h"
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

// The text with its `mark` replaced by `value`.
void wavReplace(std::string& text, std::string_view mark, std::string_view value)
{
    if (std::size_t at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), value);
}

// The text with its "%d" replaced by the number.
std::string wavNumbered(std::string_view text, std::int64_t number)
{
    std::string out(text);
    wavReplace(out, "%d", std::to_string(number));
    return out;
}

// The text before and after its "%s" (all of it before, where it has none).
std::pair<std::string, std::string> wavSplit(std::string_view text)
{
    std::size_t at = text.find("%s");
    if (at == std::string_view::npos)
        return {std::string(text), {}};
    return {std::string(text.substr(0, at)), std::string(text.substr(at + 2))};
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
    std::string said(in(wavReasonWords(why.reason)));
    if (why.reason == WavReason::System) {
        said = wavFill(said, {wavSystemText(why.error, form == WavForm::Japanese)});
    } else {
        char size[16];
        static_cast<void>(std::snprintf(size, sizeof size, "0x%08llX",
                                        static_cast<unsigned long long>(why.total)));
        wavReplace(said, "%total",
                   why.reason == WavReason::DataPlaceholder ? size : std::to_string(why.total));
        wavReplace(said, "%done", std::to_string(why.done));
    }
    return why.output ? wavFill(in(wavOutputFailedWords()), {said}) : said;
}

// A message's text for a person, "%s" where the name goes, and its reason:
// in Japanese in parentheses, in English after a colon, as the system's own
// tools say it; a reason that stands alone, after the name and a colon.
std::string wavForPerson(const WavText& text, std::int64_t number, const WavWhy& why, bool japanese)
{
    std::string out = wavNumbered(japanese ? text.japanese : text.english, number);
    if (why.reason != WavReason::None) {
        const std::string words = wavWhyWords(why, japanese ? WavForm::Japanese : WavForm::English);
        const std::size_t name = out.find("%s");
        if (japanese && wavReasonWords(why.reason).alone && !why.output &&
            name != std::string::npos)
            out = out.substr(0, name + 2) + ": " + words;
        else
            out += japanese ? " (" + words + ")" : ": " + words;
    }
    return out + "\n";
}

// A message as a person at a terminal reads it, in the voice chosen now: in
// English where the terminal's set cannot show the Japanese text whole.
std::string wavTerminalForm(const WavText& text, const WavName* name, std::int64_t number,
                            const WavWhy& why)
{
    WavVoice voice = wavVoice();
    std::string said = wavForPerson(text, number, why, voice.japanese);
    if (voice.japanese && !voice.set.shows(said)) {
        voice.japanese = false;
        said = wavForPerson(text, number, why, false);
    }
    auto [before, after] = wavSplit(said);
    return wavVoiceForm(voice, wavLines(before), name != nullptr ? name->typed : "",
                        wavLines(after));
}

// Writes a message as files and pipes get it: Shift_JIS, with the name's
// captured bytes and the number.
WavOutcome wavWriteCaptured(WavStream stream, const WavText& text, const WavName* name,
                            std::int64_t number)
{
    auto [before, after] = wavSplit(wavNumbered(text.sjis, number));
    std::string out = wavLines(before);
    if (name != nullptr && text.sjis.find("%s") != std::string_view::npos)
        out += name->captured;
    out += wavLines(after);
    return wavWriteAll(wavStandardSink(stream), out.data(), out.size());
}

// The stream a text of that kind belongs on.
WavStream wavStreamOf(WavKind kind)
{
    return kind == WavKind::Dump ? WavStream::Out : WavStream::Err;
}

// A message of the dump on standard error too: echoed for a person at its
// terminal while standard output goes elsewhere, or said instead of an
// output that failed to take it (a file, pipe or terminal there would
// otherwise hold no word of the failure).
// A progress line left on the terminal (`lineLeft`) is ended first, in the
// same write.
void wavSayOnErrorToo(const WavText& text, WavGuard& guard, const WavName* name,
                      std::int64_t number, const WavWhy& why, bool outputFailed, bool lineLeft)
{
    if (wavGuardReaches(guard, WavStream::Err))
        return;
    if (!wavIsTerminal(WavStream::Err)) {
        if (outputFailed)
            static_cast<void>(wavWriteCaptured(WavStream::Err, text, name, number));
    } else if (outputFailed || !wavSameTerminal()) {
        const std::string end = lineLeft ? wavTerminalAscii(kWavLineEnd) : std::string();
        wavTerminalWrite(WavStream::Err, end + wavTerminalForm(text, name, number, why));
    }
}

}  // namespace

void wavGuardAdd(WavGuard& guard, WavGround file)
{
    for (const WavGround& known : guard.files)
        if (wavSameFile(known.id, file.id))
            return;
    guard.files.push_back(std::move(file));
    guard.reaches[0] = guard.reaches[1] = -1;  // to be asked again, with this one
}

bool wavGuardReaches(WavGuard& guard, WavStream stream)
{
    int& known = guard.reaches[stream == WavStream::Out ? 0 : 1];
    if (known < 0)
        known = wavStreamMayWriteInto(stream, guard.files) ? 1 : 0;
    return known == 1;
}

void wavSay(WavMessage message, WavGuard& guard, const WavName* name, const WavWhy& why,
            std::int64_t number, bool lineLeft)
{
    const WavText text = wavMessageText(message);
    // Not a byte goes into the input. A message that cannot be written has
    // nowhere else to go but the one below; the status says what matters.
    bool outputFailed = false;
    const WavStream stream = wavStreamOf(text.kind);
    if (!wavGuardReaches(guard, stream)) {
        if (wavIsTerminal(stream))
            wavTerminalWrite(stream, wavTerminalForm(text, name, number, why));
        else if (text.kind != WavKind::Terminal)
            outputFailed = wavWriteCaptured(stream, text, name, number) == WavOutcome::Failed;
    }
    if (stream == WavStream::Out)
        wavSayOnErrorToo(text, guard, name, number, why, outputFailed, lineLeft);
}

void wavSayInsteadOfOutput(WavMessage message, WavGuard& guard, const WavName& name,
                           const WavWhy& why)
{
    wavSayOnErrorToo(wavMessageText(message), guard, &name, 0, why, true, false);
}
