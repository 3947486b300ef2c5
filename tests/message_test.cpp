// SPDX-License-Identifier: MIT
// Each message's two forms say the same thing: its Shift_JIS bytes, decoded
// as code page 932 by the platform, are its UTF-8 text byte for byte, and so
// are each reason's. Each terminal form shows where it is meant, a message
// to a terminal leaves the process's locale as it was, and a progress line is
// shown only where it belongs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <cstdlib>

#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "message.h"
#include "platform/streams.h"
#include "platform/terminal.h"
#include "progress.h"
#include "terminal_text.h"

namespace {

// The bytes as code page 932, in UTF-8; "(undecodable)" if they are not.
std::string fromCp932(std::string_view sjis)
{
#ifdef _WIN32
    int n = static_cast<int>(sjis.size());
    int wide = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, sjis.data(), n, nullptr, 0);
    if (wide == 0)
        return "(undecodable)";
    std::wstring w(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, sjis.data(), n, w.data(), wide);
    int narrow = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), narrow, nullptr, nullptr);
    return out;
#else
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (reinterpret_cast<std::intptr_t>(cd) == -1)
        return "(no CP932 converter)";
    std::string in(sjis), out(in.size() * 3, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size(), dstLeft = out.size();
    std::size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1))
        return "(undecodable)";
    out.resize(out.size() - dstLeft);
    return out;
#endif
}

// The language as a gettext program whose texts are English, with a
// Japanese catalog only, chooses it: LANGUAGE's entries in turn unless the
// locale for messages is C or POSIX (C.UTF-8 is neither), C or POSIX as an
// entry English, any language without a catalog (English among them) passed
// over, and English where no entry decides, never the locale's language.
TEST(Messages, LanguageAsGettextChoosesIt)
{
    const struct {
        const char* messages;
        const char* list;
        bool japanese;
    } rows[] = {
        {"ja_JP.UTF-8", "", true},
        {"ja", "", true},
        {"en_US.UTF-8", "", false},
        {"C", "", false},
        {"C", "ja", false},
        {"POSIX", "ja", false},
        {"C.UTF-8", "ja", true},
        {"ja_JP.UTF-8", ":", false},
        {"ja_JP.UTF-8", "xx:yy", false},
        {"ja_JP.UTF-8", "POSIX", false},
        {"ja_JP.UTF-8", "fr", false},
        {"ja_JP.UTF-8", "en:ja", true},
        {"ja_JP.UTF-8", "xx:ja", true},
        {"ja_JP.UTF-8", "C:ja", false},
        {"ja_JP.UTF-8", "C.UTF-8:ja", true},
        {"en_US.UTF-8", "fr:ja_JP", true},
        {"en_US.UTF-8", "::ja_JP.eucJP", true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(wavChoosesJapanese({r.messages, r.list}), r.japanese)
            << r.messages << ", LANGUAGE=" << r.list;
}

TEST(Messages, EachShiftJisFormSaysItsUtf8Text)
{
    for (int i = 0; i <= static_cast<int>(WavMessage::DumpFailed); ++i) {
        WavText text = wavMessageText(static_cast<WavMessage>(i));
        SCOPED_TRACE(std::string(text.utf8));
        EXPECT_EQ(fromCp932(text.sjis), text.utf8);
        // A message with nothing Japanese in it would show the same on any
        // terminal: each form must be the tool's own Japanese.
        EXPECT_NE(text.sjis, text.utf8);
    }
}

// The same for the reasons that a person is told: both forms say the same,
// and each but the system's own words is the tool's own Japanese.
TEST(Messages, EachReasonsShiftJisFormSaysItsUtf8Text)
{
    for (int i = static_cast<int>(WavReason::None) + 1; i <= static_cast<int>(WavReason::System);
         ++i) {
        WavWords words = wavReasonWords(static_cast<WavReason>(i));
        SCOPED_TRACE(std::string(words.utf8));
        EXPECT_EQ(fromCp932(words.sjis), words.utf8);
        if (static_cast<WavReason>(i) != WavReason::System)
            EXPECT_NE(words.sjis, words.utf8);
    }
    WavWords outputFailed = wavOutputFailedWords();
    EXPECT_EQ(fromCp932(outputFailed.sjis), outputFailed.utf8);
    EXPECT_NE(outputFailed.sjis, outputFailed.utf8);
}

#ifndef _WIN32
// Whether iconv writes the whole UTF-8 text in the character set.
bool writable(std::string_view utf8, const char* charset)
{
    iconv_t cd = iconv_open(charset, "UTF-8");
    if (reinterpret_cast<std::intptr_t>(cd) == -1)
        return false;
    std::string in(utf8), out(in.size() * 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size(), dstLeft = out.size();
    std::size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    return done != static_cast<std::size_t>(-1);
}
#endif

// What a terminal shows is meant for it: the English is ASCII, which any
// terminal shows (mu-law, not the Greek letter); the Japanese shows whole in
// each Japanese set a terminal may have, where the tool would otherwise fall
// back to the English; and a text of the terminal's kind has no captured form.
TEST(Messages, EachTerminalFormShowsWhereItIsMeant)
{
    auto ascii = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    auto check = [&ascii](std::string_view japanese, std::string_view english) {
        EXPECT_TRUE(ascii(english)) << english;
#ifndef _WIN32
        for (const char* charset : {"EUC-JP", "SHIFT_JIS"})
            EXPECT_TRUE(writable(japanese, charset)) << japanese << " in " << charset;
#else
        static_cast<void>(japanese);
#endif
    };
    for (int i = 0; i <= static_cast<int>(WavMessage::CodedBytes); ++i) {
        WavText text = wavMessageText(static_cast<WavMessage>(i));
        check(text.japanese, text.english);
        EXPECT_EQ(text.kind == WavKind::Terminal, text.sjis.empty()) << text.english;
        EXPECT_EQ(text.kind == WavKind::Terminal, text.utf8.empty()) << text.english;
    }
    for (int i = 0; i <= static_cast<int>(WavReason::System); ++i) {
        WavWords words = wavReasonWords(static_cast<WavReason>(i));
        check(words.utf8, words.english);
    }
}

#ifndef _WIN32
// A pseudo-terminal: `terminal` is what the tool writes to, `master` what a
// person would read; `terminal` is -1 where none could be made.
struct Pty {
    int master = -1;
    int terminal = -1;
};

Pty openPty()
{
    Pty pty;
    pty.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.master >= 0 && ::grantpt(pty.master) == 0 && ::unlockpt(pty.master) == 0)
        pty.terminal =
            ::open(::ptsname(pty.master), O_RDWR | O_NOCTTY);  // NOLINT(concurrency-mt-unsafe)
    return pty;
}

// A message to a terminal finds the terminal's character set from the
// locale's variables without touching the process's own locale, which other
// threads may read meanwhile.
TEST(Messages, AMessageLeavesTheProcessLocaleAsItWas)
{
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);       // NOLINT(concurrency-mt-unsafe)
    const std::string before = std::setlocale(LC_ALL, nullptr);  // NOLINT(concurrency-mt-unsafe)
    locale_t eucJp = ::newlocale(LC_CTYPE_MASK, "ja_JP.eucJP", locale_t{});
    if (eucJp != locale_t{})
        ::freelocale(eucJp);
    const char* charset = eucJp != locale_t{} ? "EUC-JP" : "UTF-8";
    const auto [master, terminal] = openPty();
    ASSERT_GE(terminal, 0);
    termios mode{};
    ::tcgetattr(terminal, &mode);
    mode.c_oflag &= ~tcflag_t(OPOST);
    ::tcsetattr(terminal, TCSANOW, &mode);
    int saved = ::dup(2);
    ::dup2(terminal, 2);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): no other thread runs
    ::setenv("LC_ALL", eucJp != locale_t{} ? "ja_JP.eucJP" : "ja_JP.UTF-8", 1);
    WavGuard nothing;
    wavSay(WavMessage::NotRiff, nothing, nullptr);
    ::unsetenv("LC_ALL");  // NOLINT(concurrency-mt-unsafe)
    ::dup2(saved, 2);
    ::close(saved);
    ::close(terminal);
    std::string shown;
    char buffer[256];
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, 100) > 0) {
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(master);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);  // NOLINT(concurrency-mt-unsafe)
    iconv_t cd = iconv_open(charset, "UTF-8");
    // No name: where the name goes, nothing.
    std::string in(wavMessageText(WavMessage::NotRiff).japanese);
    in.replace(in.find("%s"), 2, "");
    in += "\n";
    std::string out(in.size() * 2, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size(), dstLeft = out.size();
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    EXPECT_EQ(shown, out) << "in " << charset;
    static_cast<void>(std::setlocale(LC_ALL, "C"));  // NOLINT(concurrency-mt-unsafe)
}

// A progress line is for a person at the terminal on standard error while
// standard output goes into a file or a device: never where standard output
// is that terminal (the lines themselves show the progress) or a pipe (whose
// reader may print to the same terminal), never where standard error is no
// terminal, and never on a terminal that cannot go back to the start of a
// line.
TEST(Messages, AProgressLineIsShownOnlyWhereStandardOutputGoesElsewhere)
{
    const auto [master, terminal] = openPty();
    ASSERT_GE(terminal, 0);
    int null = ::open("/dev/null", O_WRONLY);
    int file = ::open("progress.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const char* term = std::getenv("TERM");  // NOLINT(concurrency-mt-unsafe): one thread
    const std::string savedTerm = term != nullptr ? term : "";
    const struct {
        const char* name;
        int out;
        int err;
        const char* term;
        bool shown;
    } runs[] = {
        {"output on the null device, errors on the terminal", null, terminal, "xterm", true},
        {"output into a file, errors on the terminal", file, terminal, "xterm", true},
        {"output into a pipe, errors on the terminal", pipe[1], terminal, "xterm", false},
        {"both on the terminal", terminal, terminal, "xterm", false},
        {"errors elsewhere", terminal, null, "xterm", false},
        {"a terminal that cannot go back", null, terminal, "dumb", false},
    };
    int savedOut = ::dup(1);
    int savedErr = ::dup(2);
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        ::setenv("TERM", r.term, 1);  // NOLINT(concurrency-mt-unsafe): one thread
        ::dup2(r.out, 1);
        ::dup2(r.err, 2);
        WavProgress progress = wavProgressStart(wavStandardOutput());
        bool shown = progress.wanted && wavTerminalColumns() > 0;
        ::dup2(savedOut, 1);
        ::dup2(savedErr, 2);
        EXPECT_EQ(shown, r.shown);
    }
    if (term != nullptr)
        ::setenv("TERM", savedTerm.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): one thread
    else
        ::unsetenv("TERM");  // NOLINT(concurrency-mt-unsafe): one thread
    ::close(savedOut);
    ::close(savedErr);
    ::close(null);
    ::close(file);
    ::unlink("progress.txt");
    ::close(pipe[0]);
    ::close(pipe[1]);
    ::close(terminal);
    ::close(master);
}
#endif

}  // namespace
