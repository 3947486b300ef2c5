// SPDX-License-Identifier: MIT
// blockio: the yardsticks of the benchmark.
//   blockio write BYTES BLOCK   writes BYTES bytes from memory to standard
//                               output in writes of BLOCK bytes (the write limit)
//   blockio feed BYTES BLOCK    the same bytes written by a thread of its own,
//                               fed blocks of BLOCK bytes, two in turn, by a
//                               thread that only fills them with memset: the
//                               floor for a dump that formats on one core and
//                               writes on the other
//   blockio copy FILE BLOCK     copies FILE to standard output with reads and
//                               writes of BLOCK bytes (a plain copy)
// All go straight to the system's calls, as the tool's own writes do.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

static bool put(const char* data, std::size_t size)
{
#ifdef _WIN32
    DWORD done = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), data, static_cast<DWORD>(size), &done,
                     nullptr) != 0 &&
           done == size;
#else
    while (size > 0) {
        ssize_t done = ::write(STDOUT_FILENO, data, size);
        if (done <= 0)
            return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
#endif
}

// Two blocks: the filler takes block `filled % 2` once the writer has
// written it, the writer takes block `written % 2` once it is filled.
static bool feed(unsigned long long bytes, std::size_t block)
{
    std::vector<char> blocks(2 * block);
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t filled = 0, written = 0;
    const std::uint64_t count = (bytes + block - 1) / block;
    bool ok = true;
    std::thread writer([&] {
        for (std::uint64_t i = 0; i < count; ++i) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return filled > i; });
            }
            std::size_t n = i + 1 < count ? block : static_cast<std::size_t>(bytes - i * block);
            ok = put(blocks.data() + i % 2 * block, n) && ok;
            std::lock_guard lock(mutex);
            ++written;
            changed.notify_all();
        }
    });
    for (std::uint64_t i = 0; i < count; ++i) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return written + 2 > i; });
        }
        std::memset(blocks.data() + i % 2 * block, ' ' + static_cast<int>(i % 64), block);
        std::lock_guard lock(mutex);
        ++filled;
        changed.notify_all();
    }
    writer.join();
    return ok;
}

int main(int argc, char* argv[])
{
    if (argc != 4) {
        // Nothing more to do if standard error cannot take it.
        static_cast<void>(std::fputs(
            "usage: blockio write|feed BYTES BLOCK | blockio copy FILE BLOCK\n", stderr));
        return 2;
    }
    auto block = static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10));
    std::vector<char> buffer(block, ' ');
    if (std::strcmp(argv[1], "feed") == 0)
        return feed(std::strtoull(argv[2], nullptr, 10), block) ? 0 : 1;
    if (std::strcmp(argv[1], "write") == 0) {
        unsigned long long left = std::strtoull(argv[2], nullptr, 10);
        while (left > 0) {
            std::size_t n = left < block ? static_cast<std::size_t>(left) : block;
            if (!put(buffer.data(), n))
                return 1;
            left -= n;
        }
        return 0;
    }
#ifdef _WIN32
    HANDLE in =
        CreateFileA(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return 1;
    DWORD got = 0;
    while (ReadFile(in, buffer.data(), static_cast<DWORD>(block), &got, nullptr) && got > 0)
        if (!put(buffer.data(), got))
            return 1;
#else
    int in = ::open(argv[2], O_RDONLY);
    if (in < 0)
        return 1;
    ssize_t got = 0;
    while ((got = ::read(in, buffer.data(), block)) > 0)
        if (!put(buffer.data(), static_cast<std::size_t>(got)))
            return 1;
#endif
    return 0;
}
