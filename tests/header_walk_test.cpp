// SPDX-License-Identifier: MIT
// The header walk against a reference walk written here from the RIFF rules,
// in process: every sequence of up to two chunk variants and of three of the
// variants that take the walk's branches, placed across the read buffer's
// boundary, whole and cut short at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "pelkorn.h"
#include "wav_writer.h"

using namespace wavw;

namespace {

enum class End { Found, NoFmt, NoData, ShortFmt };

struct Walk {
    End end;
    std::uint16_t bits = 0;
    std::uint16_t format = 0;
    std::int64_t offset = 0;
    std::uint32_t size = 0;
};

// Chunks one after another from byte 12; after an odd-sized body a zero pad
// byte is skipped when it is there; "fmt " is read as a 16-byte block
// whatever it declares, the last one before "data" counting, its format the
// tag or, for WAVE_FORMAT_EXTENSIBLE, the code at 24 where both the chunk
// and the file hold it; the first "data" ends the walk.
Walk referenceWalk(const std::string& f)
{
    auto le = [&f](std::uint64_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(f[at + std::uint64_t(i)]);
        return v;
    };
    bool fmtSeen = false;
    std::uint16_t bits = 0, format = 0;
    for (std::uint64_t at = 12; at + 8 <= f.size();) {
        std::string id = f.substr(at, 4);
        std::uint32_t size = le(at + 4, 4);
        std::uint64_t body = at + 8;
        if (id == "data")
            return fmtSeen ? Walk{End::Found, bits, format, std::int64_t(body), size}
                           : Walk{End::NoFmt};
        if (id == "fmt ") {
            if (body + 16 > f.size())
                return {End::ShortFmt};
            bits = std::uint16_t(le(body + 14, 2));
            format = std::uint16_t(le(body, 2));
            if (format == 0xFFFE && size >= 26 && body + 26 <= f.size())
                format = std::uint16_t(le(body + 24, 2));
            fmtSeen = true;
        }
        at = body + size;
        if (size % 2 == 1 && at < f.size() && f[at] == '\0')
            ++at;
    }
    return {End::NoData};
}

struct Variant {
    std::string name;
    std::string bytes;
    bool branch = true;  // one of those that take each of the walk's branches
};

std::vector<Variant> variants()
{
    std::vector<Variant> v = {
        {"empty JUNK", chunk("JUNK", "")},
        {"even JUNK", chunk("JUNK", "ab")},
        {"odd JUNK, zero pad", chunk("JUNK", "abc") + std::string(1, '\0')},
        {"odd JUNK, non-zero pad", chunk("JUNK", "abc") + "x"},
        {"odd JUNK, no pad", chunk("JUNK", "abc")},
        {"empty data", chunk("data", "")},
    };
    // Each "fmt " says its own bits per sample, so that the one that counts
    // shows; a short one's block reaches into what follows.
    // Of the short ones, 2 to 13 take no branch that 0, 1, 14 or 15 (even
    // and odd, the block ending inside the next chunk's header or beyond)
    // do not: they are left out of the sequences of three, most of the cases.
    for (std::uint16_t declared = 0; declared <= 18; ++declared) {
        std::string body = fmtBody(std::uint16_t(100 + declared)) + le16(0);
        v.push_back({"fmt declaring " + std::to_string(declared),
                     chunk("fmt ", body.substr(0, declared)), declared <= 1 || declared >= 14});
    }
    // WAVE_FORMAT_EXTENSIBLE, whose subformat's code (mu-law) is read with
    // the block where the chunk reaches past it: short of it, to its end
    // (cut inside it at the end of a file) and whole.
    for (std::uint16_t declared : {24, 25, 26, 40}) {
        std::string body = fmtExtensibleBody(std::uint16_t(100 + declared), 7);
        v.push_back({"EXTENSIBLE fmt declaring " + std::to_string(declared),
                     chunk("fmt ", body.substr(0, declared)), declared == 26});
    }
    return v;
}

// Standard error into a file for the walk's messages, and back.
struct CapturedStderr {
    CapturedStderr() : saved(dup(2))
    {
        static_cast<void>(std::fflush(stderr));
        std::FILE* f = std::fopen(kFile, "wb");
        dup2(fileno(f), 2);
        static_cast<void>(std::fclose(f));
    }
    ~CapturedStderr()
    {
        dup2(saved, 2);
        close(saved);
        static_cast<void>(std::remove(kFile));
    }
    // What was written since the last call. (The file is read anew each
    // time: a stream that has met the end does not see more on Windows.)
    std::string fresh()
    {
        std::uintmax_t size = std::filesystem::file_size(kFile);
        if (size == read)
            return {};
        std::ifstream in(kFile, std::ios::binary);
        in.seekg(std::streamoff(read));
        read = size;
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static constexpr const char* kFile = "walk-stderr.txt";
    int saved;
    std::uintmax_t read = 0;
};

// The message a walk's end prints (the ASCII start of its text is enough to
// tell them apart), or none.
std::string messageStart(End end)
{
    return end == End::NoFmt ? "'fmt '" : end == End::NoData ? "'data'" : "";
}

TEST(HeaderWalk, AgreesWithTheReferenceWalk)
{
    // stdio reads the file 4 KiB at a time (a Windows C runtime as well): the
    // sequences start from 40 bytes before that boundary to just past it.
    constexpr std::size_t kBoundary = 4096;
    const std::vector<Variant> all = variants();
    const std::string trailer = chunk("fmt ", fmtBody(16)) + chunk("data", samples16({1, 2}));
    std::vector<std::vector<std::size_t>> sequences;
    for (std::size_t a = 0; a < all.size(); ++a) {
        sequences.push_back({a});
        for (std::size_t b = 0; b < all.size(); ++b) {
            sequences.push_back({a, b});
            for (std::size_t c = 0; c < all.size(); ++c)
                if (all[a].branch && all[b].branch && all[c].branch)
                    sequences.push_back({a, b, c});
        }
    }
#ifdef _WIN32
    const WavName name = wavNameFromArg(L"walk.wav");
#else
    const WavName name = wavNameFromArg("walk.wav");
#endif
    CapturedStderr captured;
    int failures = 0;
    for (std::size_t i = 0; i < sequences.size() && failures < 10; ++i) {
        std::string chunks, label;
        for (std::size_t v : sequences[i]) {
            chunks += all[v].bytes;
            label += (label.empty() ? "" : " + ") + all[v].name;
        }
        // A JUNK chunk in front moves the sequence's start across the
        // boundary, a different place for each sequence.
        std::size_t at = kBoundary - 40 + i % 48;
        std::string front = chunk("JUNK", std::string(at - 20, '-'));
        std::size_t cut = i % 9;
        std::string withTrailer = front + chunks;
        withTrailer += trailer;
        const struct {
            std::string name;
            std::string file;
        } files[] = {
            {"whole, then fmt and data", riff(withTrailer)},
            {"cut by " + std::to_string(cut) + " bytes",
             riff(front + chunks.substr(0, chunks.size() - std::min(cut, chunks.size())))},
        };
        for (const auto& f : files) {
            std::ofstream("walk.wav", std::ios::binary | std::ios::trunc) << f.file;
            Walk expected = referenceWalk(f.file);
            std::uint16_t bits = 0, format = 0;
            std::int64_t offset = 0;
            std::uint32_t size = 0;
            WavInput input;
            WavGuard guard;
            int status = wavHeaderRead(name, &bits, &format, &offset, &size, &input, &guard);
            std::string message = captured.fresh();
            std::string start = messageStart(expected.end);
            bool same = status == (expected.end == End::Found ? 0 : -1) &&
                        (start.empty() ? message.empty() : message.starts_with(start)) &&
                        (expected.end != End::Found ||
                         (bits == expected.bits && format == expected.format &&
                          offset == expected.offset && size == expected.size));
            if (!same) {
                ++failures;
                ADD_FAILURE() << label << ", starting at " << at << ", " << f.name << ": status "
                              << status << ", bits " << bits << ", format " << format << ", offset "
                              << offset << ", size " << size << ", message \"" << message
                              << "\"; the reference ends " << int(expected.end) << ", bits "
                              << expected.bits << ", format " << expected.format << ", offset "
                              << expected.offset << ", size " << expected.size;
            }
        }
    }
    static_cast<void>(std::remove("walk.wav"));
}

}  // namespace
