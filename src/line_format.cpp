// SPDX-License-Identifier: MIT
// The sample lines' text: see line_format.h.
//
// How it works. Every field that a sample can print is in a table built by
// the compiler, so that a sample costs one load and a line three stores; that
// runs at about 20 GB of text a second, which no arithmetic on the digits
// beats (eight samples at a time in SSE2 lanes measured 2.4 times slower).
// What costs more is where the text goes: a block of text that the writer's
// core has just read is still in that core's cache, and each store to it
// must first take its line from there. So for such a block the lines are
// written to a small buffer that stays in this core's first-level cache, a
// chunk at a time, and each chunk goes on to the block with non-temporal
// stores, which write whole lines to memory without reading them first. On a
// machine without them the lines go straight to the block.
#include "line_format.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t kLineEndLength = sizeof kWavLineEnd - 1;

using Field = std::array<char, kWavFieldWidth>;

// "%8d" of v, without the terminator.
constexpr Field wavField(int v)
{
    Field field{};
    field.fill(' ');
    unsigned magnitude = static_cast<unsigned>(v < 0 ? -v : v);
    std::size_t i = kWavFieldWidth;
    do {
        field[--i] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (v < 0)
        field[--i] = '-';
    return field;
}

// Every field either path can print, built by the compiler: start-up formats
// nothing.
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
    std::memcpy(out, first.data(), kWavFieldWidth);
    std::memcpy(out + kWavFieldWidth, second.data(), kWavFieldWidth);
    std::memcpy(out + 2 * kWavFieldWidth, kWavLineEnd, kLineEndLength);
    return out + kWavLineLength;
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

using Lines = char* (*)(const unsigned char* in, std::size_t frames, char* out);

#if defined(__SSE2__)

// 240 lines: about 4 KiB, well inside the first-level cache, and a whole
// number of 16-byte stores whether a line ends in LF or CR LF, so that a block
// that starts aligned stays so from chunk to chunk.
constexpr std::size_t kChunkFrames = 240;
static_assert(kChunkFrames * kWavLineLength % 16 == 0);

// The text onto `out` in aligned 16-byte non-temporal stores, and the few
// bytes before and after them as usual.
void wavStreamText(char* out, const char* text, std::size_t size)
{
    std::size_t head =
        std::min<std::size_t>((16 - reinterpret_cast<std::uintptr_t>(out) % 16) % 16, size);
    std::memcpy(out, text, head);
    std::size_t i = head;
    for (; i + 16 <= size; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
    std::memcpy(out + i, text + i, size - i);
}

char* wavLinesStreamed(const unsigned char* in, std::size_t frames, std::size_t frameSize,
                       char* out, Lines lines)
{
    alignas(16) char chunk[kChunkFrames * kWavLineLength];
    while (frames > 0) {
        std::size_t n = std::min(frames, kChunkFrames);
        std::size_t size = static_cast<std::size_t>(lines(in, n, chunk) - chunk);
        wavStreamText(out, chunk, size);
        out += size;
        in += n * frameSize;
        frames -= n;
    }
    // Non-temporal stores are ordered with nothing else: all of them land
    // before the block is handed over.
    _mm_sfence();
    return out;
}

char* wavLinesFormat(const unsigned char* in, std::size_t frames, std::size_t frameSize, char* out,
                     bool streamed, Lines lines)
{
    return streamed ? wavLinesStreamed(in, frames, frameSize, out, lines) : lines(in, frames, out);
}

#else

char* wavLinesFormat(const unsigned char* in, std::size_t frames, std::size_t /*frameSize*/,
                     char* out, bool /*streamed*/, Lines lines)
{
    return lines(in, frames, out);
}

#endif

}  // namespace

char* wavLinesFormat8(const unsigned char* in, std::size_t frames, char* out, bool streamed)
{
    return wavLinesFormat(in, frames, 2, out, streamed, wavLines8);
}

char* wavLinesFormat16(const unsigned char* in, std::size_t frames, char* out, bool streamed)
{
    return wavLinesFormat(in, frames, 4, out, streamed, wavLines16);
}
