// SPDX-License-Identifier: MIT
// Standard output's writer: see block_writer.h.
#include "block_writer.h"

#include <algorithm>
#include <new>

WavOutcome wavWriteAll(const WavSink& sink, const char* text, std::size_t size, int* error)
{
    while (size > 0) {
        WavAttemptResult r = sink.write(text, size);
        // A short write goes on from where it stopped; an over-count took all.
        std::size_t took = std::min(r.bytes, size);
        text += took;
        size -= took;
        switch (r.attempt) {
        case WavAttempt::Done:
        case WavAttempt::Interrupted:
            break;
        case WavAttempt::Busy:
            sink.wait();
            break;
        case WavAttempt::ReaderGone:
            return WavOutcome::ReaderGone;
        case WavAttempt::Failed:
            if (error != nullptr)
                *error = r.error;
            return WavOutcome::Failed;
        }
    }
    return WavOutcome::Written;
}

namespace {

// Writes the oldest block handed over, with the lock released meanwhile.
void wavBlocksWriteOne(WavBlocks& blocks, std::unique_lock<std::mutex>& lock)
{
    // The oldest block not yet written is written % 2: with filled 3 and written 1, block 1 goes
    // out next while block 0 already holds the third block.
    std::size_t i = blocks.written % 2;
    // After the first outcome other than Written, a block is counted as written without being
    // sent, so that the filler never waits on it.
    bool drop = blocks.outcome != WavOutcome::Written;
    // The unlock lets the filler take and fill the other block while this one is written.
    lock.unlock();
    int error = 0;
    WavOutcome outcome = drop ? WavOutcome::Written
                              : wavWriteAll(blocks.sink, blocks.text.get() + i * blocks.blockSize,
                                            blocks.size[i], &error);
    lock.lock();
    // Only the first outcome other than Written is kept, with its error code.
    if (blocks.outcome == WavOutcome::Written) {
        blocks.outcome = outcome;
        blocks.error = error;
    }
    // This count frees the block for wavBlocksTake and lets wavBlocksRun see whether it has caught
    // up.
    ++blocks.written;
    blocks.changed.notify_all();
}

void wavBlocksRun(WavBlocks& blocks)
{
    std::unique_lock lock(blocks.mutex);
    for (;;) {
        blocks.changed.wait(lock, [&] { return blocks.written < blocks.filled || blocks.done; });
        // The thread returns only once done is set and every block handed over has been written,
        // so blocks pending at the end still go out.
        if (blocks.written == blocks.filled)
            return;
        wavBlocksWriteOne(blocks, lock);
    }
}

}  // namespace

// A thread that cannot start costs only the overlap: the blocks are then
// written in turn by the caller.
int wavBlocksStart(WavBlocks& blocks, bool overlap)
{
    blocks.text.reset(new (std::nothrow) char[2 * blocks.blockSize]);
    if (!blocks.text)
        return -1;
    // With no thread, wavBlocksGive writes each block itself.
    if (!overlap || std::thread::hardware_concurrency() < 2)
        return 0;
    try {
        // If the thread cannot start, it stays unjoinable, so the caller writes the blocks in
        // turn.
        blocks.thread = std::thread(wavBlocksRun, std::ref(blocks));
    } catch (...) {  // std::system_error, or std::bad_alloc for the thread's own state
    }
    return 0;
}

bool wavBlocksThreaded(const WavBlocks& blocks)
{
    return blocks.thread.joinable();
}

char* wavBlocksTake(WavBlocks& blocks)
{
    std::unique_lock lock(blocks.mutex);
    // At most one block waits to be written; with filled 2 and written 0, the caller waits here.
    blocks.changed.wait(lock, [&] { return blocks.filled - blocks.written < 2; });
    return blocks.text.get() + blocks.filled % 2 * blocks.blockSize;
}

WavOutcome wavBlocksGive(WavBlocks& blocks, std::size_t size)
{
    std::unique_lock lock(blocks.mutex);
    // The size is stored under the lock before the count that tells the thread the block is ready.
    blocks.size[blocks.filled % 2] = size;
    ++blocks.filled;
    if (blocks.thread.joinable())
        blocks.changed.notify_all();
    else
        wavBlocksWriteOne(blocks, lock);
    return blocks.outcome;
}

WavOutcome wavBlocksEnd(WavBlocks& blocks)
{
    if (blocks.thread.joinable()) {
        {
            std::lock_guard lock(blocks.mutex);
            blocks.done = true;
        }
        blocks.changed.notify_all();
        blocks.thread.join();
    }
    return blocks.outcome;
}
