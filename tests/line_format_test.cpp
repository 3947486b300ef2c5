// SPDX-License-Identifier: MIT
// The lines' text: every value a sample can hold, in both places of a line,
// against printf's own "%8d%8d"; and the text streamed past the cache against
// the text written straight, for block lengths across several chunks and at
// every alignment of the block, so that every head and tail of the streamed
// stores is covered, with nothing written outside the text.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "line_format.h"
#include "wav_writer.h"

namespace {

using Format = char* (*)(const unsigned char*, std::size_t, char*, bool);

struct Width {
    const char* name;
    std::size_t frameSize;
    Format format;
};

const Width kWidths[] = {
    {"8-bit", 2, wavLinesFormat8},
    {"16-bit", 4, wavLinesFormat16},
};

std::string formatted(const Width& w, const std::vector<unsigned char>& in, bool streamed)
{
    std::size_t frames = in.size() / w.frameSize;
    std::string out(frames * kWavLineLength, '\0');
    char* end = w.format(in.data(), frames, out.data(), streamed);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

// Every value first and second in a line: value i beside the value 255 - i
// (8-bit) or 65535 - i (16-bit), as the file stores them.
TEST(LineFormat, EveryValueInBothPlacesIsPrintfs)
{
    for (const Width& w : kWidths) {
        int count = w.frameSize == 2 ? 256 : 65536;
        std::vector<unsigned char> in;
        std::vector<int> values;
        for (int i = 0; i < count; ++i)
            for (int bits : {i, count - 1 - i}) {
                if (w.frameSize == 2) {
                    in.push_back(static_cast<unsigned char>(bits));
                    values.push_back(bits);
                } else {
                    in.push_back(static_cast<unsigned char>(bits & 0xFF));
                    in.push_back(static_cast<unsigned char>(bits >> 8));
                    values.push_back(bits < 32768 ? bits : bits - 65536);
                }
            }
        const std::string expected = wavw::printed(values, kWavLineEnd);
        for (bool streamed : {false, true}) {
            SCOPED_TRACE(testing::Message() << w.name << (streamed ? ", streamed" : ", straight"));
            EXPECT_TRUE(formatted(w, in, streamed) == expected);
        }
    }
}

TEST(LineFormat, StreamedTextIsTheSameAtEveryLengthAndAlignment)
{
    constexpr std::size_t kGuard = 32;
    std::mt19937 noise(7);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same noise every run
    std::vector<unsigned char> in(std::size_t{4} * 1000);
    for (unsigned char& b : in)
        b = static_cast<unsigned char>(noise());
    // Every length up to a few chunks of lines at the first alignment, and
    // around each chunk's end at all sixteen.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t frames = 0; frames <= 1000; ++frames)
        for (std::size_t align = 0; align < 16; ++align)
            if (align == 0 || frames % 240 < 20 || frames % 240 > 220)
                runs.emplace_back(frames, align);
    for (const Width& w : kWidths)
        for (auto [frames, align] : runs) {
            std::string straight(frames * kWavLineLength, '\0');
            straight.resize(static_cast<std::size_t>(
                w.format(in.data(), frames, straight.data(), false) - straight.data()));
            std::string block(kGuard + align + straight.size() + kGuard, '#');
            char* text = block.data() + kGuard + align;
            char* end = w.format(in.data(), frames, text, true);
            ASSERT_EQ(static_cast<std::size_t>(end - text), straight.size())
                << w.name << ", " << frames << " frames at +" << align;
            ASSERT_TRUE(block.substr(kGuard + align, straight.size()) == straight)
                << w.name << ", " << frames << " frames at +" << align;
            ASSERT_EQ(block.substr(0, kGuard + align), std::string(kGuard + align, '#'))
                << "written before the text: " << w.name << ", " << frames << " frames at +"
                << align;
            ASSERT_EQ(block.substr(kGuard + align + straight.size()), std::string(kGuard, '#'))
                << "written after the text: " << w.name << ", " << frames << " frames at +"
                << align;
        }
}

}  // namespace
