// SPDX-License-Identifier: MIT
// The block writer against a scripted sink: short writes, interruptions, a
// full non-blocking output, and a reader that leaves or an output that fails
// at any byte; with and without the writer thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "block_writer.h"

namespace {

// How the scripted output behaves.
struct Script {
    std::size_t most = std::size_t(-1);     // bytes one write takes at most
    int busyEvery = 0;                      // every n-th attempt finds it full
    int interruptEvery = 0;                 // every n-th attempt is interrupted
    std::size_t faultAt = std::size_t(-1);  // the fault comes once it holds this many bytes
    WavAttempt fault = WavAttempt::Failed;
};

// What reached the output, and how.
struct Sink {
    Script script;
    std::string got;
    int attempts = 0;
    int busy = 0;
    int waits = 0;
    bool faulted = false;
    int writesAfterFault = 0;
};

WavSink sinkOf(Sink& s)
{
    auto write = [&s](const char* text, std::size_t size) -> WavAttemptResult {
        ++s.attempts;
        if (s.faulted)
            ++s.writesAfterFault;
        const Script& c = s.script;
        if (c.busyEvery != 0 && s.attempts % c.busyEvery == 0) {
            ++s.busy;
            return {0, WavAttempt::Busy};
        }
        if (c.interruptEvery != 0 && s.attempts % c.interruptEvery == 0)
            return {0, WavAttempt::Interrupted};
        if (s.got.size() == c.faultAt) {
            s.faulted = true;
            return {0, c.fault};
        }
        std::size_t take = std::min({size, c.most, c.faultAt - s.got.size()});
        s.got.append(text, take);
        return {take, WavAttempt::Done};
    };
    return {write, [&s] { ++s.waits; }};
}

constexpr std::size_t kBlock = 40;

// Blocks of text that tell each byte's place: block i holds lines "i.j\n".
std::vector<std::string> blocksOf(int count)
{
    std::vector<std::string> blocks;
    for (int i = 0; i < count; ++i) {
        std::string b;
        for (int j = 0; b.size() + 8 <= kBlock - std::size_t(i % 3) * 8; ++j)
            b += std::to_string(i) + "." + std::to_string(j) + "\n";
        blocks.push_back(b);
    }
    return blocks;
}

std::string joined(const std::vector<std::string>& blocks)
{
    std::string all;
    for (const std::string& b : blocks)
        all += b;
    return all;
}

// Fills and hands over every block, as the dump does, and keeps handing
// over after a fault: the writer must drop those. Returns the end's outcome.
WavOutcome writeBlocks(Sink& sink, const std::vector<std::string>& blocks, bool threaded)
{
    WavBlocks writer{sinkOf(sink), kBlock};
    wavBlocksStart(writer, threaded);
    for (const std::string& b : blocks) {
        char* text = wavBlocksTake(writer);
        std::copy(b.begin(), b.end(), text);
        wavBlocksGive(writer, b.size());
    }
    return wavBlocksEnd(writer);
}

const char* threadName(bool threaded)
{
    return threaded ? "with the thread" : "without the thread";
}

TEST(BlockWriter, WritesEveryByteInOrderWhateverEachWriteTakes)
{
    const struct {
        const char* name;
        Script script;
    } outputs[] = {
        {"whole writes", {}},
        {"short writes of 7 bytes", {.most = 7}},
        {"one byte a write", {.most = 1}},
        {"full every other attempt", {.busyEvery = 2}},
        {"interrupted every third attempt", {.interruptEvery = 3}},
        {"all of those", {.most = 5, .busyEvery = 2, .interruptEvery = 3}},
    };
    for (bool threaded : {false, true})
        for (int count : {1, 2, 9})
            for (const auto& output : outputs) {
                SCOPED_TRACE(testing::Message() << output.name << ", " << count << " blocks, "
                                                << threadName(threaded));
                Sink sink{output.script};
                std::vector<std::string> blocks = blocksOf(count);
                EXPECT_EQ(writeBlocks(sink, blocks, threaded), WavOutcome::Written);
                EXPECT_EQ(sink.got, joined(blocks));
                // A full output is waited for, once each time, never polled.
                EXPECT_EQ(sink.waits, sink.busy);
            }
}

TEST(BlockWriter, StopsAtTheFirstFaultAndWritesNothingAfterIt)
{
    const std::vector<std::string> blocks = blocksOf(9);
    const std::size_t first = blocks[0].size(), all = joined(blocks).size();
    const struct {
        const char* name;
        std::size_t at;
    } places[] = {
        {"first byte", 0},
        {"inside the first block", 5},
        {"start of the second block", first},
        {"inside the second block", first + 3},
        {"middle block", all / 2},
        {"inside the last block", all - 2},
    };
    for (bool threaded : {false, true})
        for (WavAttempt fault : {WavAttempt::ReaderGone, WavAttempt::Failed})
            for (const auto& place : places)
                for (std::size_t most : {std::size_t(-1), std::size_t(3)}) {
                    SCOPED_TRACE(testing::Message()
                                 << (fault == WavAttempt::Failed ? "failed" : "reader gone")
                                 << " at the " << place.name << ", " << most << " bytes a write, "
                                 << threadName(threaded));
                    Sink sink{{.most = most, .faultAt = place.at, .fault = fault}};
                    WavOutcome outcome = writeBlocks(sink, blocks, threaded);
                    EXPECT_EQ(outcome, fault == WavAttempt::Failed ? WavOutcome::Failed
                                                                   : WavOutcome::ReaderGone);
                    EXPECT_EQ(sink.got, joined(blocks).substr(0, place.at));
                    EXPECT_EQ(sink.writesAfterFault, 0);
                }
}

// Without the thread each hand-over tells the block's own outcome at once,
// and the dump stops formatting on it.
TEST(BlockWriter, HandOverTellsTheOutcomeAtOnceWithoutTheThread)
{
    Sink sink{{.faultAt = kBlock + 1, .fault = WavAttempt::Failed}};
    WavBlocks writer{sinkOf(sink), kBlock};
    wavBlocksStart(writer, false);
    std::string block(kBlock, 'x');
    std::vector<WavOutcome> outcomes;
    for (int i = 0; i < 3; ++i) {
        std::copy(block.begin(), block.end(), wavBlocksTake(writer));
        outcomes.push_back(wavBlocksGive(writer, block.size()));
    }
    EXPECT_EQ(outcomes, (std::vector{WavOutcome::Written, WavOutcome::Failed, WavOutcome::Failed}));
    EXPECT_EQ(wavBlocksEnd(writer), WavOutcome::Failed);
    EXPECT_EQ(sink.got.size(), kBlock + 1);
}

}  // namespace
