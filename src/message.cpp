// SPDX-License-Identifier: MIT
// Messages: see message.h. Each text is here once, in its two forms side by
// side.
#include "message.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "shown_name.h"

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

struct ReasonEntry {
    WavReason reason;
    WavWords words;
};

// The reasons, said to a person only, after the message, in the same two
// forms.
// clang-format off
constexpr ReasonEntry kReasons[] = {
    {WavReason::None, {"", ""}},
    {WavReason::NoSuchFile, {
     "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9"
     "\x82\xf1",
     "ファイルが見つかりません"}},
    {WavReason::NotADirectory, {
     "\x83\x70\x83\x58\x82\xcc\x93\x72\x92\x86\x82\xaa\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67"
     "\x83\x8a\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     "パスの途中がディレクトリではありません"}},
    {WavReason::Permission, {
     "\x83\x41\x83\x4e\x83\x5a\x83\x58\x8c\xa0\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     "アクセス権がありません"}},
    {WavReason::Directory, {
     "\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a\x82\xc5\x82\xb7",
     "ディレクトリです"}},
    {WavReason::NotRegular, {
     "\x92\xca\x8f\xed\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc5\x82\xcd\x82\xa0\x82\xe8"
     "\x82\xdc\x82\xb9\x82\xf1",
     "通常のファイルではありません"}},
    {WavReason::NameTooLong, {
     "\x96\xbc\x91\x4f\x82\xaa\x92\xb7\x82\xb7\x82\xac\x82\xdc\x82\xb7",
     "名前が長すぎます"}},
    {WavReason::TooManyLinks, {
     "\x83\x56\x83\x93\x83\x7b\x83\x8a\x83\x62\x83\x4e\x83\x8a\x83\x93\x83\x4e\x82\xcc\x8a\x4b"
     "\x91\x77\x82\xaa\x90\x5b\x82\xb7\x82\xac\x82\xdc\x82\xb7",
     "シンボリックリンクの階層が深すぎます"}},
    {WavReason::InUse, {
     "\x82\xd9\x82\xa9\x82\xcc\x83\x76\x83\x8d\x83\x5a\x83\x58\x82\xaa\x8e\x67\x97\x70\x92\x86"
     "\x82\xc5\x82\xb7",
     "ほかのプロセスが使用中です"}},
    {WavReason::Replaced, {
     "\x83\x77\x83\x62\x83\x5f\x81\x5b\x82\xf0\x93\xc7\x82\xf1\x82\xbe\x8c\xe3\x82\xc9\x95\xca"
     "\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc9\x92\x75\x82\xab\x8a\xb7\x82\xa6\x82\xe7"
     "\x82\xea\x82\xdc\x82\xb5\x82\xbd",
     "ヘッダーを読んだ後に別のファイルに置き換えられました"}},
    {WavReason::Io, {
     "I/O " "\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd",
     "I/O エラーが発生しました"}},
    {WavReason::DiskFull, {
     "\x83\x66\x83\x42\x83\x58\x83\x4e\x82\xc9\x8b\xf3\x82\xab\x82\xaa\x82\xa0\x82\xe8\x82\xdc"
     "\x82\xb9\x82\xf1",
     "ディスクに空きがありません"}},
    {WavReason::FileTooLarge, {
     "\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x54\x83\x43\x83\x59\x82\xcc\x8f\xe3\x8c\xc0\x82\xf0"
     "\x92\xb4\x82\xa6\x82\xdc\x82\xb5\x82\xbd",
     "ファイルサイズの上限を超えました"}},
    {WavReason::Quota, {
     "\x83\x66\x83\x42\x83\x58\x83\x4e\x83\x4e\x83\x48\x81\x5b\x83\x5e\x82\xf0\x92\xb4\x82\xa6"
     "\x82\xdc\x82\xb5\x82\xbd",
     "ディスククォータを超えました"}},
    {WavReason::OutputClosed, {
     "\x8f\x6f\x97\xcd\x90\xe6\x82\xaa\x95\xc2\x82\xb6\x82\xe7\x82\xea\x82\xc4\x82\xa2\x82\xdc"
     "\x82\xb7",
     "出力先が閉じられています"}},
    {WavReason::NoMemory, {
     "\x83\x81\x83\x82\x83\x8a\x81\x5b\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     "メモリーが足りません"}},
    {WavReason::DataShort, {
     "\x83\x66\x81\x5b\x83\x5e\x82\xaa\x93\x72\x92\x86\x82\xc5\x8f\x49\x82\xed\x82\xc1\x82\xc4"
     "\x82\xa2\x82\xdc\x82\xb7" ": %s " "\x8d\x73\x82\xcc\x82\xa4\x82\xbf" " %s "
     "\x8d\x73\x82\xf0\x8f\x6f\x97\xcd\x82\xb5\x82\xdc\x82\xb5\x82\xbd",
     "データが途中で終わっています: %s 行のうち %s 行を出力しました"}},
    {WavReason::DataShortUnread, {
     "\x83\x66\x81\x5b\x83\x5e\x82\xaa\x93\x72\x92\x86\x82\xc5\x8f\x49\x82\xed\x82\xc1\x82\xc4"
     "\x82\xa2\x82\xdc\x82\xb7" ": %s " "\x8d\x73\x82\xcc\x82\xa4\x82\xbf" " %s "
     "\x8d\x73\x95\xaa\x82\xb5\x82\xa9\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1",
     "データが途中で終わっています: %s 行のうち %s 行分しかありません"}},
    {WavReason::System, {"%s", "%s"}},
    {WavReason::Output, {
     "\x8f\x6f\x97\xcd\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1" ": %s",
     "出力に書き込めません: %s"}},
};
// clang-format on

constexpr bool wavInOrder()
{
    for (std::size_t i = 0; i < std::size(kMessages); ++i)
        if (static_cast<std::size_t>(kMessages[i].message) != i)
            return false;
    for (std::size_t i = 0; i < std::size(kReasons); ++i)
        if (static_cast<std::size_t>(kReasons[i].reason) != i)
            return false;
    return std::size(kMessages) == static_cast<std::size_t>(WavMessage::DumpFailed) + 1 &&
           std::size(kReasons) == static_cast<std::size_t>(WavReason::Output) + 1;
}
static_assert(wavInOrder(), "one entry per message and per reason, in the enumerations' order");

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

// Why, in words of one form: the reason's own with what it inserts, after
// the words for a failed output where it is one.
std::string wavWhyWords(const WavWhy& why, bool utf8)
{
    auto form = [utf8](WavReason reason) {
        WavWords words = wavReasonWords(reason);
        return utf8 ? words.utf8 : words.sjis;
    };
    std::string words;
    if (why.reason == WavReason::System)
        words = wavFill(form(why.reason), {wavSystemText(why.error)});
    else
        words = wavFill(form(why.reason), {std::to_string(why.total), std::to_string(why.done)});
    return why.output ? wavFill(form(WavReason::Output), {words}) : words;
}

// A message's text for a person: the reason, where there is one, in
// parentheses before its closing full stop.
std::string wavForPerson(std::string_view text, const WavWhy& why, bool utf8)
{
    if (why.reason == WavReason::None || !text.ends_with(".\n"))
        return std::string(text);
    std::string out(text.substr(0, text.size() - 2));
    out += " (";
    out += wavWhyWords(why, utf8);
    out += ").\n";
    return out;
}

// Shows a message on a terminal: in the terminal's own encoding, or where
// that is not known, as the Shift_JIS bytes with the name in ASCII.
void wavShow(WavStream stream, const WavText& text, std::string_view typed, const WavWhy& why)
{
    const std::string utf8 = wavForPerson(text.utf8, why, true);
    auto [before, after] = wavSplit(utf8);
    if (wavShowText(stream, wavLines(before), typed, wavLines(after)))
        return;
    const std::string sjis = wavForPerson(text.sjis, why, false);
    auto [sjisBefore, sjisAfter] = wavSplit(sjis);
    std::string out = wavLines(sjisBefore);
    out += wavShownAscii(typed);
    out += wavLines(sjisAfter);
    static_cast<void>(wavWriteAll(wavStandardSink(stream), out.data(), out.size()));
}

// `captured` goes where the bytes are kept, `typed` where a person reads them.
void wavSayWith(WavMessage message, std::span<const WavFileId> inputs, std::string_view captured,
                std::string_view typed, const WavWhy& why)
{
    WavText text = wavMessageText(message);
    auto reaches = [inputs](WavStream stream) {
        for (const WavFileId& input : inputs)
            if (wavStreamMayWriteInto(stream, input))
                return true;
        return false;
    };
    // Not a byte goes into the input. A message that cannot be written has
    // nowhere else to go; the status says what matters.
    if (!reaches(text.stream) && wavIsTerminal(text.stream)) {
        wavShow(text.stream, text, typed, why);
    } else if (!reaches(text.stream)) {
        auto [before, after] = wavSplit(text.sjis);
        std::string out = wavLines(before);
        out += captured;
        out += wavLines(after);
        static_cast<void>(wavWriteAll(wavStandardSink(text.stream), out.data(), out.size()));
    }
    // The dump's messages go among the lines; a person whose terminal shows
    // standard error only would see nothing of a failed dump.
    if (text.stream == WavStream::Out && wavIsTerminal(WavStream::Err) && !wavSameTerminal() &&
        !reaches(WavStream::Err))
        wavShow(WavStream::Err, text, typed, why);
}

// The progress line, in ASCII, which every terminal's set reads and which
// takes a column a character: how much of the data, how much text, how
// fast. Decimal units, as dd has them.
std::string wavProgressLine(std::uint64_t done, std::uint64_t total, std::uint64_t bytes,
                            double seconds)
{
    char line[64];
    unsigned percent = total > 0 ? static_cast<unsigned>(done * 100 / total) : 100;
    double megabytes = static_cast<double>(bytes) / 1e6;
    double rate = seconds > 0 ? megabytes / seconds : 0;
    int size = megabytes < 1000 ? std::snprintf(line, sizeof line, "%3u%%  %.1f MB  %.0f MB/s",
                                                percent, megabytes, rate)
                                : std::snprintf(line, sizeof line, "%3u%%  %.2f GB  %.0f MB/s",
                                                percent, megabytes / 1000, rate);
    return size > 0 ? std::string(line, static_cast<std::size_t>(size)) : std::string();
}

// A line on the terminal, in place of the last: a carriage return, the
// text, and spaces over what is left of a longer one.
void wavProgressPut(WavProgress& progress, std::string_view line)
{
    std::string out = "\r";
    out += line;
    if (progress.width > line.size())
        out.append(progress.width - line.size(), ' ');
    if (line.empty())
        out += '\r';
    static_cast<void>(wavWriteAll(wavStandardSink(WavStream::Err), out.data(), out.size()));
    progress.width = line.size();
}

}  // namespace

WavText wavMessageText(WavMessage message)
{
    return kMessages[static_cast<std::size_t>(message)].text;
}

WavWords wavReasonWords(WavReason reason)
{
    return kReasons[static_cast<std::size_t>(reason)].words;
}

void wavSay(WavMessage message, std::span<const WavFileId> inputs)
{
    wavSayWith(message, inputs, {}, {}, {});
}

void wavSay(WavMessage message, std::span<const WavFileId> inputs, std::int64_t number)
{
    std::string digits = std::to_string(number);
    wavSayWith(message, inputs, digits, digits, {});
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

void wavTell(WavMessage message, const WavWhy& why)
{
    // A terminal is never the input.
    if (wavIsTerminal(WavStream::Err))
        wavShow(WavStream::Err, wavMessageText(message), {}, why);
}

// Only for a person: where standard output is a terminal, the lines show how
// far the dump has got.
WavProgress wavProgressStart()
{
    WavProgress progress;
    if (!wavIsTerminal(WavStream::Out))
        progress.columns = wavProgressColumns();
    progress.start = std::chrono::steady_clock::now();
    return progress;
}

// The clock is read once a block of text, which costs nothing beside the
// block. A line too wide for the terminal would wrap, and a carriage return
// would not bring it back: it is not shown.
void wavProgressShow(WavProgress& progress, std::uint64_t done, std::uint64_t total,
                     std::uint64_t bytes)
{
    using namespace std::chrono_literals;
    if (progress.columns == 0)
        return;
    auto now = std::chrono::steady_clock::now();
    if (now - progress.start < 1s || (progress.width > 0 && now - progress.shown < 250ms))
        return;
    std::chrono::duration<double> seconds = now - progress.start;
    std::string line = wavProgressLine(done, total, bytes, seconds.count());
    if (line.size() >= progress.columns)
        return;
    wavProgressPut(progress, line);
    progress.shown = now;
}

void wavProgressEnd(WavProgress& progress)
{
    if (progress.width > 0)
        wavProgressPut(progress, {});
}
