// SPDX-License-Identifier: MIT
// The Windows platform layer's own cases, where no run of the tool can show
// them: a console write never splits a surrogate pair, and a PIPE_NOWAIT pipe
// whose reader is away is waited for until it has taken every byte.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <io.h>
#include <windows.h>

#include "block_writer.h"
#include "platform/streams.h"
#include "platform/terminal.h"

namespace {

// A long text cut into console writes of at most 16 Ki characters: each part
// ends on a whole character, and together they are the text.
TEST(Platform, AConsoleWriteNeverSplitsASurrogatePair)
{
    const std::wstring pair = L"\U0001F3B5";  // two UTF-16 units
    for (std::size_t before : {16382u, 16383u, 16384u, 32767u}) {
        SCOPED_TRACE(testing::Message() << before << " characters before the pair");
        std::wstring text = std::wstring(before, L'a') + pair + std::wstring(20000, L'b') + pair;
        std::wstring joined;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t part = wavConsolePart(text.data() + at, text.size() - at, 16384);
            ASSERT_GT(part, 0u);
            ASSERT_LE(part, 16384u);
            wchar_t last = text[at + part - 1];
            EXPECT_FALSE(last >= 0xD800 && last < 0xDC00) << "a part ends inside a pair at " << at;
            joined.append(text, at, part);
            at += part;
        }
        EXPECT_TRUE(joined == text);
    }
}

// Standard output on a PIPE_NOWAIT pipe with a 4 KiB buffer, whose reader
// looks in only now and then and never waits in a read: a write takes
// nothing and says it succeeded (under Wine, a write larger than the room
// takes nothing at all). The sink waits and offers less, and every byte
// arrives in order. A sink that keeps offering too much never ends: after
// 20 s the writer is left behind and the case fails.
TEST(Platform, ANonBlockingPipeIsWaitedForUntilItTakesEveryByte)
{
    HANDLE server = CreateNamedPipeW(L"\\\\.\\pipe\\pelkorn-nowait", PIPE_ACCESS_OUTBOUND,
                                     PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    HANDLE client = CreateFileW(L"\\\\.\\pipe\\pelkorn-nowait", GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    auto text = std::make_shared<std::string>();
    for (int i = 0; text->size() < 300000; ++i)
        *text += std::to_string(i) + "\r\n";
    int saved = _dup(1);
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(server), 0);
    _dup2(fd, 1);
    auto written = std::make_shared<std::promise<WavOutcome>>();
    std::future<WavOutcome> outcome = written->get_future();
    std::thread([text, written, sink = wavStandardSink(WavStream::Out)] {
        written->set_value(wavWriteAll(sink, text->data(), text->size()));
    }).detach();
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < text->size() && std::chrono::steady_clock::now() < deadline) {
        Sleep(1);
        char buffer[1000];
        DWORD ready = 0, n = 0;
        if (PeekNamedPipe(client, nullptr, 0, nullptr, &ready, nullptr) && ready > 0 &&
            ReadFile(client, buffer, std::min<DWORD>(ready, sizeof buffer), &n, nullptr))
            got.append(buffer, n);
    }
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(1)), std::future_status::ready)
        << "the writer did not end: " << got.size() << " of " << text->size() << " bytes";
    _dup2(saved, 1);
    _close(saved);
    _close(fd);
    CloseHandle(client);
    EXPECT_EQ(outcome.get(), WavOutcome::Written);
    EXPECT_TRUE(got == *text);
}

}  // namespace
#endif
