// SPDX-License-Identifier: MIT
// blockio: the yardsticks of the benchmark.
//   blockio write BYTES BLOCK   writes BYTES bytes from memory to standard
//                               output in writes of BLOCK bytes (the write limit)
//   blockio copy FILE BLOCK     copies FILE to standard output with reads and
//                               writes of BLOCK bytes (a plain copy)
// Both go straight to the system's calls, as the tool's own writes do.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

int main(int argc, char* argv[])
{
    if (argc != 4) {
        // Nothing more to do if standard error cannot take it.
        static_cast<void>(
            std::fputs("usage: blockio write BYTES BLOCK | blockio copy FILE BLOCK\n", stderr));
        return 2;
    }
    auto block = static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10));
    std::vector<char> buffer(block, ' ');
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
