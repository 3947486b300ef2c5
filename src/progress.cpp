// SPDX-License-Identifier: MIT
// How far a long dump has got: see progress.h.
#include "progress.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/language.h"
#include "platform/streams.h"
#include "platform/terminal.h"

namespace {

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
// text, and spaces over what is left of a longer one (no further than the
// terminal's width, so that nothing wraps); an empty line erases. Only where
// the terminal takes it now (wavTerminalShowNow). Part of a line taken is a
// line on the screen all the same, as wide as it might be.
void wavProgressPut(WavProgress& progress, std::string_view line, std::size_t columns)
{
    std::string out = "\r";
    out += line;
    if (progress.width > line.size())
        out.append(std::min(progress.width, columns - 1) - line.size(), ' ');
    if (line.empty())
        out += '\r';
    const std::string form = wavTerminalAscii(out);
    const std::size_t taken = wavTerminalShowNow(form);
    if (taken == form.size())
        progress.width = line.size();
    else if (taken > 0)
        progress.width = std::max(progress.width, line.size());
}

}  // namespace

WavProgress wavProgressStart(const WavOutput& output)
{
    WavProgress progress;
    progress.wanted = output.fileOrDevice && wavIsTerminal(WavStream::Err);
    progress.start = std::chrono::steady_clock::now();
    return progress;
}

// The clock is read once a block of text, which costs nothing beside the
// block; the terminal is asked about only when it is time to show. Its width
// is read each time, since it may change: a line too wide for the terminal
// would wrap, and a carriage return would not bring it back, so none is
// shown, and one already there is erased.
void wavProgressShow(WavProgress& progress, std::uint64_t done, std::uint64_t total,
                     std::uint64_t bytes)
{
    using namespace std::chrono_literals;
    if (!progress.wanted)
        return;
    auto now = std::chrono::steady_clock::now();
    if (now - progress.start < 1s || now - progress.shown < 250ms)
        return;
    progress.shown = now;
    std::size_t columns = wavTerminalColumns();
    if (columns == 0)
        return;
    std::chrono::duration<double> seconds = now - progress.start;
    std::string line = wavProgressLine(done, total, bytes, seconds.count());
    if (line.size() < columns)
        wavProgressPut(progress, line, columns);
    else if (progress.width > 0)
        wavProgressPut(progress, {}, columns);
}

// Left on the screen where the terminal does not take the erase at once
// (paused with Ctrl-S at the end).
void wavProgressEnd(WavProgress& progress)
{
    if (progress.width == 0)
        return;
    std::size_t columns = wavTerminalColumns();
    if (columns > 0)
        wavProgressPut(progress, {}, columns);
}
