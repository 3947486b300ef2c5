// SPDX-License-Identifier: MIT
// Sample dump: reads the data chunk a block of frames at a time and writes one
// "%8d%8d\n" line per frame of two samples, a block of lines per write.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "pelkorn.h"

namespace {

constexpr std::size_t kFieldWidth = 8;
// Lines end the platform's way: the blocks go out untranslated.
constexpr std::size_t kLineEndLength = sizeof kWavLineEnd - 1;
constexpr std::size_t kLineLength = 2 * kFieldWidth + kLineEndLength;

using Field = std::array<char, kFieldWidth>;

// "%8d" of v, without the terminator.
constexpr Field wavField(int v)
{
    Field field{};
    field.fill(' ');
    unsigned magnitude = static_cast<unsigned>(v < 0 ? -v : v);
    std::size_t i = kFieldWidth;
    do {
        field[--i] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (v < 0)
        field[--i] = '-';
    return field;
}

// Every field either path can print, built by the compiler: formatting a
// sample is one table load, and start-up formats nothing.
constexpr std::array<Field, 256> kFields8 = [] {
    std::array<Field, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[static_cast<std::size_t>(v)] = wavField(v);
    return table;
}();

// Indexed by the sample's 16 bits as stored, so negative values sit above 32767.
constexpr std::array<Field, 65536> kFields16 = [] {
    std::array<Field, 65536> table{};
    for (int bits = 0; bits < 65536; ++bits)
        table[static_cast<std::size_t>(bits)] = wavField(bits < 32768 ? bits : bits - 65536);
    return table;
}();

char* wavLine(char* out, const Field& first, const Field& second)
{
    std::memcpy(out, first.data(), kFieldWidth);
    std::memcpy(out + kFieldWidth, second.data(), kFieldWidth);
    std::memcpy(out + 2 * kFieldWidth, kWavLineEnd, kLineEndLength);
    return out + kLineLength;
}

// Frame of two unsigned bytes.
char* wavLines8(const unsigned char* in, std::size_t frames, char* out)
{
    for (std::size_t i = 0; i < frames; ++i, in += 2)
        out = wavLine(out, kFields8[in[0]], kFields8[in[1]]);
    return out;
}

// Frame of two little-endian 16-bit words.
char* wavLines16(const unsigned char* in, std::size_t frames, char* out)
{
    for (std::size_t i = 0; i < frames; ++i, in += 4)
        out = wavLine(out, kFields16[static_cast<std::size_t>(in[0] | in[1] << 8)],
                      kFields16[static_cast<std::size_t>(in[2] | in[3] << 8)]);
    return out;
}

using LinesFormat = char* (*)(const unsigned char* in, std::size_t frames, char* out);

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
    const std::size_t block =
        std::min<std::size_t>(frames, std::max<std::size_t>(wavOutputBlockSize() / kLineLength, 1));
    std::unique_ptr<unsigned char[]> in(new (std::nothrow) unsigned char[block * frameSize]);
    WavBlocks blocks{wavStandardSink(WavStream::Out), block * kLineLength};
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
        char* end = format(in.get(), whole, text);
        WavOutcome soFar = wavBlocksGive(blocks, static_cast<std::size_t>(end - text));
        if (whole < wanted) {
            result = -1;
            break;
        }
        frames -= static_cast<std::uint32_t>(whole);
        if (soFar != WavOutcome::Written)
            break;
    }
    WavOutcome outcome = wavBlocksEnd(blocks);
    // A dump that fails keeps its output open for the message that follows.
    if (result == 0)
        outcome = wavBlocksClose(blocks);
    switch (outcome) {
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
    return wavFramesWrite(file, dataSize >> 1, 2, wavLines8);
}

int wavDataWrite16(std::FILE* file, std::uint32_t dataSize)
{
    return wavFramesWrite(file, dataSize >> 2, 4, wavLines16);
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
            std::uint32_t dataSize)
{
    std::uint16_t bytesPerSample = static_cast<std::uint16_t>(bitsPerSample >> 3);
    WavFile file = wavOpen(fileName);
    if (!file) {
        wavSay(WavMessage::DumpCannotOpen, fileName);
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
