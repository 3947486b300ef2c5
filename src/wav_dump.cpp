// SPDX-License-Identifier: MIT
// Sample dump: reads the data chunk a block of frames at a time and writes one
// "%8d%8d\n" line per frame of two samples (line_format.h), a block of lines
// per write.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "line_format.h"
#include "message.h"
#include "pelkorn.h"
#include "platform/errors.h"
#include "platform/input.h"
#include "platform/streams.h"
#include "progress.h"

namespace {

using LinesFormat = char* (*)(const unsigned char* in, std::size_t frames, char* out,
                              bool streamed);

// How many whole frames the file holds from `position` on.
std::uint64_t wavFramesLeft(std::FILE* file, std::int64_t position, std::size_t frameSize)
{
    std::int64_t left = wavLength(file) - position;
    return left > 0 ? static_cast<std::uint64_t>(left) / frameSize : 0;
}

// Reads `frames` frames of `frameSize` bytes from `position` on and writes
// their lines, a block at a time: one read and one write per block. The
// file is read straight from the system, into the dump's own buffer: the
// stream's buffer would only split each read in two. Returns -1 at the first
// frame that does not arrive whole, after the lines of all the frames before
// it, and when the lines cannot all be written; `why` says which. The
// progress line it draws is left in `progress`, to say whether the
// terminal still shows it.
int wavFramesWrite(std::FILE* file, std::int64_t position, std::uint32_t frames,
                   std::size_t frameSize, LinesFormat format, WavProgress& progress, WavWhy* why)
{
    // The block suits what standard output is; a small dump needs no more
    // than its own lines.
    const WavOutput output = wavStandardOutput();
    const std::size_t block =
        std::min<std::size_t>(frames, std::max<std::size_t>(output.blockSize / kWavLineLength, 1));
    std::unique_ptr<unsigned char[]> in(new (std::nothrow) unsigned char[block * frameSize]);
    WavBlocks blocks{wavStandardSink(WavStream::Out), block * kWavLineLength};
    // With a second core, the next block is read and formatted while the last
    // one is written; a dump of one block has nothing to overlap. Other splits
    // measured slower: two threads that each format and write their own
    // blocks (the file's writes then move between cores), and a thread that
    // only reads the input (formatting stays in series with the writes).
    // Without memory for its buffers the dump fails before its first line.
    if (!in || wavBlocksStart(blocks, frames > block) != 0) {
        why->reason = WavReason::NoMemory;
        return -1;
    }
    // Text stored past this core's caches pays only where another core
    // copies it out: with no writer thread, this core writes it itself.
    const bool streamed = output.streamed && wavBlocksThreaded(blocks);

    const std::uint32_t total = frames;
    std::uint64_t bytes = 0;
    progress = wavProgressStart(output);
    bool cut = false;  // the data ended early
    int readError = 0;
    while (frames > 0) {
        std::size_t wanted = std::min<std::size_t>(frames, block);
        std::size_t got = wavReadAt(file, position, in.get(), wanted * frameSize, &readError);
        std::size_t whole = got / frameSize;
        position += static_cast<std::int64_t>(got);
        char* text = wavBlocksTake(blocks);
        char* end = format(in.get(), whole, text, streamed);
        WavOutcome soFar = wavBlocksGive(blocks, static_cast<std::size_t>(end - text));
        frames -= static_cast<std::uint32_t>(whole);
        bytes += static_cast<std::uint64_t>(end - text);
        if (whole < wanted) {
            cut = true;
            break;
        }
        if (soFar != WavOutcome::Written)
            break;
        wavProgressShow(progress, total - frames, total, bytes);
    }
    WavOutcome outcome = wavBlocksEnd(blocks);
    // A reader gone takes no more lines, but the status stays what the whole
    // dump would have given: success only if the frames still to come are all
    // in the file.
    std::uint64_t present = total - frames;
    if (outcome == WavOutcome::ReaderGone && !cut) {
        std::uint64_t left = wavFramesLeft(file, position, frameSize);
        present += std::min<std::uint64_t>(left, frames);
        cut = left < frames;
    }
    const bool failed = outcome == WavOutcome::Failed || cut || readError != 0;
    wavProgressEnd(progress);
    if (!failed)
        return 0;
    if (outcome == WavOutcome::Failed)  // lines that should have been written are lost
        *why = wavWhyOf(blocks.error);
    else if (readError != 0)
        *why = wavWhyOf(readError);
    else if (cut)
        *why = {outcome == WavOutcome::ReaderGone ? WavReason::DataShortUnread
                                                  : WavReason::DataShort,
                0, present, total};
    why->output = outcome == WavOutcome::Failed;
    return -1;
}

int wavDataWrite8(std::FILE* file, std::int64_t dataOffset, std::uint32_t dataSize,
                  WavProgress& progress, WavWhy* why)
{
    return wavFramesWrite(file, dataOffset, dataSize >> 1, 2, wavLinesFormat8, progress, why);
}

int wavDataWrite16(std::FILE* file, std::int64_t dataOffset, std::uint32_t dataSize,
                   WavProgress& progress, WavWhy* why)
{
    return wavFramesWrite(file, dataOffset, dataSize >> 2, 4, wavLinesFormat16, progress, why);
}

// One-byte samples print unsigned; every other width is read as 16-bit.
int wavDataWrite(std::FILE* file, std::int64_t dataOffset, std::uint32_t dataSize,
                 std::uint16_t bytesPerSample, WavProgress& progress, WavWhy* why)
{
    if (bytesPerSample == 1)
        return wavDataWrite8(file, dataOffset, dataSize, progress, why);
    return wavDataWrite16(file, dataOffset, dataSize, progress, why);
}

// What a person is told of a width or a code whose values are not samples
// (only 8-bit PCM and 16 bits print samples), or nothing. 16 bits are taken
// as PCM, as the dump has always read them. WAVE_FORMAT_EXTENSIBLE whose
// chunk is too short for its subformat says nothing against PCM.
std::optional<WavMessage> wavNotSamples(std::uint16_t bitsPerSample, std::uint16_t format)
{
    if (bitsPerSample == 16)
        return std::nullopt;
    if (bitsPerSample != 8)
        return bitsPerSample >> 3 == 1 ? WavMessage::WidthBytes : WavMessage::WidthWords;
    if (format == kWavFormatPcm || format == kWavFormatExtensible)
        return std::nullopt;
    return format == kWavFormatMuLaw  ? WavMessage::MuLawBytes
           : format == kWavFormatALaw ? WavMessage::ALawBytes
                                      : WavMessage::CodedBytes;
}

}  // namespace

int wavDump(const WavName& fileName, std::uint16_t bitsPerSample, std::uint16_t format,
            std::int64_t dataOffset, std::uint32_t dataSize, WavInput& input, WavGuard& guard)
{
    std::uint16_t bytesPerSample = static_cast<std::uint16_t>(bitsPerSample >> 3);
    // Standard output is known not to reach the input (the scan refused
    // that); where the name leads to another file now, it must not reach that
    // one either. The offsets are the scanned file's: a file put under its
    // name since is not read, and said as one that cannot be opened.
    WavFileId named = input.id;
    WavWhy why;
    if (wavNameLeadsTo(fileName, input, &named, &why) != 0) {
        wavGuardAdd(guard, wavGroundOf(named, nullptr));
        wavSay(WavMessage::DumpCannotOpen, guard, &fileName, why);
        return -1;
    }
    // Where the values are not samples, a person is told so first.
    if (std::optional<WavMessage> warning = wavNotSamples(bitsPerSample, format))
        wavSay(*warning, guard, &fileName, {}, bitsPerSample);
    WavProgress progress;
    if (wavDataWrite(input.file.get(), dataOffset, dataSize, bytesPerSample, progress, &why) != 0) {
        // Writers that cannot seek back (through a pipe) leave a size they
        // could not know: 0xFFFFFFFF (ffmpeg), 0x7FFFF000 (SoX).
        if (why.reason == WavReason::DataShort && !why.output &&
            (dataSize == 0xFFFFFFFFu || dataSize == 0x7FFFF000u))
            why = {WavReason::DataPlaceholder, 0, why.done, dataSize};
        // Standard output gets the message first: a terminal paused with
        // Ctrl-S may hold its echo, never the output's last line.
        const bool lineLeft = progress.width > 0;
        wavSay(WavMessage::DumpFailed, guard, &fileName, why, 0, lineLeft);
        return -1;
    }
    return 0;
}
