// SPDX-License-Identifier: MIT
// The two stages in process, where a run of the tool cannot reach: a name
// that leads to another file between the scan and the dump; standard output
// as the stages leave it; and every allocation of the dump failing in turn.
// Each works in a folder of its own, with standard output on a file of its
// own, and the expected messages taken from the message table (whose two
// forms the message tests check).
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
constexpr int kBinary = O_BINARY;
#else
#include <unistd.h>
constexpr int kBinary = 0;
#endif

#include "message.h"
#include "pelkorn.h"
#include "platform/line_end.h"
#include "wav_writer.h"

// Every allocation of the test program goes through here, so that one of
// them can be made to fail: the n-th once armed with n (0: none).
namespace {
std::atomic<long> allocationsToFailure{0};
std::atomic<bool> allocationFailed{false};

void* allocate(std::size_t size)
{
    if (allocationsToFailure.load() > 0 && --allocationsToFailure == 0) {
        allocationFailed = true;
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void* operator new(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

namespace fs = std::filesystem;
using namespace wavw;

std::string slurp(const fs::path& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// A message as a file gets it: Shift_JIS, the name or number in place of
// "%s", each "\n" the platform's line end.
std::string captured(WavMessage message, const std::string& value = "")
{
    std::string text(wavMessageText(message).sjis), out;
    if (std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    for (char c : text)
        out += c == '\n' ? std::string(kWavLineEnd) : std::string(1, c);
    return out;
}

// Standard output on a file for as long as it lives; `append` as `>>` has it.
struct StdoutOn {
    int saved;
    explicit StdoutOn(const char* path, bool append = false) : saved(dup(1))
    {
        EXPECT_EQ(std::fflush(stdout), 0);
        int fd = open(path, O_WRONLY | O_CREAT | kBinary | (append ? O_APPEND : O_TRUNC), 0644);
        EXPECT_NE(dup2(fd, 1), -1);
        close(fd);
    }
    StdoutOn(const StdoutOn&) = delete;
    StdoutOn& operator=(const StdoutOn&) = delete;
    ~StdoutOn()
    {
        dup2(saved, 1);
        close(saved);
    }
};

// A name the way the command line gives it; the text must outlive the name.
WavName nameOf(const std::basic_string<WavChar>& text)
{
    return wavNameFromArg(text.c_str());
}

// What the header scan hands on to the dump, its file still open.
struct Scan {
    int result;
    std::uint16_t bits;
    std::uint16_t format;
    std::int64_t offset;
    std::uint32_t size;
    WavInput input;
    WavGuard guard;
};

Scan scanned(const WavName& name)
{
    Scan s{};
    s.result = wavHeaderRead(name, &s.bits, &s.format, &s.offset, &s.size, &s.input, &s.guard);
    return s;
}

int dumped(const WavName& name, Scan& scan)
{
    return wavDump(name, scan.bits, scan.format, scan.offset, scan.size, scan.input, scan.guard);
}

class Stages : public testing::Test {
protected:
    void SetUp() override
    {
        home = fs::current_path();
        folder = home / "stages" / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    void TearDown() override
    {
        fs::current_path(home);
        if (!HasFailure())
            fs::remove_all(folder);
    }
    fs::path home, folder;
};

const std::basic_string<WavChar> kA{'a', '.', 'w', 'a', 'v'};

#ifdef _WIN32
// Windows lets nobody delete or rename a file that is open without leave to
// (FILE_SHARE_DELETE), as the scan's is until the dump is done: there the
// name cannot lead elsewhere in between, which the last case below shows.
constexpr const char* kNameKept = "Windows keeps the name of a file that is open";
#endif

// The name leads to another file by the time the dump opens it (here b.wav,
// linked in its place). The dump reads nothing of it and says it cannot open
// the name; where standard output is that file itself, it writes nothing
// into it either.
TEST_F(Stages, TheDumpReadsOnlyTheFileThatTheScanRead)
{
#ifdef _WIN32
    GTEST_SKIP() << kNameKept;
#endif
    const std::string b = wav(16, samples16({3, 4}));
    for (bool outputIsB : {false, true}) {
        SCOPED_TRACE(outputIsB ? "standard output appends to b.wav" : "standard output on out.txt");
        put("a.wav", wav(16, samples16({1, 2})));
        put("b.wav", b);
        Scan scan = scanned(nameOf(kA));
        ASSERT_EQ(scan.result, 0);
        fs::remove("a.wav");
        fs::create_hard_link("b.wav", "a.wav");
        int result = 0;
        {
            StdoutOn out(outputIsB ? "b.wav" : "out.txt", outputIsB);
            result = dumped(nameOf(kA), scan);
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(slurp("b.wav"), b);
        if (!outputIsB)
            EXPECT_EQ(slurp("out.txt"), captured(WavMessage::DumpCannotOpen, "a.wav"));
        fs::remove("a.wav");
    }
}

// The file deleted between the scan and the dump, and another made under
// its name or none, as a recorder that rewrites its file does. A file system
// may give a new file the old one's inode number once the old one is gone,
// but the scan's file is still open, so it is not gone: the dump reads
// nothing of the new file (which has the same layout, so that its samples
// would pass) and says on standard output that it cannot open the name.
TEST_F(Stages, TheDumpReadsNothingUnderANameDeletedSinceTheScan)
{
#ifdef _WIN32
    GTEST_SKIP() << kNameKept;
#endif
    for (bool madeAnew : {false, true}) {
        SCOPED_TRACE(madeAnew ? "another file made under the name" : "the name gone");
        put("a.wav", wav(16, samples16({1, 2})));
        Scan scan = scanned(nameOf(kA));
        ASSERT_EQ(scan.result, 0);
        fs::remove("a.wav");
        if (madeAnew)
            put("a.wav", wav(16, samples16({3, 4})));
        int result = 0;
        {
            StdoutOn out("out.txt");
            result = dumped(nameOf(kA), scan);
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(slurp("out.txt"), captured(WavMessage::DumpCannotOpen, "a.wav"));
        fs::remove("a.wav");
    }
}

#ifdef _WIN32
// While the scan's file is open, its name can be neither deleted nor given to
// another file, and the dump reads the file whole.
TEST_F(Stages, WindowsKeepsTheScannedFileUnderItsNameUntilTheDumpIsDone)
{
    put("a.wav", wav(16, samples16({1, 2})));
    put("b.wav", wav(16, samples16({3, 4})));
    Scan scan = scanned(nameOf(kA));
    ASSERT_EQ(scan.result, 0);
    std::error_code removed, renamed;
    fs::remove("a.wav", removed);
    fs::rename("b.wav", "a.wav", renamed);
    EXPECT_TRUE(removed) << "a.wav was deleted";
    EXPECT_TRUE(renamed) << "b.wav took the name a.wav";
    int result = -1;
    {
        StdoutOn out("out.txt");
        result = dumped(nameOf(kA), scan);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(slurp("out.txt"), printed({1, 2}, kWavLineEnd));
}
#endif

// Standard output belongs to the entry, which closes it after a whole dump:
// neither stage closes it, whatever their end.
TEST_F(Stages, NeitherStageClosesStandardOutput)
{
    const struct {
        const char* name;
        std::string file;
        int result;
        std::string out;
    } runs[] = {
        {"a whole dump", wav(16, samples16({1, 2})), 0, printed({1, 2}, kWavLineEnd)},
        {"a short data chunk",
         riff(chunk("fmt ", fmtBody(16)) + chunk("data", 8, samples16({1, 2}))), -1,
         printed({1, 2}, kWavLineEnd) + captured(WavMessage::DumpFailed)},
        {"a failed scan", "RIFF", -1, ""},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        put("a.wav", r.file);
        int result = -1;
        bool open = false;
        {
            StdoutOn out("out.txt");
            Scan scan = scanned(nameOf(kA));
            if (scan.result == 0)
                result = dumped(nameOf(kA), scan);
            int probe = dup(1);
            open = probe >= 0;
            if (open)
                close(probe);
        }
        EXPECT_EQ(result, r.result);
        EXPECT_TRUE(open);
        EXPECT_EQ(slurp("out.txt"), r.out);
    }
}

// Each allocation that the dump makes, made to fail in turn: one of the
// buffers fails the dump before its first line, with its message; the writer
// thread's own state only costs the overlap, and the dump is whole. After the
// last of them, nothing fails.
TEST_F(Stages, EachAllocationOfTheDumpFailingFailsItWithItsMessage)
{
    // Three blocks of text into a file, so that the dump wants its thread.
    const std::vector<int> values = everySixteenBitValue(4);
    put("a.wav", wav(16, samples16(values)));
    const std::string whole = printed(values, kWavLineEnd);
    Scan scan = scanned(nameOf(kA));
    ASSERT_EQ(scan.result, 0);
    int failedDumps = 0;
    for (long n = 1; n < 100; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        int result = 0;
        allocationFailed = false;
        {
            StdoutOn out("out.txt");
            WavName name = nameOf(kA);
            allocationsToFailure = n;
            result = dumped(name, scan);
            allocationsToFailure = 0;
        }
        std::string out = slurp("out.txt");
        if (!allocationFailed) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(out == whole);
            break;
        }
        if (result == 0) {
            EXPECT_TRUE(out == whole);
        } else {
            ++failedDumps;
            EXPECT_EQ(out, captured(WavMessage::DumpFailed));
        }
    }
    EXPECT_GE(failedDumps, 2) << "the input and the text buffers";
}

}  // namespace
