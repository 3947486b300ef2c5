// SPDX-License-Identifier: MIT
// The block writer against a scripted sink: short writes, interruptions, a
// full non-blocking output, writes that claim more than they were given, and
// a reader that leaves or an output that fails at any byte; with and without
// the writer thread. A writer that hangs fails its scenario.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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
    bool overCount = false;  // each write takes all it is given and claims more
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
        if (!s.faulted && s.got.size() == c.faultAt) {
            s.faulted = true;
            return {0, c.fault};
        }
        if (c.overCount) {
            s.got.append(text, size);
            return {2 * size + 1, WavAttempt::Done};
        }
        // Once faulted, the output takes what it is given: a writer that went
        // on would show in what it holds.
        std::size_t room = s.faulted ? size : c.faultAt - s.got.size();
        std::size_t take = std::min({size, c.most, room});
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

// A scenario that hangs (a lost wake-up at a hand-over or at the end) fails
// by itself within seconds, instead of stalling the suite until ctest's
// timeout. The bound is far above any scenario's normal run (microseconds).
constexpr auto kLiveness = std::chrono::seconds(20);

struct Ending {
    WavOutcome outcome;
    Sink sink;
};

// Fills and hands over every block, as the dump does, and keeps handing
// over after a fault: the writer must drop those. Then ends, as the dump
// does. It all runs on a thread of its own, which owns its state: one that
// hangs is left behind, with no result.
std::optional<Ending> writeBlocks(const Script& script, const std::vector<std::string>& blocks,
                                  bool threaded)
{
    auto ran = std::make_shared<std::promise<Ending>>();
    std::future<Ending> result = ran->get_future();
    std::thread scenario([ran, script, blocks, threaded] {
        Sink sink{script};
        WavBlocks writer{sinkOf(sink), kBlock};
        if (wavBlocksStart(writer, threaded) != 0)
            return;  // the broken promise fails the scenario
        for (const std::string& b : blocks) {
            char* text = wavBlocksTake(writer);
            std::copy(b.begin(), b.end(), text);
            wavBlocksGive(writer, b.size());
        }
        WavOutcome outcome = wavBlocksEnd(writer);
        ran->set_value({outcome, sink});
    });
    if (result.wait_for(kLiveness) != std::future_status::ready) {
        scenario.detach();
        return std::nullopt;
    }
    // Joined, not left to end alone: under Wine a detached thread's end can
    // race the next thread's start in the threads library and stall it for
    // good (seen about once in 25 runs of these tests).
    scenario.join();
    return result.get();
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
        // Some Windows consoles count more than they were given: all of it
        // went out, and none of it goes out again.
        {"each write claims more than it was given", {.overCount = true}},
    };
    for (bool threaded : {false, true})
        for (int count : {1, 2, 9})
            for (const auto& output : outputs) {
                SCOPED_TRACE(testing::Message() << output.name << ", " << count << " blocks, "
                                                << threadName(threaded));
                std::vector<std::string> blocks = blocksOf(count);
                std::optional<Ending> run = writeBlocks(output.script, blocks, threaded);
                ASSERT_TRUE(run) << "the writer did not end within " << kLiveness.count() << " s";
                auto& [outcome, sink] = *run;
                EXPECT_EQ(outcome, WavOutcome::Written);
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
    const struct {
        const char* name;
        WavAttempt fault;
        WavOutcome outcome;
    } faults[] = {
        {"reader gone", WavAttempt::ReaderGone, WavOutcome::ReaderGone},
        {"failed", WavAttempt::Failed, WavOutcome::Failed},
    };
    for (bool threaded : {false, true})
        for (const auto& fault : faults)
            for (const auto& place : places)
                for (std::size_t most : {std::size_t(-1), std::size_t(3)}) {
                    SCOPED_TRACE(testing::Message()
                                 << fault.name << " at the " << place.name << ", " << most
                                 << " bytes a write, " << threadName(threaded));
                    Script script{.most = most, .faultAt = place.at, .fault = fault.fault};
                    std::optional<Ending> run = writeBlocks(script, blocks, threaded);
                    ASSERT_TRUE(run)
                        << "the writer did not end within " << kLiveness.count() << " s";
                    auto& [outcome, sink] = *run;
                    EXPECT_EQ(outcome, fault.outcome);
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
