// SPDX-License-Identifier: MIT
// Messages: see message.h. Each text is here once, in its two forms side by
// side.
#include "message.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace {

struct Entry {
    WavMessage message;
    WavText text;
};

// The Shift_JIS bytes are escapes, each run closed before a plain character;
// the UTF-8 text below them is what they say. (Kept as written: a formatter
// would put each literal on a line of its own.)
// clang-format off
constexpr Entry kMessages[] = {
    {WavMessage::Usage, {WavStream::Err,
     "wav \x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xc5"
     "\x83\x5f\x83\x93\x83\x76\x82\xb5\x82\xdc\x82\xb7" ".\n"
     "\x88\xf8\x90\x94\x82\xc9" " <" "\x93\xfc\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc" "> "
     "\x82\xf0\x8e\x77\x92\xe8\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2" ".\n"
     "\n"
     "\x97\xe1" " : pelkorn  in.wav\n",
     "wav ファイルをテキストでダンプします.\n"
     "引数に <入力ファイル名> を指定してください.\n"
     "\n"
     "例 : pelkorn  in.wav\n"}},
    {WavMessage::CannotOpen, {WavStream::Err,
     " %s" "\x82\xf0\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1" ".\n",
     " %sをオープンできません.\n"}},
    {WavMessage::ReadFailed, {WavStream::Err,
     " %s " "\x82\xc5\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x8e\xb8\x94\x73" ".\n",
     " %s で読み込み失敗.\n"}},
    {WavMessage::NotRiff, {WavStream::Err,
     "'RIFF' " "\x83\x74\x83\x48\x81\x5b\x83\x7d\x83\x62\x83\x67\x82\xc5\x82\xc8\x82\xa2" ".\n",
     "'RIFF' フォーマットでない.\n"}},
    {WavMessage::NoWave, {WavStream::Err,
     "'WAVE' " "\x82\xaa\x96\xb3\x82\xa2" ".\n",
     "'WAVE' が無い.\n"}},
    {WavMessage::NoFmt, {WavStream::Err,
     "'fmt ' " "\x83\x60\x83\x83\x83\x93\x83\x4e\x82\xaa\x96\xb3\x82\xa2" ".\n",
     "'fmt ' チャンクが無い.\n"}},
    {WavMessage::NoData, {WavStream::Err,
     "'data' " "\x83\x60\x83\x83\x83\x93\x83\x4e\x82\xaa\x96\xb3\x82\xa2" ".\n",
     "'data' チャンクが無い.\n"}},
    {WavMessage::OutputIsInput, {WavStream::Err,
     "\x93\xfc\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc6\x8f\x6f\x97\xcd\x83\x74\x83\x40"
     "\x83\x43\x83\x8b\x82\xaa\x93\xaf\x82\xb6\x82\xc5\x82\xb7" ".\n",
     "入力ファイルと出力ファイルが同じです.\n"}},
    {WavMessage::DumpCannotOpen, {WavStream::Out,
     "%s " "\x82\xf0\x83\x49\x81\x5b\x83\x76\x83\x93\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1" ".\n",
     "%s をオープンできません.\n"}},
    {WavMessage::DumpFailed, {WavStream::Out,
     "wavDataWrite" "\x82\xc5\x83\x47\x83\x89\x81\x5b\x94\xad\x90\xb6" ".\n",
     "wavDataWriteでエラー発生.\n"}},
};
// clang-format on

constexpr bool wavInOrder()
{
    for (std::size_t i = 0; i < std::size(kMessages); ++i)
        if (static_cast<std::size_t>(kMessages[i].message) != i)
            return false;
    return std::size(kMessages) == static_cast<std::size_t>(WavMessage::DumpFailed) + 1;
}
static_assert(wavInOrder(), "one entry per message, in the enumeration's order");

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

// `captured` goes where the bytes are kept, `typed` where a person reads them.
void wavSayWith(WavMessage message, std::span<const WavFileId> inputs, std::string_view captured,
                std::string_view typed)
{
    WavText text = wavMessageText(message);
    for (const WavFileId& input : inputs)
        if (wavStreamMayWriteInto(text.stream, input))
            return;
    // A message that cannot be written has nowhere else to go; the status
    // says what matters.
    auto [before, after] = wavSplit(text.utf8);
    if (wavShowText(text.stream, wavLines(before), typed, wavLines(after)))
        return;
    auto [sjisBefore, sjisAfter] = wavSplit(text.sjis);
    std::string out = wavLines(sjisBefore);
    out += captured;
    out += wavLines(sjisAfter);
    static_cast<void>(wavWriteAll(wavStandardSink(text.stream), out.data(), out.size()));
}

}  // namespace

WavText wavMessageText(WavMessage message)
{
    return kMessages[static_cast<std::size_t>(message)].text;
}

void wavSay(WavMessage message, std::span<const WavFileId> inputs)
{
    wavSayWith(message, inputs, {}, {});
}

void wavSay(WavMessage message, std::span<const WavFileId> inputs, const WavName& name)
{
    wavSayWith(message, inputs, name.captured, name.typed);
}

void wavSay(WavMessage message, std::span<const WavFileId> inputs, std::int64_t number)
{
    std::string digits = std::to_string(number);
    wavSayWith(message, inputs, digits, digits);
}
