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

#include "line_format.h"
#include "message.h"
#include "pelkorn.h"

namespace {

using LinesFormat = char* (*)(const unsigned char* in, std::size_t frames, char* out,
                              bool streamed);

// The reader has gone, so no more lines can be shown, but the exit status
// must stay what the whole dump would have given: success only if the frames
// still to come are all in the file.
int wavFramesPresent(std::FILE* file, std::uint64_t frames, std::size_t frameSize)
{
    std::int64_t left = wavLength(file) - wavTell(file);
    return left >= 0 && static_cast<std::uint64_t>(left) >= frames * frameSize ? 0 : -1;
}

// Reads `frames` frames of `frameSize` bytes from the current position and
// writes their lines, a block at a time: one read and one write a block.
// Returns -1 at the first frame that does not arrive whole, after the lines
// of all the frames before it.
int wavFramesWrite(std::FILE* file, std::uint32_t frames, std::size_t frameSize, LinesFormat format)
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
    if (!in || wavBlocksStart(blocks, frames > block) != 0)
        return -1;

    int result = 0;
    while (frames > 0) {
        std::size_t wanted = std::min<std::size_t>(frames, block);
        std::size_t whole = std::fread(in.get(), frameSize, wanted, file);
        char* text = wavBlocksTake(blocks);
        char* end = format(in.get(), whole, text, output.streamed);
        WavOutcome soFar = wavBlocksGive(blocks, static_cast<std::size_t>(end - text));
        if (whole < wanted) {
            result = -1;
            break;
        }
        frames -= static_cast<std::uint32_t>(whole);
        if (soFar != WavOutcome::Written)
            break;
    }
    switch (wavBlocksEnd(blocks)) {
    case WavOutcome::Written:
        return result;
    case WavOutcome::ReaderGone:
        return result != 0 ? result : wavFramesPresent(file, frames, frameSize);
    case WavOutcome::Failed:
        break;
    }
    return -1;  // lines that should have been written are lost
}

int wavDataWrite8(std::FILE* file, std::uint32_t dataSize)
{
    return wavFramesWrite(file, dataSize >> 1, 2, wavLinesFormat8);
}

int wavDataWrite16(std::FILE* file, std::uint32_t dataSize)
{
    return wavFramesWrite(file, dataSize >> 2, 4, wavLinesFormat16);
}

// One-byte samples print unsigned; every other width is read as 16-bit.
int wavDataWrite(std::FILE* file, std::int64_t dataOffset, std::uint32_t dataSize,
                 std::uint16_t bytesPerSample)
{
    wavSeek(file, dataOffset);
    if (bytesPerSample == 1)
        return wavDataWrite8(file, dataSize);
    return wavDataWrite16(file, dataSize);
}

}  // namespace

int wavDump(const WavName& fileName, std::uint16_t bitsPerSample, std::int64_t dataOffset,
            std::uint32_t dataSize, const WavFileId& fileId)
{
    std::uint16_t bytesPerSample = static_cast<std::uint16_t>(bitsPerSample >> 3);
    WavFile file = wavOpen(fileName);
    WavFileId opened{};
    if (!file || wavFileIdOf(file.get(), &opened) != 0) {
        wavSay(WavMessage::DumpCannotOpen, fileName);
        return -1;
    }
    // The name may lead to another file since the scan: the scan's offsets
    // mean nothing there, and it may be standard output itself, which must
    // not get the message either.
    if (!wavSameFile(opened, fileId)) {
        wavSay(WavMessage::DumpCannotOpen, fileName, &opened);
        return -1;
    }
    // The data is read a block at a time straight into the dump's own
    // buffer; stdio's buffer would only split each read in two. (A stream
    // that keeps its buffer reads the same bytes, only slower.)
    static_cast<void>(std::setvbuf(file.get(), nullptr, _IONBF, 0));
    if (wavDataWrite(file.get(), dataOffset, dataSize, bytesPerSample) != 0) {
        wavSay(WavMessage::DumpFailed);
        return -1;
    }
    return 0;
}
