// SPDX-License-Identifier: MIT
// Header scan: checks the RIFF/WAVE marks and walks the chunks to the bits per
// sample and the format code of "fmt " and the position and size of "data".
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "message.h"
#include "pelkorn.h"
#include "platform/errors.h"
#include "platform/input.h"
#include "platform/streams.h"

static std::uint16_t le16(const unsigned char* b)
{
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

static std::uint32_t le32(const unsigned char* b)
{
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

static bool isId(const unsigned char* b, const char* id)
{
    return std::memcmp(b, id, 4) == 0;
}

// The 16-byte PCM format block, and the bytes of WAVE_FORMAT_EXTENSIBLE's
// longer one up to the end of its subformat's code (at 24).
constexpr std::size_t kFmtBlock = 16;
constexpr std::size_t kFmtSubformatEnd = 26;

// Reads the format block at the current position, and with it, where the
// chunk is long enough to hold them, the bytes up to the subformat's code:
// one read, which stdio's buffer almost always holds already. Returns the
// bytes read; fewer than 16, and the block is cut short.
static std::size_t wavFmtRead(std::FILE* file, std::uint32_t size,
                              unsigned char block[kFmtSubformatEnd])
{
    return std::fread(block, 1, size >= kFmtSubformatEnd ? kFmtSubformatEnd : kFmtBlock, file);
}

// The format's code: the tag, or for WAVE_FORMAT_EXTENSIBLE the code that
// starts its subformat's GUID, where the read reached it.
static std::uint16_t wavFormatCode(const unsigned char* block, std::size_t got)
{
    const std::uint16_t tag = le16(block);
    return tag == kWavFormatExtensible && got >= kFmtSubformatEnd ? le16(block + 24) : tag;
}

// Where the header after a body of `size` bytes at `body` starts. RIFF pads an
// odd-sized body with a zero byte; some writers leave the pad out, so the pad
// is skipped only when it is there. `at` follows the file's position.
static std::int64_t wavNextChunk(std::FILE* file, std::int64_t body, std::uint32_t size,
                                 std::int64_t* at)
{
    std::int64_t next = body + size;
    if (size % 2 != 0) {
        wavSeek(file, next);
        int pad = std::fgetc(file);
        *at = pad == EOF ? -1 : next + 1;
        if (pad == 0)
            ++next;
    }
    return next;
}

int wavHeaderRead(const WavName& fileName, std::uint16_t* bitsPerSample, std::uint16_t* format,
                  std::int64_t* dataOffset, std::uint32_t* dataSize, WavInput* input,
                  WavGuard* guard)
{
    // What the name leads to is known before it is opened, if it leads
    // anywhere: no message may go into it, even one that says it cannot be
    // opened.
    WavInput opened = wavOpen(fileName);
    if (opened.idKnown)
        wavGuardAdd(*guard, wavGroundOf(opened.id, opened.file.get()));
    if (!opened.file) {
        // A name that leads nowhere and starts with '-' was meant as an
        // option; the tool has none.
        WavWhy why = opened.why;
        if (why.reason == WavReason::NoSuchFile && fileName.typed.starts_with('-'))
            why.reason = WavReason::NoOptions;
        wavSay(WavMessage::CannotOpen, *guard, &fileName, why);
        return -1;
    }
    std::FILE* f = opened.file.get();
    // A dump into its own input reads back its own text as samples, or
    // overwrites the samples still to be read: refuse it, as cat does, before
    // a byte is written.
    if (wavGuardReaches(*guard, WavStream::Out)) {
        wavSay(WavMessage::OutputIsInput, *guard, &fileName);
        return -1;
    }

    unsigned char riff[12];
    if (std::fread(riff, 1, sizeof riff, f) != sizeof riff) {
        WavWhy why = std::ferror(f) != 0 ? wavWhyOf(errno) : WavWhy{WavReason::HeaderShort};
        wavSay(WavMessage::ReadFailed, *guard, &fileName, why, wavTell(f));
        return -1;
    }
    if (!isId(riff, "RIFF")) {
        wavSay(WavMessage::NotRiff, *guard, &fileName);
        return -1;
    }
    if (!isId(riff + 8, "WAVE")) {
        wavSay(WavMessage::NoWave, *guard, &fileName);
        return -1;
    }

    // Positions are 64-bit and every step moves forward by at least the
    // 8-byte header, so the walk ends on any file, however its sizes lie.
    // The walk seeks only where it must: after a chunk of size 0 it is
    // already at the next header, and a seek would throw away the buffer, so
    // that a run of millions of empty chunks would cost a read each.
    bool fmtSeen = false;
    std::int64_t header = sizeof riff;
    std::int64_t at = header;  // the file's position; -1 when unknown
    unsigned char chunk[8];
    for (;;) {
        if (at != header)
            wavSeek(f, header);
        if (std::fread(chunk, 1, sizeof chunk, f) != sizeof chunk)
            break;
        std::int64_t body = header + static_cast<std::int64_t>(sizeof chunk);
        at = body;
        std::uint32_t size = le32(chunk + 4);
        if (isId(chunk, "data")) {
            if (!fmtSeen) {
                wavSay(WavMessage::NoFmt, *guard, &fileName);
                return -1;
            }
            *dataOffset = body;
            *dataSize = size;
            *input = std::move(opened);
            return 0;
        }
        if (isId(chunk, "fmt ")) {
            // The block is 16 bytes whatever the chunk declares; what is
            // read past them tells only the format's code.
            unsigned char block[kFmtSubformatEnd];
            const std::size_t got = wavFmtRead(f, size, block);
            if (got < kFmtBlock) {
                wavSay(WavMessage::FmtShort, *guard, &fileName);  // for a person only
                return -1;
            }
            *bitsPerSample = le16(block + 14);
            *format = wavFormatCode(block, got);
            fmtSeen = true;
            at = body + static_cast<std::int64_t>(got);
        }
        header = wavNextChunk(f, body, size, &at);
    }
    wavSay(WavMessage::NoData, *guard, &fileName);
    return -1;
}
