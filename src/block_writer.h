// SPDX-License-Identifier: MIT
// Standard output's writer: blocks of text written in order, each write's
// outcome handled, with or without a thread of its own. It knows nothing of
// the platform: the output is a sink of two functions, one write and one wait.
// Closing the output is its owner's business.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// What one attempt to write gave: the bytes the output took, and why it took
// no more.
enum class WavAttempt {
    Done,         // took some bytes, maybe fewer than asked
    Interrupted,  // a signal came first; try again
    Busy,         // a non-blocking output is full; wait, then try again
    ReaderGone,   // nobody reads any more
    Failed,       // the output cannot be written (full disk, I/O error, ...)
};

struct WavAttemptResult {
    std::size_t bytes;
    WavAttempt attempt;
    int error = 0;  // the system's code for a failed write
};

// An output: one attempt to write, and a wait until it can take more.
//
// A write reports the bytes it took. It cannot take more than it was given:
// a count above that (some Windows consoles count more than they were given)
// means that all of them went out, and is taken as exactly that.
struct WavSink {
    std::function<WavAttemptResult(const char* text, std::size_t size)> write;
    std::function<void()> wait;
};

// How writing ended. A reader that leaves has chosen to stop; a failed output
// is a dump that failed.
enum class WavOutcome { Written, ReaderGone, Failed };

// Writes all of the text, through short writes, interruptions and waits. A
// failed output leaves the system's error code in `error`, where given.
WavOutcome wavWriteAll(const WavSink& sink, const char* text, std::size_t size,
                       int* error = nullptr);

// Two blocks of text, filled and written in turn. With a thread, the caller
// fills one block while the thread writes the other; the counts, under the
// mutex, say whose turn each block is. After the first outcome other than
// Written, the rest are dropped: nobody can read them.
struct WavBlocks {
    WavSink sink;
    std::size_t blockSize;
    std::unique_ptr<char[]> text{};  // both blocks, blockSize bytes each
    std::size_t size[2] = {};
    std::uint64_t filled = 0;   // blocks handed over
    std::uint64_t written = 0;  // blocks written or dropped
    bool done = false;
    WavOutcome outcome = WavOutcome::Written;
    int error = 0;  // the system's code for the write that failed
    std::mutex mutex{};
    std::condition_variable changed{};
    std::thread thread{};
};

// Makes the two blocks, and starts the thread when `overlap` asks for it and
// there is a second core to run it. Returns -1, with no thread, when there is
// no memory for the blocks.
int wavBlocksStart(WavBlocks& blocks, bool overlap);

// Whether a thread of its own writes the blocks.
bool wavBlocksThreaded(const WavBlocks& blocks);

// The next block to fill, once it has been written.
char* wavBlocksTake(WavBlocks& blocks);

// Hands over the block last taken, filled with `size` bytes. Returns the
// outcome so far (with a thread, a block's own outcome may come later).
WavOutcome wavBlocksGive(WavBlocks& blocks, std::size_t size);

// Waits until every block handed over is written or dropped, so that a
// message printed next follows the lines. Returns the final outcome.
WavOutcome wavBlocksEnd(WavBlocks& blocks);
