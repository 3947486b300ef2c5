// SPDX-License-Identifier: MIT
// End-to-end tests: each case builds its files with the WAV writer, runs the
// real pelkorn through the shell, and compares standard output and standard
// error byte for byte, and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <iconv.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "pelkorn.h"
#include "wav_writer.h"

namespace fs = std::filesystem;
using namespace wavw;
using namespace std::string_literals;

namespace {

// The tool's messages are Shift_JIS. The expectations are written here as
// readable UTF-8 and converted by the platform, independently of the tool.
#ifdef _WIN32
std::wstring widen(std::string_view utf8)
{
    int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(size_t(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), wide);
    return w;
}
#endif

#ifndef _WIN32
// UTF-8 text in a character set that iconv writes.
std::string converted(std::string_view utf8, const std::string& charset)
{
    iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's own way to fail
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no converter to " << charset;
        return {};
    }
    std::string in(utf8), out(in.size() * 2, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t srcLeft = in.size(), dstLeft = out.size();
    size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (done == size_t(-1))
        ADD_FAILURE() << "iconv cannot write " << utf8 << " in " << charset;
    out.resize(out.size() - dstLeft);
    return out;
}
#endif

std::string sjis(std::string_view utf8)
{
#ifdef _WIN32
    std::wstring w = widen(utf8);
    int wide = int(w.size());
    int narrow = WideCharToMultiByte(932, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(narrow), '\0');
    WideCharToMultiByte(932, 0, w.data(), wide, out.data(), narrow, nullptr, nullptr);
    return out;
#else
    return converted(utf8, "SHIFT_JIS");
#endif
}

std::string usage()
{
    return sjis("wav ファイルをテキストでダンプします.\n"
                "引数に <入力ファイル名> を指定してください.\n\n"
                "例 : pelkorn  in.wav\n");
}
std::string cannotOpen(const std::string& name)
{
    return " " + name + sjis("をオープンできません.\n");
}
std::string readFailed(long long at)
{
    return " " + std::to_string(at) + sjis(" で読み込み失敗.\n");
}
const std::string notRiff = sjis("'RIFF' フォーマットでない.\n");
const std::string noWave = sjis("'WAVE' が無い.\n");
const std::string noData = sjis("'data' チャンクが無い.\n");
const std::string noFmt = sjis("'fmt ' チャンクが無い.\n");
const std::string dumpFailed = sjis("wavDataWriteでエラー発生.\n");
const std::string outputIsInput = sjis("入力ファイルと出力ファイルが同じです.\n");

std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

std::string bytes(const std::vector<int>& values)
{
    std::string out;
    for (int v : values)
        out += char(v);
    return out;
}

enum class Kind { File, Directory, Fifo };

// A file for a case. `tail` is written at `tailAt`, leaving a hole after
// `bytes`: a large sparse file costs no disk.
struct Fixture {
    std::string name;
    std::string bytes;
    Kind kind = Kind::File;
    std::int64_t tailAt = 0;
    std::string tail = {};
};

struct Case {
    std::string name;
    std::vector<Fixture> files;
    std::string args;  // the command line after the tool, as the shell reads it
    std::string out;
    std::string err;
    int status;
    std::string prefix = {};  // shell text before the tool, such as a pipe
};

// The test's names are UTF-8, whatever the platform's own narrow encoding.
fs::path pathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

void make(const Fixture& f)
{
    if (f.kind == Kind::Directory) {
        fs::create_directory(pathOf(f.name));
        return;
    }
#ifndef _WIN32
    if (f.kind == Kind::Fifo) {
        ASSERT_EQ(::mkfifo(f.name.c_str(), 0600), 0);
        return;
    }
#endif
#ifdef _WIN32
    std::FILE* out = _wfopen(pathOf(f.name).c_str(), L"wb");
#else
    std::FILE* out = std::fopen(f.name.c_str(), "wb");
#endif
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(f.bytes.data(), 1, f.bytes.size(), out), f.bytes.size());
    if (!f.tail.empty()) {
        wavSeek(out, f.tailAt);
        ASSERT_EQ(std::fwrite(f.tail.data(), 1, f.tail.size(), out), f.tail.size());
    }
    ASSERT_EQ(std::fclose(out), 0);
}

std::string slurp(const fs::path& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each "\n" that the tool writes ends a line the platform's way.
std::string text(std::string s)
{
#ifdef _WIN32
    for (size_t i = 0; (i = s.find('\n', i)) != std::string::npos; i += 2)
        s.insert(i, 1, '\r');
#endif
    return s;
}

// The status a parent sees: -1 is 255 to a POSIX parent.
int status(int expected)
{
#ifdef _WIN32
    return expected;
#else
    return expected & 0xFF;
#endif
}

fs::path& tool()
{
    static fs::path path;
    return path;
}

struct Outcome {
    std::string out;
    std::string err;
    int status;
};

// A case that hangs fails by itself within seconds, instead of stalling the
// suite until ctest's timeout. The bound is far above any case's normal run
// (milliseconds): it guards against hangs and checks no speed.
constexpr int kLivenessSeconds = 20;

// Every process that a line starts may use this much CPU time, so that a
// loop that never ends (a read taken for "try again" at the end of a file)
// fails its own case at once, not after the clock's bound: far above what
// any run needs, under a sanitizer or an emulator too, and no check of
// speed. (POSIX: Windows has no such limit for a line.)
constexpr int kCpuSeconds = 5;
const std::string kCpuBound = "ulimit -t " + std::to_string(kCpuSeconds) + "; ";

// Runs the line in the platform's shell, killing it and everything it started
// once the bound has passed. Returns the status a parent sees, and whether the
// line had to be killed.
int shell(const std::string& line, bool* hung)
{
#ifdef _WIN32
    // cmd /c drops the outer quotes of a line that starts with one. The line
    // goes over as UTF-16, so that any name reaches the tool.
    std::wstring command = L"cmd.exe /c \"" + widen(line) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    // (Under Wine a start failed now and then while address spaces were laid
    // out at random: the Windows build's emulator runs Wine without that.)
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                       nullptr, &startup, &child) == 0) {
        ADD_FAILURE() << "cannot start cmd.exe: error " << GetLastError();
        return -2;
    }
    AssignProcessToJobObject(job, child.hProcess);
    ResumeThread(child.hThread);
    *hung = WaitForSingleObject(child.hProcess, kLivenessSeconds * 1000) == WAIT_TIMEOUT;
    if (*hung) {
        TerminateJobObject(job, 1);
        TerminateProcess(child.hProcess, 1);
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(job);
    return int(code);
#else
    const std::string bounded = kCpuBound + line;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);  // a group of its own, so that all of it can be killed
        // Only the standard streams, whatever the test runner left open: a
        // line may count on the descriptors it has.
        ::closefrom(3);
        ::execl("/bin/sh", "sh", "-c", bounded.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "cannot fork";
        return -2;
    }
    ::setpgid(pid, pid);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLivenessSeconds);
    int raw = 0;
    *hung = false;
    while (::waitpid(pid, &raw, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            *hung = true;
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
#endif
}

// What runs the tool where the machine cannot run it itself (qemu-user for a
// 32-bit build on a kernel without 32-bit support), or nothing.
std::string emulator()
{
    const char* e = std::getenv("PELKORN_EMULATOR");  // NOLINT(concurrency-mt-unsafe): never set
    return e != nullptr && *e != '\0' ? std::string(e) + " " : "";
}

Outcome run(const std::string& prefix, const std::string& args, const fs::path& program = tool())
{
    std::u8string path = program.u8string();
    std::string line = prefix + emulator() + "\"" + std::string(path.begin(), path.end()) + "\" " +
                       args + " > stdout.txt 2> stderr.txt";
    bool hung = false;
    int code = shell(line, &hung);
    if (hung)
        ADD_FAILURE() << "killed after " << kLivenessSeconds << " s without an end: " << line;
    return {slurp("stdout.txt"), slurp("stderr.txt"), code};
}

// Each case works in a folder of its own, so that cases may run in parallel.
class InFolder : public testing::Test {
protected:
    void enter(const std::string& name)
    {
        home = fs::current_path();
        folder = home / "e2e" / name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    void TearDown() override
    {
        if (home.empty())
            return;
        fs::current_path(home);
        if (!HasFailure())
            fs::remove_all(folder);
    }
    fs::path home, folder;
};

// How a message shows a file name: on Windows in code page 932, with '?' for
// a character that it lacks; elsewhere the argument's own bytes.
std::string shown([[maybe_unused]] const std::string& utf8,
                  [[maybe_unused]] const std::string& windows)
{
#ifdef _WIN32
    return windows;
#else
    return utf8;
#endif
}

const std::string ok16 = wav(16, samples16({0, -1, 1, -32768, 32767, 12345}));
const std::string ok16Lines = "       0      -1\n"
                              "       1  -32768\n"
                              "   32767   12345\n";

std::vector<Case> cases()
{
    const std::string fmt16 = chunk("fmt ", fmtBody(16));
    const std::string fmt8 = chunk("fmt ", fmtBody(8));
    const std::string data4 = chunk("data", samples16({1, 2}));
    const std::string data4Lines = "       1       2\n";
    const std::string data4File = riff(fmt16 + data4);
    const std::string bigJunk = chunk("JUNK", 0x80000000u, "");
    const std::string hugeJunk = chunk("JUNK", 0xFFFFFFFEu, "");
    std::string zeroChunks;
    for (int i = 0; i < 10000; ++i)
        zeroChunks += chunk("JUNK", "");
    // Nine blocks of text or more, whatever the output: a failed write leaves
    // frames still to come.
    const std::string many = samples16(range(-32768, 32767));
    const std::string manyData = chunk("data", many);
    const std::string manyDataLong = chunk("data", uint32_t(many.size() + 4), many);
    // Three blocks of text (2.2 MB) into a file and through a pipe: the
    // same bytes, whatever the block.
    const std::vector<int> threeBlocks = everySixteenBitValue(4);
    const std::string threeBlocksFile = wav(16, samples16(threeBlocks));
    // Made once: every test process builds the whole table, and under an
    // emulator each printf line costs.
    const std::string threeBlocksText = printed(threeBlocks);
    // A 4 GiB data chunk of silence in a sparse file: about ten seconds of
    // formatting, unless the dump stops with its output.
    const std::string huge = riff(fmt16 + chunk("data", 0xFFFFFFFCu, ""));
    const Fixture hugeFile{"in.wav", huge, Kind::File, 44 + 0xFFFFFFFBLL, "\0"s};
    // Descriptor 4 writes into the FIFO "p", whose only reader has gone.
    const std::string readerGone = "exec 3<>p 4>p 3<&-; { ";

    // A case a row or two, laid out by hand.
    // clang-format off
    std::vector<Case> table = {
        // The command line.
        {"NoArgument", {}, "", "", usage(), -1},
        {"TwoArguments", {{"in.wav", ok16}}, "in.wav in.wav", "", usage(), -1},
        {"EmptyArgument", {}, "\"\"", "", cannotOpen(""), -1},
        {"MissingFile", {}, "missing.wav", "", cannotOpen("missing.wav"), -1},
        {"Directory", {{"dir.wav", "", Kind::Directory}}, "dir.wav", "", cannotOpen("dir.wav"), -1},
#ifdef _WIN32
        {"WildcardUnexpanded", {{"in.wav", ok16}}, "*.wav", "", cannotOpen("*.wav"), -1},
#else
        {"WildcardUnexpanded", {{"in.wav", ok16}}, "'*.wav'", "", cannotOpen("*.wav"), -1},
#endif
        {"Valid16", {{"in.wav", ok16}}, "in.wav", ok16Lines, "", 0},

        // File names. Any name opens; a message shows it as Shift_JIS on
        // Windows. 表 and ソ end in the byte 0x5C, '\\' in ASCII; ¥ and ～
        // have look-alikes (\\ and ~) that must not be opened instead.
        {"NameJapanese", {{"音声テスト.wav", ok16}}, "音声テスト.wav", ok16Lines, "", 0},
        {"NameTrail5CHyo", {{"表.wav", ok16}}, "表.wav", ok16Lines, "", 0},
        {"NameTrail5CSo", {{"ソ.wav", ok16}}, "ソ.wav", ok16Lines, "", 0},
        {"NameKorean", {{"음성.wav", ok16}}, "음성.wav", ok16Lines, "", 0},
        {"NameWaveDash", {{"〜.wav", ok16}}, "〜.wav", ok16Lines, "", 0},
        {"NameEmoji", {{"🎵.wav", ok16}}, "🎵.wav", ok16Lines, "", 0},
        {"NameMissingJapanese", {}, "音声表ソ.wav", "",
         cannotOpen(shown("音声表ソ.wav", sjis("音声表ソ.wav"))), -1},
        {"NameMissingKorean", {}, "없음.wav", "", cannotOpen(shown("없음.wav", "??.wav")), -1},
        // Characters that code page 932 lacks, and that its best fit would
        // turn into look-alikes ('\\' and '/'): '?' in a captured message.
        {"NameMissingYenSign", {}, "a¥b.wav", "", cannotOpen(shown("a¥b.wav", "a?b.wav")), -1},
        {"NameMissingDivisionSlash", {}, "a∕b.wav", "", cannotOpen(shown("a∕b.wav", "a?b.wav")), -1},
        {"NameYenBesideFolder",
         {{"a", "", Kind::Directory}, {"a/b.wav", wav(16, samples16({3, 4}))}, {"a¥b.wav", data4File}},
         "a¥b.wav", data4Lines, "", 0},
        {"NameFullwidthTildeBesideTilde",
         {{"~.wav", wav(16, samples16({3, 4}))}, {"～.wav", data4File}}, "～.wav", data4Lines, "", 0},

        // The file header.
        {"EmptyFile", {{"in.wav", ""}}, "in.wav", "", readFailed(0), -1},
        {"ShortHeader", {{"in.wav", "RIFF\x10"}}, "in.wav", "", readFailed(5), -1},
        {"BigEndianRifx", {{"in.wav", "RIFX" + ok16.substr(4)}}, "in.wav", "", notRiff, -1},
        {"NeitherMark", {{"in.wav", "JUNK1234JUNK"}}, "in.wav", "", notRiff, -1},
        {"AviForm", {{"in.wav", riff(chunk("LIST", "hdrl"), "AVI ")}}, "in.wav", "", noWave, -1},
        {"RiffSizeIgnored", {{"in.wav", "RIFF" + le32(7) + ok16.substr(8)}}, "in.wav", ok16Lines, "", 0},

        // The chunk walk.
        {"OtherChunksSkipped",
         {{"in.wav", riff(chunk("LIST", "INFOISFT" + le32(2) + "x\0"s) + chunk("Fmt ", fmtBody(8)) +
                          fmt16 + chunk("JUNK", "1234") + chunk("DATA", "zzzz") + data4)}},
         "in.wav", data4Lines, "", 0},
        {"SecondFmtWins", {{"in.wav", riff(fmt16 + fmt8 + data4)}}, "in.wav",
         printed({1, 0, 2, 0}), "", 0},
        // The block takes its 16 bytes from the body's start, reaching into
        // "da" of the next header (bits 0x6164), and the walk resumes after
        // the declared 14.
        {"ShortDeclaredFmt", {{"in.wav", riff(chunk("fmt ", 14, fmtBody(8).substr(0, 14)) + data4)}},
         "in.wav", data4Lines, "", 0},
        {"LongFmtSkipped", {{"in.wav", riff(chunk("fmt ", fmtBody(8) + le16(0)) + data4)}},
         "in.wav", printed({1, 0, 2, 0}), "", 0},
        {"OddChunkPadded", {{"in.wav", riff(chunk("JUNK", "abc") + "\0"s + fmt16 + data4)}},
         "in.wav", data4Lines, "", 0},
        {"OddChunkUnpadded", {{"in.wav", riff(chunk("JUNK", "abc") + fmt16 + data4)}},
         "in.wav", data4Lines, "", 0},
        {"OddFmtPadded", {{"in.wav", riff(chunk("fmt ", fmtBody(16) + "x") + "\0"s + data4)}},
         "in.wav", data4Lines, "", 0},
        {"ZeroSizeChunksRun", {{"in.wav", riff(zeroChunks + fmt16 + data4)}}, "in.wav",
         data4Lines, "", 0},
        {"ZeroSizeData", {{"in.wav", riff(fmt16 + chunk("data", ""))}}, "in.wav", "", "", 0},
        // Each kind of chunk empty, at each place it can take. The format
        // block is 16 bytes whatever "fmt " declares, so an empty one reads
        // the next header and body.
        {"EmptyChunkFirst", {{"in.wav", riff(chunk("JUNK", "") + fmt16 + data4)}}, "in.wav", data4Lines, "", 0},
        {"EmptyChunkAfterFmt", {{"in.wav", riff(fmt16 + chunk("JUNK", "") + data4)}}, "in.wav", data4Lines, "", 0},
        {"EmptyChunkLast", {{"in.wav", riff(fmt16 + data4 + chunk("JUNK", ""))}}, "in.wav", data4Lines, "", 0},
        {"EmptyFmtFirst", {{"in.wav", riff(chunk("fmt ", "") + fmt16 + data4)}}, "in.wav", data4Lines, "", 0},
        {"EmptyFmtBeforeData", {{"in.wav", riff(chunk("fmt ", "") + data4)}}, "in.wav", "", "", -1},
        {"EmptyFmtLast", {{"in.wav", riff(fmt16 + data4 + chunk("fmt ", ""))}}, "in.wav", data4Lines, "", 0},
        {"EmptyDataFirst", {{"in.wav", riff(chunk("data", "") + fmt16 + data4)}}, "in.wav", "", noFmt, -1},
        {"EmptyDataBeforeData", {{"in.wav", riff(fmt16 + chunk("data", "") + data4)}}, "in.wav", "", "", 0},
        {"NoDataChunk", {{"in.wav", riff(fmt16 + chunk("LIST", "abcd"))}}, "in.wav", "", noData, -1},
        {"NoChunks", {{"in.wav", riff("")}}, "in.wav", "", noData, -1},
        {"DataBeforeFmt", {{"in.wav", riff(data4 + fmt16)}}, "in.wav", "", noFmt, -1},
        // A header cut off by the end of the file ends the walk; its bytes
        // never pass for a chunk.
        {"CutHeader1", {{"in.wav", riff(fmt16 + "d")}}, "in.wav", "", noData, -1},
        {"CutHeader4", {{"in.wav", riff(fmt16 + "data")}}, "in.wav", "", noData, -1},
        {"CutHeader7", {{"in.wav", riff(fmt16 + "data\x04\0\0"s)}}, "in.wav", "", noData, -1},
        {"ShortFmtBlock", {{"in.wav", riff(chunk("fmt ", 16, fmtBody(16).substr(0, 10)))}},
         "in.wav", "", "", -1},
        // 44 + 0xFFFFFFE0 is 12 in 32 bits: a walker that wraps reads the
        // "fmt " header again, for ever.
        {"SizeWrapping32Bits", {{"in.wav", riff(fmt16 + chunk("JUNK", 0xFFFFFFE0u, "") + data4)}},
         "in.wav", "", noData, -1},
        {"DataPast2GiB", {{"in.wav", riff(fmt16) + bigJunk, Kind::File, 36 + 8 + 0x80000000LL, data4}},
         "in.wav", data4Lines, "", 0},
        {"DataPast4GiB", {{"in.wav", riff(fmt16) + hugeJunk, Kind::File, 44 + 0xFFFFFFFELL, data4}},
         "in.wav", data4Lines, "", 0},

        // The dump.
        {"EightBitSilenceOddSize", {{"in.wav", wav(8, "\x80\x80\x80\x80\x7f")}}, "in.wav",
         "     128     128\n     128     128\n", "", 0},
        {"EightBitOneByte", {{"in.wav", wav(8, "\x80")}}, "in.wav", "", "", 0},
        {"EveryEightBitValue", {{"in.wav", wav(8, bytes(range(0, 255)))}}, "in.wav",
         printed(range(0, 255)), "", 0},
        {"SixteenBitThreeBytes", {{"in.wav", wav(16, "\x01\x02\x03")}}, "in.wav", "", "", 0},
        {"SixteenBitExtremes", {{"in.wav", wav(16, samples16({-32768, 32767}))}}, "in.wav",
         "  -32768   32767\n", "", 0},
        {"ThreeBlocksIntoAFile", {{"in.wav", threeBlocksFile}}, "in.wav", threeBlocksText, "", 0},
        {"EverySixteenBitValue", {{"in.wav", wav(16, samples16(range(-32768, 32767)))}},
         "in.wav", printed(range(-32768, 32767)), "", 0},
        {"TwelveBitIsOneByte", {{"in.wav", wav(12, bytes({0, 255, 1, 2}))}}, "in.wav",
         "       0     255\n       1       2\n", "", 0},
        {"FourBitIsTwoByte", {{"in.wav", wav(4, samples16({-2, 3}))}}, "in.wav",
         "      -2       3\n", "", 0},
        // Bytes per sample come from all 16 bits: 264 and 2056 are 33 and 257
        // bytes, though their low bytes say 8 bits.
        {"Bits264IsTwoByte", {{"in.wav", wav(264, samples16({1, 2}))}}, "in.wav", data4Lines, "", 0},
        {"Bits2056IsTwoByte", {{"in.wav", wav(2056, samples16({1, 2}))}}, "in.wav", data4Lines, "", 0},
        {"TwentyFourBitIsTwoByte", {{"in.wav", wav(24, samples16({5, -6}) + "\x07\x08")}},
         "in.wav", "       5      -6\n", "", 0},
        {"TruncatedData", {{"in.wav", riff(fmt16 + chunk("data", 12, samples16({3, 4, 5})))}},
         "in.wav", "       3       4\n" + dumpFailed, "", -1},
        {"DataHeaderLast", {{"in.wav", riff(fmt16 + chunk("data", 4, ""))}}, "in.wav",
         dumpFailed, "", -1},
        {"DataHeaderLastLessThanFrame", {{"in.wav", riff(fmt16 + chunk("data", 3, ""))}},
         "in.wav", "", "", 0},
        {"DataClaimsAll", {{"in.wav", riff(fmt16 + chunk("data", 0xFFFFFFFFu, samples16({7, 8, 9, 10})))}},
         "in.wav", printed({7, 8, 9, 10}) + dumpFailed, "", -1},

        // What is not a regular file.
        // Standard output that is the input file itself: refused before a
        // byte is written, and the file stays as it was. (Its data chunk
        // claims more than the file holds: a dump would read back its own
        // text.)
#ifdef _WIN32
        // (Through a second cmd.exe: Wine's takes no redirection after a
        // parenthesised command.)
        {"OutputIsInputAppended", {{"in.wav", riff(fmt16 + manyDataLong)}}, "in.wav >> in.wav\"",
         "", outputIsInput, -1, "cmd /c \""},
        {"OutputIsInputErrorsToo", {{"in.wav", riff(fmt16 + manyDataLong)}},
         "in.wav >> in.wav 2>&1\"", "", "", -1, "cmd /c \""},
        {"DeviceName", {}, "NUL", "", cannotOpen("NUL"), -1},
#else
        {"OutputIsInputAppended", {{"in.wav", riff(fmt16 + manyDataLong)}}, "in.wav >> in.wav; }", "",
         outputIsInput, -1, "{ "},
        {"OutputIsInputReadWrite", {{"in.wav", riff(fmt16 + manyDataLong)}}, "in.wav 1<>in.wav; }", "",
         outputIsInput, -1, "{ "},
        // The same file under another name is still the same file.
        {"OutputIsInputByLink", {{"in.wav", riff(fmt16 + manyDataLong)}}, "in.wav >> link.wav; }", "",
         outputIsInput, -1, "{ ln in.wav link.wav; "},
        // A message whose stream is the input is not written at all.
        {"OutputIsInputErrorsToo", {{"in.wav", riff(fmt16 + manyDataLong)}}, "in.wav >> in.wav 2>&1; }",
         "", "", -1, "{ "},
        {"OutputIsInputReadWriteErrorsToo", {{"in.wav", riff(fmt16 + manyDataLong)}},
         "in.wav 1<>in.wav 2>&1; }", "", "", -1, "{ "},
        {"Device", {}, "/dev/null", "", cannotOpen("/dev/null"), -1},
        {"FifoWithoutWriter", {{"in.wav", "", Kind::Fifo}}, "in.wav", "", cannotOpen("in.wav"), -1},
        {"StdinFromFile", {{"in.wav", ok16}}, "/dev/stdin < in.wav", ok16Lines, "", 0},
        {"StdinFromPipe", {{"in.wav", ok16}}, "/dev/stdin", "", cannotOpen("/dev/stdin"), -1,
         "cat in.wav | "},
        {"ThreeBlocksThroughAPipe", {{"in.wav", threeBlocksFile}}, "in.wav | cat", threeBlocksText,
         "", 0},

        // Standard output that fails every write (a full disk, an I/O
        // error): lines are lost, so the dump has failed, whatever the file
        // holds; its message, which standard output cannot take either, goes
        // to standard error.
        {"FullOutputOneBlock", {{"in.wav", ok16}}, "in.wav > /dev/full; }", "", dumpFailed, -1,
         "{ "},
        {"FullOutputWholeData", {{"in.wav", riff(fmt16 + manyData)}}, "in.wav > /dev/full; }", "",
         dumpFailed, -1, "{ "},
        {"FullOutputShortData", {{"in.wav", riff(fmt16 + manyDataLong)}}, "in.wav > /dev/full; }",
         "", dumpFailed, -1, "{ "},
        {"FullOutputShortDataPast2GiB",
         {{"in.wav", riff(fmt16) + bigJunk, Kind::File, 36 + 8 + 0x80000000LL, manyDataLong}},
         "in.wav > /dev/full; }", "", dumpFailed, -1, "{ "},
        // The dump stops formatting once its output has failed: two seconds
        // of CPU are far too few for the whole chunk.
        {"FullOutputStopsTheDump", {hugeFile}, "in.wav > /dev/full; }", "", dumpFailed, -1,
         "{ ulimit -t 2; "},
        // Standard error that cannot take the message either, or that is the
        // input: the message is lost, or never written, and the status
        // tells.
        {"FullOutputFullErrors", {{"in.wav", ok16}}, "in.wav > /dev/full 2>&1; }", "", "", -1,
         "{ "},
        {"FullOutputErrorsIntoTheInput", {{"in.wav", ok16}}, "in.wav > /dev/full 2>> in.wav; }",
         "", "", -1, "{ "},
        // A reader gone before the first write, on a whole data chunk that
        // ends where the file does: nothing is left to dump, so 0.
        {"ReaderGoneBeforeTheFirstWrite", {{"p", "", Kind::Fifo}, {"in.wav", ok16}},
         "in.wav >&4; }", "", "", 0, readerGone},
        // A parent may leave standard output non-blocking; a slow reader then
        // still gets every byte.
        {"NonBlockingOutputSlowReader", {{"in.wav", threeBlocksFile}},
         "in.wav | { sleep 0.3; cat; }", threeBlocksText, "", 0,
         "$PELKORN_EMULATOR \"$PELKORN_TESTS\" --nonblocking-stdout "},

        // Standard streams closed by the parent. The input file must not take
        // their place; a closed standard output cannot be written.
        {"ClosedStdout", {{"in.wav", ok16}}, "in.wav >&-; }", "", dumpFailed, -1, "{ "},
        {"ClosedStdoutNothingToWrite", {{"in.wav", riff(fmt16 + chunk("data", ""))}},
         "in.wav >&-; }", "", "", 0, "{ "},
        {"ClosedStdin", {{"in.wav", ok16}}, "in.wav <&-", ok16Lines, "", 0},
        {"ClosedStderr", {{"in.wav", ok16}}, "in.wav 2>&-; }", ok16Lines, "", 0, "{ "},
        {"ClosedStderrMissingFile", {}, "missing.wav 2>&-; }", "", "", -1, "{ "},
#endif
    };
#ifndef _WIN32
    // Room for one descriptor beside the standard three: the one open file
    // is enough for a whole dump. (An emulator needs descriptors of its own.)
    if (emulator().empty())
        table.push_back({"FourDescriptors", {{"in.wav", ok16}}, "in.wav; }", ok16Lines, "", 0,
                         "{ ulimit -n 4; "});
#endif
    // clang-format on
    // Each message of the header scan, with only standard error appended to
    // the input: not a byte of it goes there. (Open failures, which need
    // another user or an injected fault, have a test of their own.)
    const struct {
        const char* message;
        std::string file;
    } scanFailures[] = {
        {"ReadFailed", "RIFF\x10"},
        {"NotRiff", "JUNK1234JUNK"},
        {"NoWave", riff(chunk("LIST", "hdrl"), "AVI ")},
        {"NoFmt", riff(data4 + fmt16)},
        {"NoData", riff(fmt16)},
    };
#ifdef _WIN32
    // (Through a second cmd.exe, as above.)
    const std::string grouped = "cmd /c \"", groupEnd = "\"";
#else
    const std::string grouped = "{ ", groupEnd = "; }";
#endif
    for (const auto& f : scanFailures)
        table.push_back({"ScanMessageNotIntoTheInput"s + f.message,
                         {{"in.wav", f.file}},
                         "in.wav 2>> in.wav" + groupEnd,
                         "",
                         "",
                         -1,
                         grouped});

    // The smallest whole file cut at every length inside and just past each
    // record the scan reads: the 12-byte file header (0 to 12), the "fmt "
    // header (to 20), the format block (to 36), the "data" header (to 44),
    // then inside the data.
    const std::string whole = riff(fmt16 + data4);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        Case c{"CutAt" + std::to_string(length),
               {{"in.wav", whole.substr(0, length)}},
               "in.wav",
               "",
               "",
               -1};
        if (length < 12)
            c.err = readFailed(static_cast<long long>(length));
        else if (length < 20 || (length >= 36 && length < 44))
            c.err = noData;  // a header cut short ends the walk
        else if (length >= 44)
            c.out = dumpFailed;  // no whole frame of the 4 declared bytes
        // From 20 to 35 the format block is short: no message at all.
        table.push_back(c);
    }

#ifndef _WIN32
    // Each sample path through each early end of the output, in one block
    // and in several (64 KiB into /dev/full, the pipe's size into a FIFO),
    // with a whole data chunk and one that claims 4 bytes more than the file
    // holds. A reader that leaves keeps the status the data gives, whether a
    // pipe's (EPIPE) or a TCP connection's, reset with bytes unread
    // (ECONNRESET). A failed output fails the dump: a full device, or a file
    // that reaches the file-size limit (512 bytes), which must not kill the
    // tool.
    enum class End { ReaderGone, FullOutput, FileSizeLimit, TcpReaderLeaves };
    const struct {
        End end;
        const char* name;
        std::string prefix;
        std::string args;
    } ends[] = {
        {End::ReaderGone, "ReaderGone", readerGone, "in.wav >&4; }"},
        {End::FullOutput, "FullOutput", "{ ", "in.wav > /dev/full; }"},
        {End::FileSizeLimit, "FileSizeLimit", "{ ulimit -f 1; ", "in.wav > out.txt; }"},
        {End::TcpReaderLeaves, "TcpReaderLeaves",
         "$PELKORN_EMULATOR \"$PELKORN_TESTS\" --tcp-reader-leaves ", "in.wav"},
    };
    for (int bits : {8, 16})
        for (const auto& end : ends)
            for (bool several : {false, true})
                for (bool whole : {true, false}) {
                    // The samples, and the first of them as values.
                    std::vector<int> values = bits == 8 ? range(0, 255) : range(-4, 3);
                    std::string samples = bits == 8 ? bytes(values) : samples16(values);
                    if (several) {
                        samples =
                            bits == 8 ? std::string(std::size_t{65536} * 4, 'x') : many + many;
                        values = bits == 8 ? std::vector<int>(16, 'x') : range(-32768, -32753);
                    }
                    std::size_t count = samples.size() / (bits / 8);
                    std::uint32_t declared = uint32_t(samples.size() + (whole ? 0 : 4));
                    std::vector<Fixture> files = {
                        {"in.wav", riff(chunk("fmt ", fmtBody(uint16_t(bits))) +
                                        chunk("data", declared, samples))}};
                    if (end.end == End::ReaderGone)
                        files.push_back({"p", "", Kind::Fifo});
                    // What the dump writes: its lines (the first few are
                    // enough past 100 bytes), and its message if the data is
                    // short.
                    std::size_t shownValues = std::min<std::size_t>(values.size(), 16);
                    std::string written = printed(
                        std::vector<int>(values.begin(), values.begin() + long(shownValues)));
                    std::size_t textSize = count / 2 * 17;
                    if (shownValues == count && !whole)
                        written += dumpFailed;
                    int dataStatus = whole ? 0 : -1;
                    Case c{"Early"s + end.name + std::to_string(bits) +
                               (several ? "SeveralBlocks" : "OneBlock") +
                               (whole ? "WholeData" : "ShortData"),
                           files,
                           end.args,
                           "",
                           "",
                           dataStatus,
                           end.prefix};
                    // Lines lost: the message cannot follow them, and
                    // standard error gets it.
                    if (end.end == End::FullOutput ||
                        (end.end == End::FileSizeLimit && textSize > 512)) {
                        c.status = -1;
                        c.err = dumpFailed;
                    }
                    if (end.end == End::TcpReaderLeaves)
                        c.out = written.substr(0, 100);  // what the reader took
                    table.push_back(c);
                }

    // A reader that leaves while the file position is past 2 GiB and past
    // 4 GiB: whether the frames still to come are in the file is told from
    // 64-bit positions. The chunk holds eight blocks of text, so that the
    // reader is found gone long before the last frame is read.
    std::string eightMany;
    for (int i = 0; i < 8; ++i)
        eightMany += many;
    for (bool past4GiB : {false, true})
        for (bool whole : {true, false})
            table.push_back(
                {"EarlyReaderGoneDataPast"s + (past4GiB ? "4GiB" : "2GiB") +
                     (whole ? "WholeData" : "ShortData"),
                 {{"in.wav", riff(fmt16) + (past4GiB ? hugeJunk : bigJunk), Kind::File,
                   past4GiB ? 44 + 0xFFFFFFFELL : 44 + 0x80000000LL,
                   chunk("data", uint32_t(eightMany.size() + (whole ? 0 : 4)), eightMany)},
                  {"p", "", Kind::Fifo}},
                 "in.wav >&4; }",
                 "",
                 "",
                 whole ? 0 : -1,
                 readerGone});
#endif
    return table;
}

// Byte for byte. On a difference: where it starts, and the bytes around it
// on both sides (gtest's own diff of two long texts takes memory by the
// square of their lines).
testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    size_t at =
        size_t(std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first -
               actual.begin());
    size_t from = at < 40 ? 0 : at - 40;
    return testing::AssertionFailure()
           << "differ at byte " << at << " (" << actual.size() << " bytes, expected "
           << expected.size()
           << ")\n    actual: " << testing::PrintToString(actual.substr(from, 80))
           << "\n  expected: " << testing::PrintToString(expected.substr(from, 80));
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class Tool : public InFolder, public testing::WithParamInterface<Case> {};

TEST_P(Tool, WritesExactlyTheExpectedBytes)
{
    const Case& c = GetParam();
    enter(c.name);
    for (const Fixture& f : c.files)
        ASSERT_NO_FATAL_FAILURE(make(f));
    Outcome r = run(c.prefix, c.args);
    EXPECT_TRUE(sameBytes(r.out, text(c.out))) << "standard output";
    EXPECT_TRUE(sameBytes(r.err, text(c.err))) << "standard error";
    EXPECT_EQ(r.status, status(c.status));
    // The tool writes no files: each input is as it was made. (The sparse
    // ones are left out: reading gigabytes back would cost far more.)
    for (const Fixture& f : c.files)
        if (f.kind == Kind::File && f.tail.empty())
            EXPECT_TRUE(sameBytes(slurp(pathOf(f.name)), f.bytes)) << f.name << " changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, Tool, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

#ifndef _WIN32
// A reader that leaves early must not kill the dump or change its status: the
// status is still 0 for a whole data chunk and -1 for a short one. The dump
// stops with its reader: two seconds of CPU are far too few to format the
// 4 GiB chunk.
TEST_F(InFolder, ReaderLeavingEarlyKeepsTheStatus)
{
    enter("ReaderLeavingEarly");
    std::vector<int> values = range(-32768, 32767);
    for (int i = 0; i < 5; ++i)
        values.insert(values.end(), values.begin(), values.begin() + 65536);
    const std::string data = samples16(values);
    const std::string fmt16 = chunk("fmt ", fmtBody(16));
    // A 4 GiB data chunk of silence in a sparse file, 18 GB of text.
    const std::string huge = riff(fmt16 + chunk("data", 0xFFFFFFFCu, ""));
    struct {
        Fixture file;
        std::string text;
        int status;
    } runs[] = {
        {{"in.wav", riff(fmt16 + chunk("data", data))}, printed(values), 0},
        {{"in.wav", riff(fmt16 + chunk("data", uint32_t(data.size() + 4), data))},
         printed(values),
         status(-1)},
        {{"in.wav", huge, Kind::File, 44 + 0xFFFFFFFBLL, "\0"s}, printed(std::vector(14, 0)), 0},
    };
    for (const auto& [file, text, expected] : runs) {
        fs::remove("in.wav");
        ASSERT_NO_FATAL_FAILURE(make(file));
        Outcome r = run("{ ulimit -t 2; ", "in.wav; echo $? > status.txt; } | head -c 100");
        EXPECT_EQ(r.out, text.substr(0, 100));
        EXPECT_EQ(std::strtol(slurp("status.txt").c_str(), nullptr, 10), expected);
    }
}
#endif

#ifndef _WIN32
// The reads, however they return: reads interrupted by a signal (EINTR, as a
// FUSE or network file system or a signal handler gives them) are tried
// again, and the dump ends with every line and status 0; reads that come
// back empty before the data's end, and a file whose data ends early, end
// the dump at once, failed. Each run's CPU time is bounded, so that a loop
// that never ends fails within seconds. (With strace, not under an
// emulator.)
TEST_F(InFolder, ReadsEndTheDumpRightlyHoweverTheyReturn)
{
    bool hung = false;
    if (!emulator().empty() || shell("command -v strace > /dev/null", &hung) != 0)
        GTEST_SKIP() << "strace is not installed, or would trace the emulator";
    enter("Reads");
    const std::vector<int> values = everySixteenBitValue(4);
    const std::string samples = samples16(values);
    const std::string fmt16 = chunk("fmt ", fmtBody(16));
    ASSERT_NO_FATAL_FAILURE(make({"in.wav", wav(16, samples)}));
    ASSERT_NO_FATAL_FAILURE(
        make({"cut.wav", riff(fmt16 + chunk("data", uint32_t(samples.size() + 4), samples))}));
    const std::string traced = "ulimit -t 10; ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" "
                               "strace -f --quiet=attach,exit,path-resolution -o /dev/null "
                               "-e trace=pread64 ";
    const std::string failed = sjis("wavDataWriteでエラー発生.\n");
    const struct {
        const char* name;
        std::string injected;  // strace's
        std::string file;
        bool whole;  // every line, status 0
    } runs[] = {
        {"interrupted reads", "-e inject=pread64:error=EINTR:when=1..3", "in.wav", true},
        {"interrupted reads of a file whose data ends early",
         "-e inject=pread64:error=EINTR:when=1..3", "cut.wav", false},
        {"a file whose data ends early", "", "cut.wav", false},
        {"empty reads before the end", "-e inject=pread64:retval=0:when=2+", "in.wav", false},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        Outcome o = run(traced + "-P " + r.file + " " + r.injected + " ", r.file);
        EXPECT_EQ(o.status, status(r.whole ? 0 : -1));
        EXPECT_EQ(o.err, "");
        if (r.whole)
            EXPECT_TRUE(sameBytes(o.out, printed(values)));
        else if (r.injected.find("retval") == std::string::npos)
            EXPECT_TRUE(sameBytes(o.out, printed(values) + failed));
        else
            EXPECT_TRUE(o.out.ends_with(failed));
    }
}

// What the input lies on is resolved once a run, whichever streams ask:
// with both standard streams in files (a failed dump asks for each), the
// tool reads no more of sysfs and proc than with standard error on the null
// device, which is never asked about. (With strace, not under an emulator.)
TEST_F(InFolder, WhatTheInputLiesOnIsResolvedOnceARun)
{
    bool hung = false;
    if (!emulator().empty() || shell("command -v strace > /dev/null", &hung) != 0)
        GTEST_SKIP() << "strace is not installed, or would trace the emulator";
    enter("ResolvedOnce");
    ASSERT_NO_FATAL_FAILURE(make(
        {"cut.wav", riff(chunk("fmt ", fmtBody(16)) + chunk("data", 12, samples16({3, 4, 5})))}));
    auto opens = [&](const std::string& errors) {
        shell("ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq -o trace.txt "
              "-e trace=open,openat \"" +
                  tool().string() + "\" cut.wav > out.txt 2> " + errors,
              &hung);
        std::istringstream trace(slurp("trace.txt"));
        int count = 0;
        for (std::string line; std::getline(trace, line);)
            count += line.find("\"/sys/") != std::string::npos ||
                     line.find("\"/proc/self/mountinfo\"") != std::string::npos ||
                     line.find("\"/proc/filesystems\"") != std::string::npos;
        return count;
    };
    const int once = opens("/dev/null");
    EXPECT_GT(once, 0) << "nothing of the input's file system was read";
    EXPECT_EQ(opens("err.txt"), once);
}

// Faults that no output gives on demand, injected with strace: a broken pipe
// or a reset from a regular file (a FUSE file system may say either) is a
// failed output, not a reader that left; and a close of standard output that
// fails, as NFS may report a lost write, fails a whole dump. The text is
// three blocks into a file, so that the second write is the second block.
// Left out where strace is missing, and under an emulator, which strace
// would trace instead.
TEST_F(InFolder, InjectedFaultsFailTheDump)
{
    if (!emulator().empty())
        GTEST_SKIP() << "strace would trace the emulator";
    bool hung = false;
    if (shell("command -v strace > /dev/null", &hung) != 0)
        GTEST_SKIP() << "strace is not installed";
    enter("InjectedFaults");
    const std::vector<int> values = everySixteenBitValue(4);
    ASSERT_NO_FATAL_FAILURE(make({"in.wav", wav(16, samples16(values))}));
    const std::size_t blockFrames = (std::size_t{1} << 20) / 17;
    const std::string firstBlock =
        printed(std::vector<int>(values.begin(), values.begin() + long(2 * blockFrames)));
    // LeakSanitizer cannot work under a tracer.
    const std::string strace = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq ";
    // Standard output is closed after the loader's and the C library's own
    // closes, which differ from build to build: a traced run counts them.
    // strace counts each thread's calls apart: those of the thread that
    // closes standard output.
    run(strace + "-o closes.txt -e trace=close ", "in.wav");
    std::vector<std::string> calls;
    std::istringstream closes(slurp("closes.txt"));
    for (std::string line; std::getline(closes, line);)
        if (line.find("close(") != std::string::npos)
            calls.push_back(line);
    auto last = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
        return c.find("close(1") != std::string::npos;
    });
    ASSERT_NE(last, calls.end()) << "no close of standard output in closes.txt";
    const std::string thread = last->substr(0, last->find(' '));
    auto closeOfOutput = std::count_if(calls.begin(), last + 1, [&](const std::string& c) {
        return c.substr(0, c.find(' ')) == thread;
    });
    const struct {
        const char* name;
        std::string inject;
        std::string out;
    } runs[] = {
        {"EPIPE from a file", "write:error=EPIPE:when=2", firstBlock + dumpFailed},
        {"ECONNRESET from a file", "write:error=ECONNRESET:when=2", firstBlock + dumpFailed},
        {"the close of standard output fails",
         "close:error=EIO:when=" + std::to_string(closeOfOutput), printed(values)},
    };
    // A message that standard output could not take, standard error gets.
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        Outcome o = run(strace + "-o /dev/null -e inject=" + r.inject + " ", "in.wav");
        // Where the main thread has written before (AddressSanitizer's own
        // writes), its message is its second write and fails too: the
        // message may be missing, and nothing else.
        bool messageLost = r.out.ends_with(dumpFailed) && o.out + dumpFailed == r.out;
        bool closeFailed = !r.out.ends_with(dumpFailed);
        EXPECT_TRUE(messageLost || sameBytes(o.out, r.out));
        EXPECT_EQ(o.err, messageLost || closeFailed ? dumpFailed : "");
        EXPECT_EQ(o.status, status(-1));
    }
    // Nor does it go into the input, where standard error is the input.
    Outcome o = run("{ " + strace + "-o /dev/null -e inject=close:error=EIO:when=" +
                        std::to_string(closeOfOutput) + " ",
                    "in.wav 2>> in.wav; }");
    EXPECT_TRUE(sameBytes(o.out, printed(values)));
    EXPECT_TRUE(sameBytes(slurp("in.wav"), wav(16, samples16(values)))) << "in.wav changed";
    EXPECT_EQ(o.status, status(-1));
}
#endif

#ifdef _WIN32
// The name cases mean something only in the code page they were meant for:
// under Wine a Japanese locale gives 932, the default one 1252, and a locale
// that the system lacks would silently give 1252 too.
TEST(Windows, CodePageIsTheLocales)
{
    const char* locale = std::getenv("LC_ALL");
    if (locale == nullptr)
        GTEST_SKIP() << "LC_ALL is not set";
    EXPECT_EQ(GetACP(), std::string_view(locale).starts_with("ja_JP") ? 932u : 1252u) << locale;
}

// A reader gone before the first write: the pipe's read end is closed before
// the tool starts. The status is the one the data gives, in one block and in
// several.
TEST_F(InFolder, ReaderGoneKeepsTheStatusOnWindows)
{
    enter("ReaderGoneWindows");
    const std::string fmt16 = chunk("fmt ", fmtBody(16));
    const std::string many = samples16(range(-32768, 32767));
    const struct {
        std::string name;
        std::string file;
        DWORD status;
    } runs[] = {
        {"one block, whole data", ok16, 0},
        {"one block, short data", riff(fmt16 + chunk("data", 16, samples16({1, 2}))), DWORD(-1)},
        {"several blocks, whole data", riff(fmt16 + chunk("data", many)), 0},
        {"several blocks, short data", riff(fmt16 + chunk("data", uint32_t(many.size() + 4), many)),
         DWORD(-1)},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        fs::remove("in.wav");
        ASSERT_NO_FATAL_FAILURE(make({"in.wav", r.file}));
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
        CloseHandle(readEnd);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = writeEnd;
        startup.hStdError = writeEnd;
        std::wstring command = L"\"" + tool().wstring() + L"\" in.wav";
        PROCESS_INFORMATION child{};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &child));
        CloseHandle(writeEnd);
        ASSERT_EQ(WaitForSingleObject(child.hProcess, kLivenessSeconds * 1000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(child.hProcess, &code);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        EXPECT_EQ(code, r.status);
    }
}

// A failure's status is -1, all 32 bits set, as a Windows console shows it.
TEST_F(InFolder, ConsoleSeesMinusOne)
{
    enter("ConsoleSeesMinusOne");
    Outcome r = run("cmd /v:on /c \"", "& echo [!ERRORLEVEL!]\"");
    EXPECT_EQ(r.out.substr(0, 4), "[-1]");
    EXPECT_EQ(r.err, text(usage()));
}
#endif

#ifndef _WIN32
// The tool as a user whom access rights bind. Root reads anything, so as root
// (as in CI) the tool runs as nobody, from a copy in the case's folder, which
// nobody can reach whatever the rights of the folders above.
struct Unprivileged {
    std::string prefix;  // shell text before the tool
    fs::path program;
};

Unprivileged unprivileged()
{
    if (::geteuid() != 0)
        return {"", tool()};
    fs::permissions(".", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(tool(), "pelkorn");
    return {"setpriv --reuid=65534 --regid=65534 --clear-groups ", "./pelkorn"};
}

// Access rights that forbid reading.
TEST_F(InFolder, UnreadableFileCannotBeOpened)
{
    enter("Unreadable");
    ASSERT_NO_FATAL_FAILURE(make({"in.wav", ok16}));
    fs::permissions("in.wav", fs::perms::none);
    const auto [prefix, program] = unprivileged();
    Outcome r = run(prefix, "in.wav", program);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, cannotOpen("in.wav"));
    EXPECT_EQ(r.status, status(-1));
}
#endif

#ifndef _WIN32
// An input that exists but cannot be opened gets no message either: what the
// name leads to is known without opening it. Its access rights forbid
// reading (write-only, so that the shell can still append to it; as root the
// tool runs as nobody), or the open fails for want of a descriptor (EMFILE,
// injected with strace where it is installed, and not under an emulator).
// Standard error appended to the input leaves it as it was; into a file of
// its own, the message says that the input cannot be opened.
TEST_F(InFolder, AnInputThatCannotBeOpenedGetsNoMessageIntoItself)
{
    enter("CannotOpenIntoItself");
    const auto [prefix, program] = unprivileged();
    bool hung = false;
    const bool strace = emulator().empty() && shell("command -v strace > /dev/null", &hung) == 0;
    const struct {
        const char* name;
        bool unreadable;
        std::string prefix;
    } ways[] = {
        {"unreadable", true, prefix},
        {"no descriptor left", false,
         "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f "
         "--quiet=attach,exit,path-resolution -o /dev/null -P in.wav -e trace=openat "
         "-e inject=openat:error=EMFILE "},
    };
    for (const auto& way : ways) {
        if (!way.unreadable && !strace)
            continue;
        for (bool intoInput : {false, true}) {
            SCOPED_TRACE(testing::Message() << way.name << (intoInput ? ", 2>> in.wav" : ""));
            fs::remove("in.wav");
            ASSERT_NO_FATAL_FAILURE(make({"in.wav", ok16}));
            if (way.unreadable)
                fs::permissions("in.wav", fs::perms::owner_write | fs::perms::group_write |
                                              fs::perms::others_write);
            Outcome r =
                run("{ " + way.prefix, intoInput ? "in.wav 2>> in.wav; }" : "in.wav; }", program);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, intoInput ? "" : cannotOpen("in.wav"));
            EXPECT_EQ(r.status, status(-1));
            fs::permissions("in.wav", fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_TRUE(sameBytes(slurp("in.wav"), ok16)) << "in.wav changed";
        }
    }
}

// A FIFO is never opened: a writer waiting in its own open for a reader would
// be released, and then meet a reader that is gone. Neither the name of a
// FIFO, nor a FIFO put in the file's place while the tool looks at the name
// (strace holds each look up while the test swaps it in; not under an
// emulator): what the look found is what is opened.
TEST_F(InFolder, AFifoIsNeverOpened)
{
    enter("FifoNeverOpened");
    bool hung = false;
    const bool strace = emulator().empty() && shell("command -v strace > /dev/null", &hung) == 0;
    const struct {
        const char* name;
        std::string prefix;
        std::string args;
        int status;
    } runs[] = {
        {"the name of a FIFO", "", "ff", -1},
        {"a FIFO put in the name's place during the look",
         strace ? "{ (sleep 0.5; mv ff in.wav) & ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" "
                  "strace -f --quiet=attach,exit,path-resolution -o /dev/null -P in.wav "
                  "-e trace=openat,newfstatat,statx "
                  "-e inject=openat,newfstatat,statx:delay_exit=1500000 "
                : "",
         "in.wav; s=$?; wait; exit $s; }", -1},
    };
    for (const auto& r : runs) {
        if (r.args != "ff" && !strace)
            continue;
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(make({"in.wav", ok16}));
        ASSERT_EQ(::mkfifo("ff", 0600), 0);
        pid_t writer = ::fork();
        if (writer == 0) {
            int fd = ::open("ff", O_WRONLY);
            ::_exit(fd >= 0 ? 7 : 8);
        }
        ASSERT_GT(writer, 0);
        // The kernel names where a process waits; a writer waiting for a
        // reader waits in the FIFO's open.
        auto waitingInOpen = [writer] {
            std::ifstream in("/proc/" + std::to_string(writer) + "/wchan");
            std::string where;
            in >> where;
            return where == "wait_for_partner" || where == "fifo_open";
        };
        for (int i = 0; i < 2000 && !waitingInOpen(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!waitingInOpen()) {
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
            GTEST_SKIP() << "this kernel does not say where the writer waits";
        }
        Outcome o = run(r.prefix, r.args);
        EXPECT_EQ(o.status, status(r.status));
        // A writer released now would end within moments.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(::waitpid(writer, nullptr, WNOHANG), 0) << "the writer was released";
        EXPECT_TRUE(waitingInOpen());
        // Released by a reader of the test's own, it ends as it should.
        const char* fifo = fs::exists("ff") ? "ff" : "in.wav";
        int reader = ::open(fifo, O_RDONLY | O_NONBLOCK);
        int raw = 0;
        ::waitpid(writer, &raw, 0);
        ::close(reader);
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 7);
        fs::remove("ff");
        fs::remove("in.wav");
    }
}

// What a root test sets up (loop devices, mounts), undone last first when
// it ends. A step that fails fails the test, naming the step: a row never
// passes because its setup could not be made.
struct Rig {
    std::vector<std::string> undo;
    bool hung = false;

    Rig() = default;
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;
    ~Rig()
    {
        for (auto u = undo.rbegin(); u != undo.rend(); ++u)
            shell(*u + " 2> /dev/null", &hung);
    }

    bool step(const std::string& line)
    {
        if (shell(line, &hung) == 0)
            return true;
        ADD_FAILURE() << "cannot set up: " << line;
        return false;
    }

    // A loop device (losetup's options and backing), or "".
    std::string loop(const std::string& options)
    {
        fs::remove("loop.txt");
        if (!step("losetup -f --show " + options + " > loop.txt"))
            return {};
        std::string device = slurp("loop.txt");
        device = device.substr(0, device.find('\n'));
        undo.push_back("losetup -d " + device);
        return device;
    }

    // A node for each partition of a loop disk set up with -P, made here
    // where no udev makes them: part1, part2, ...
    bool partitions(const std::string& disk, int count)
    {
        const std::string sys = "/sys/block/" + disk.substr(disk.rfind('/') + 1) + "/" +
                                disk.substr(disk.rfind('/') + 1) + "p";
        if (!step("[ -e " + sys + std::to_string(count) + " ] || partx -a " + disk))
            return false;
        return step("for i in $(seq " + std::to_string(count) +
                    "); do rm -f part$i && mknod part$i b $(tr : ' ' < " + sys +
                    "$i/dev) || exit 1; done");
    }

    // A mount of `what` on the folder `at` (made first, with `mkfs` where
    // given).
    bool mount(const std::string& mkfs, const std::string& what, const std::string& at,
               const std::string& options = "")
    {
        if (!step((mkfs.empty() ? "" : mkfs + " " + what + " > /dev/null && ") + "mkdir -p " + at +
                  " && mount " + options + " " + what + " " + at))
            return false;
        undo.push_back("umount " + at);
        return true;
    }

    // Undoes a step now (an undo line: "umount AT", "losetup -d DEVICE"),
    // and not again at the end.
    bool undoNow(const std::string& line)
    {
        auto u = std::find(undo.begin(), undo.end(), line);
        if (u != undo.end())
            undo.erase(u);
        return step(line);
    }
};

// Runs the tool on `input` with `output`, and checks its status and what it
// said (a refusal is the tool's own message, never the shell's or the
// kernel's), and the input as read back past the cache (`direct`: a file
// system that reads no file so, such as erofs, is read as any file).
void expectOutput(const std::string& input, const std::string& output, bool refused,
                  const std::string& bytes, bool direct = true)
{
    SCOPED_TRACE(input + " " + output);
    Outcome o = run("{ ", input + " " + output + "; }");
    EXPECT_EQ(o.err, refused ? outputIsInput : "");
    EXPECT_EQ(o.status, status(refused ? -1 : 0));
    bool hung = false;
    shell(std::string("sync; dd if=") + input + (direct ? " iflag=direct" : "") +
              " bs=1M status=none > back.bin",
          &hung);
    EXPECT_TRUE(sameBytes(slurp("back.bin"), bytes)) << input << " changed";
}

// As root, with loop devices: "" where the test can run, else why not.
std::string rootWithLoopDevices()
{
    bool hung = false;
    if (::geteuid() != 0)
        return "needs root";
    if (shell("command -v losetup sfdisk partx mkfs.ext2 e2fsck dd > /dev/null", &hung) != 0)
        return "needs losetup, sfdisk, partx, dd and e2fsprogs (tools/deps.sh)";
    if (!fs::exists("/dev/loop-control"))
        return "this kernel has no loop devices";
    return {};
}

// Whether the kernel has the file system (loading its module if need be).
bool kernelHas(const std::string& type)
{
    bool hung = false;
    return shell("grep -qw " + type + " /proc/filesystems || { modprobe " + type +
                     " 2> /dev/null && grep -qw " + type + " /proc/filesystems; }",
                 &hung) == 0;
}

const std::string kStackInput =
    riff(chunk("fmt ", fmtBody(16)) + chunk("data", samples16(range(-32768, 32767))));

TEST_F(InFolder, ALoopDeviceBackedByTheInputIsTheInput)
{
    if (const std::string lacking = rootWithLoopDevices(); !lacking.empty())
        GTEST_SKIP() << lacking;
    enter("LoopDevice");
    ASSERT_NO_FATAL_FAILURE(make({"in.wav", kStackInput}));
    Rig rig;
    const std::string device = rig.loop("in.wav");
    ASSERT_FALSE(device.empty());
    Outcome r = run("{ ", "in.wav > " + device + "; }");
    EXPECT_EQ(r.err, outputIsInput);
    EXPECT_EQ(r.status, status(-1));
    EXPECT_TRUE(sameBytes(slurp("in.wav"), kStackInput)) << "in.wav changed";
}

// Every device and file that the input's file system is built on writes
// under it: the partition that holds it, the whole disk of that partition
// and the image file behind a loop device. Each is refused as the input,
// and the partition table and the file system stay whole; a device or a
// file outside that stack takes the dump. (As root, where loop devices and
// mounts can be had.)
TEST_F(InFolder, TheDevicesUnderTheInputAreTheInput)
{
    if (const std::string lacking = rootWithLoopDevices(); !lacking.empty())
        GTEST_SKIP() << lacking;
    bool hung = false;
    enter("DeviceStack");
    // A disk image with one partition at sector 63, as old tools made them,
    // and another image that holds nothing of the input.
    ASSERT_EQ(shell("truncate -s 8M disk.img other.img", &hung), 0);
    Rig rig;
    ASSERT_TRUE(rig.step("echo 'start=63, type=83' | sfdisk -q disk.img"));
    const std::string disk = rig.loop("-P disk.img");
    const std::string other = rig.loop("other.img");
    ASSERT_TRUE(rig.partitions(disk, 1));
    ASSERT_TRUE(rig.mount("mkfs.ext2 -q", "part1", "mnt"));
    // Enough text to reach past the boot block into the file system's own.
    const std::string& file = kStackInput;
    ASSERT_NO_FATAL_FAILURE(make({"mnt/x.wav", file}));
    const std::string lines = printed(range(-32768, 32767));
    const struct {
        const char* name;
        std::string output;  // the redirection
        bool refused;
    } runs[] = {
        {"the partition", "> part1", true},
        {"the partition's whole disk", "> " + disk, true},
        {"the loop device's image, read and written", "1<> disk.img", true},
        {"the loop device's image, appended to", ">> disk.img", true},
        {"another loop device", "> " + other, false},
        {"the null device", "> /dev/null", false},
        {"a file in the same file system", "> mnt/out.txt", false},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        expectOutput("mnt/x.wav", r.output, r.refused, file);
    }
    EXPECT_TRUE(sameBytes(slurp("mnt/out.txt"), lines));
    EXPECT_EQ(shell("partx --show " + disk + " > /dev/null 2>&1", &hung), 0)
        << "the partition table is gone";
    ASSERT_TRUE(rig.undoNow("umount mnt"));
    EXPECT_EQ(shell("e2fsck -fn part1 > /dev/null 2>&1", &hung), 0) << "the file system is damaged";
}

// Logical volumes as device-mapper lays them out: linear ranges of one
// physical volume (a loop device). The input on the first; the second, apart
// from it, is written; one across it and the physical volume are refused,
// and the first volume's file system stays whole. (As root, where the kernel
// has device-mapper.)
TEST_F(InFolder, LogicalVolumesApartAreWritten)
{
    if (const std::string lacking = rootWithLoopDevices(); !lacking.empty())
        GTEST_SKIP() << lacking;
    bool hung = false;
    if (shell("command -v dmsetup > /dev/null", &hung) != 0)
        GTEST_SKIP() << "needs dmsetup (tools/deps.sh)";
    if (shell("dmsetup version > /dev/null 2>&1", &hung) != 0)
        GTEST_SKIP() << "this kernel has no device-mapper";
    enter("LogicalVolumes");
    ASSERT_EQ(shell("truncate -s 64M pv.img", &hung), 0);
    Rig rig;
    const std::string pv = rig.loop("pv.img");
    const std::string group = "pelkorn-" + std::to_string(::getpid());
    // Three volumes of 16 MiB: at 1 MiB, at 17 MiB, and one across both.
    const struct {
        std::string name;
        int start;  // in sectors of the physical volume
    } volumes[] = {
        {group + "-home", 2048}, {group + "-scratch", 34816}, {group + "-across", 18432}};
    for (const auto& v : volumes) {
        ASSERT_TRUE(rig.step("echo '0 32768 linear " + pv + " " + std::to_string(v.start) +
                             "' | dmsetup create " + v.name));
        rig.undo.push_back("dmsetup remove " + v.name);
    }
    const std::string home = "/dev/mapper/" + volumes[0].name;
    ASSERT_TRUE(rig.mount("mkfs.ext2 -q", home, "mh"));
    ASSERT_NO_FATAL_FAILURE(make({"mh/x.wav", kStackInput}));
    expectOutput("mh/x.wav", "> /dev/mapper/" + volumes[1].name, false, kStackInput);
    expectOutput("mh/x.wav", "> /dev/mapper/" + volumes[2].name, true, kStackInput);
    expectOutput("mh/x.wav", "> " + pv, true, kStackInput);
    expectOutput("mh/x.wav", "1<> pv.img", true, kStackInput);
    ASSERT_TRUE(rig.undoNow("umount mh"));
    EXPECT_EQ(shell("e2fsck -fn " + home + " > /dev/null 2>&1", &hung), 0)
        << "the file system is damaged";
}

// Each side resolved to what it writes, as root with loop devices: a loop
// device on a loop device, an output loop device over the input's device, a
// deleted backing file behind a hard link, and a file system in an image on
// another loop device's file system are refused, the input read back past
// the cache unchanged; another partition of the input's disk and a slice of
// its image apart from the input's are written, and one across it refused.
TEST_F(InFolder, TheInputsStackIsComparedWithWhatTheOutputWrites)
{
    bool hung = false;
    if (const std::string lacking = rootWithLoopDevices(); !lacking.empty())
        GTEST_SKIP() << lacking;
    enter("StackBothSides");
    const std::string& file = kStackInput;
    ASSERT_EQ(shell("truncate -s 16M a.img deleted.img parts.img && truncate -s 64M slices.img "
                    "&& truncate -s 32M outer.img && ln deleted.img link.img",
                    &hung),
              0);
    Rig rig;
    const std::string ext2 = "mkfs.ext2 -q -F";
    // A loop device on a loop device, holding the input; and a third over
    // the second.
    const std::string a = rig.loop("a.img");
    const std::string onA = rig.loop(a);
    ASSERT_TRUE(rig.mount(ext2, onA, "m1"));
    ASSERT_NO_FATAL_FAILURE(make({"m1/x.wav", file}));
    const std::string overOnA = rig.loop(onA);
    expectOutput("m1/x.wav", "> " + a, true, file);
    expectOutput("m1/x.wav", "> " + overOnA, true, file);
    // A deleted backing file, and a hard link to it as the output.
    const std::string deleted = rig.loop("deleted.img");
    fs::remove("deleted.img");
    ASSERT_TRUE(rig.mount(ext2, deleted, "m2"));
    ASSERT_NO_FATAL_FAILURE(make({"m2/x.wav", file}));
    expectOutput("m2/x.wav", "1<> link.img", true, file);
    // Slices of one image: the input in the first 32 MiB.
    const std::string first = rig.loop("--sizelimit 32M slices.img");
    const std::string after = rig.loop("-o 32M slices.img");
    const std::string across = rig.loop("-o 16M --sizelimit 32M slices.img");
    ASSERT_TRUE(rig.mount(ext2, first, "m3"));
    ASSERT_NO_FATAL_FAILURE(make({"m3/x.wav", file}));
    expectOutput("m3/x.wav", "> " + after, false, file);
    expectOutput("m3/x.wav", "> " + across, true, file);
    // Two partitions of a loop device's image, the input on the first.
    ASSERT_TRUE(rig.step("printf 'start=2048, size=8192\nstart=10240\n' | sfdisk -q parts.img"));
    const std::string parts = rig.loop("-P parts.img");
    ASSERT_TRUE(rig.partitions(parts, 2));
    ASSERT_TRUE(rig.mount(ext2, "part1", "m4"));
    ASSERT_NO_FATAL_FAILURE(make({"m4/x.wav", file}));
    expectOutput("m4/x.wav", "> part2", false, file);
    expectOutput("m4/x.wav", "> " + parts, true, file);
    // Two levels: a file system on loop device B, whose image lies in the
    // file system on loop device A. A is refused, and its file system stays
    // whole.
    const std::string outer = rig.loop("outer.img");
    ASSERT_TRUE(rig.mount(ext2, outer, "m5"));
    ASSERT_TRUE(rig.step("truncate -s 8M m5/inner.img"));
    const std::string inner = rig.loop("m5/inner.img");
    ASSERT_TRUE(rig.mount(ext2, inner, "m6"));
    ASSERT_NO_FATAL_FAILURE(make({"m6/x.wav", file}));
    expectOutput("m6/x.wav", "> " + outer, true, file);
    ASSERT_TRUE(rig.undoNow("umount m6"));
    ASSERT_TRUE(rig.undoNow("losetup -d " + inner));
    ASSERT_TRUE(rig.undoNow("umount m5"));
    EXPECT_EQ(shell("e2fsck -fn outer.img > /dev/null 2>&1", &hung), 0)
        << "the outer file system is damaged";
}

// A btrfs lies on every device of the file system, in any subvolume: the
// image of its loop device (the input at the top and in a nested
// subvolume), the whole disk of the partition it is made on, the second
// image of one over two devices. Each image passes btrfs check after. A file
// beside the input, another partition of the disk, the null device, a pipe
// and a file on tmpfs are written. (As root, where the kernel has btrfs, and
// not under qemu-user, which passes on none of its ioctls.)
TEST_F(InFolder, ABtrfsLiesOnAllItsDevices)
{
    bool hung = false;
    if (const std::string lacking = rootWithLoopDevices(); !lacking.empty())
        GTEST_SKIP() << lacking;
    if (shell("command -v mkfs.btrfs btrfs > /dev/null", &hung) != 0)
        GTEST_SKIP() << "needs btrfs-progs (tools/deps.sh)";
    if (!kernelHas("btrfs"))
        GTEST_SKIP() << "this kernel has no btrfs";
    if (!emulator().empty())
        GTEST_SKIP() << "qemu-user passes on no btrfs ioctl (BTRFS_IOC_FS_INFO)";
    enter("Btrfs");
    const std::string& file = kStackInput;
    const std::string lines = printed(range(-32768, 32767));
    const std::string btrfs = "mkfs.btrfs -q -f";
    ASSERT_EQ(
        shell("truncate -s 128M b.img first.img second.img && truncate -s 192M disk.img", &hung),
        0);
    {
        Rig rig;
        const std::string b = rig.loop("b.img");
        ASSERT_TRUE(rig.mount(btrfs, b, "mb"));
        ASSERT_TRUE(rig.step("btrfs -q subvolume create mb/sub > /dev/null && btrfs -q "
                             "subvolume create mb/sub/nested > /dev/null"));
        ASSERT_NO_FATAL_FAILURE(make({"mb/in.wav", file}));
        ASSERT_NO_FATAL_FAILURE(make({"mb/sub/nested/in.wav", file}));
        for (const char* input : {"mb/in.wav", "mb/sub/nested/in.wav"}) {
            expectOutput(input, "1<> b.img", true, file);
            expectOutput(input, ">> b.img", true, file);
            expectOutput(input, "> mb/sub/beside.txt", false, file);
            EXPECT_TRUE(sameBytes(slurp("mb/sub/beside.txt"), lines));
            expectOutput(input, "> /dev/null", false, file);
            expectOutput(input, "| cat > piped.txt", false, file);
            EXPECT_TRUE(sameBytes(slurp("piped.txt"), lines));
            if (fs::exists("/dev/shm"))
                expectOutput(input, "> /dev/shm/pelkorn-" + std::to_string(::getpid()) + ".txt",
                             false, file);
        }
        fs::remove("/dev/shm/pelkorn-" + std::to_string(::getpid()) + ".txt");
        ASSERT_TRUE(rig.undoNow("umount mb"));
    }
    EXPECT_EQ(shell("btrfs check --readonly b.img > /dev/null 2>&1", &hung), 0)
        << "b.img's file system is damaged";
    {
        // btrfs on the second partition of a disk.
        Rig rig;
        ASSERT_TRUE(rig.step("printf 'start=2048, size=32768\nstart=34816\n' | sfdisk -q "
                             "disk.img"));
        const std::string disk = rig.loop("-P disk.img");
        ASSERT_TRUE(rig.partitions(disk, 2));
        ASSERT_TRUE(rig.mount(btrfs, "part2", "md"));
        ASSERT_NO_FATAL_FAILURE(make({"md/in.wav", file}));
        expectOutput("md/in.wav", "1<> " + disk, true, file);
        expectOutput("md/in.wav", "1<> disk.img", true, file);
        expectOutput("md/in.wav", "> part1", false, file);
        ASSERT_TRUE(rig.undoNow("umount md"));
        EXPECT_EQ(shell("partx --show " + disk + " > /dev/null 2>&1", &hung), 0)
            << "the partition table is gone";
        EXPECT_EQ(shell("btrfs check --readonly part2 > /dev/null 2>&1", &hung), 0)
            << "the partition's file system is damaged";
    }
    {
        // btrfs over two devices, data and metadata on both.
        Rig rig;
        const std::string first = rig.loop("first.img");
        const std::string second = rig.loop("second.img");
        ASSERT_TRUE(
            rig.step(btrfs + " -d raid1 -m raid1 " + first + " " + second + " > /dev/null"));
        ASSERT_TRUE(rig.mount("", first, "mr", "-o device=" + second));
        ASSERT_NO_FATAL_FAILURE(make({"mr/in.wav", file}));
        expectOutput("mr/in.wav", "1<> second.img", true, file);
        expectOutput("mr/in.wav", "1<> first.img", true, file);
        ASSERT_TRUE(rig.undoNow("umount mr"));
    }
    EXPECT_EQ(shell("btrfs check --readonly first.img > /dev/null 2>&1", &hung), 0)
        << "the two-device file system is damaged";
}

// A file system mounted straight from an image file, with no loop device
// (erofs), lies on that file: the image is refused as the output, and stays
// as it was. (As root, where the kernel mounts erofs from a file.)
TEST_F(InFolder, AnImageMountedStraightIsTheInput)
{
    bool hung = false;
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    if (shell("command -v mkfs.erofs > /dev/null", &hung) != 0)
        GTEST_SKIP() << "needs erofs-utils (tools/deps.sh)";
    if (!kernelHas("erofs"))
        GTEST_SKIP() << "this kernel has no erofs";
    enter("ImageMountedStraight");
    fs::create_directory("tree");
    ASSERT_NO_FATAL_FAILURE(make({"tree/in.wav", kStackInput}));
    ASSERT_EQ(shell("mkfs.erofs --quiet e.erofs tree && cp e.erofs copy.erofs && mkdir me", &hung),
              0);
    const std::string image = fs::absolute("e.erofs").string();
    const std::string at = fs::absolute("me").string();
    Rig rig;
    if (::mount(image.c_str(), at.c_str(), "erofs", MS_RDONLY, nullptr) != 0) {
        if (errno == ENOTBLK)
            GTEST_SKIP() << "this kernel mounts no erofs from a file";
        FAIL() << "cannot mount e.erofs: errno " << errno;
    }
    rig.undo.push_back("umount me");
    expectOutput("me/in.wav", "1<> e.erofs", true, kStackInput, false);
    expectOutput("me/in.wav", ">> e.erofs", true, kStackInput, false);
    expectOutput("me/in.wav", "> out.txt", false, kStackInput, false);
    ASSERT_TRUE(rig.undoNow("umount me"));
    EXPECT_TRUE(sameBytes(slurp("e.erofs"), slurp("copy.erofs"))) << "the image changed";
}

// A loop device over a partition's node, the node deleted since: the loop
// device is over the partition all the same, so the partition and its disk
// are refused, and the other partition written. Without sysfs (a mount
// namespace with nothing in /sys/dev/block), what the input lies on cannot
// be told: no block device is written, a file is.
TEST_F(InFolder, ADeletedNodeAndAMissingSysfsRefuseTheDisk)
{
    bool hung = false;
    if (const std::string lacking = rootWithLoopDevices(); !lacking.empty())
        GTEST_SKIP() << lacking;
    enter("DeletedNode");
    const std::string& file = kStackInput;
    ASSERT_EQ(shell("truncate -s 128M disk.img", &hung), 0);
    Rig rig;
    ASSERT_TRUE(rig.step("printf 'start=2048, size=32768\nstart=34816\n' | sfdisk -q disk.img"));
    const std::string disk = rig.loop("-P disk.img");
    ASSERT_TRUE(rig.partitions(disk, 2));
    ASSERT_TRUE(rig.step("cp -a part2 node"));
    const std::string onNode = rig.loop("-o 1M --sizelimit 64M node");
    fs::remove("node");
    ASSERT_TRUE(rig.mount("mkfs.ext2 -q -F", onNode, "mn"));
    ASSERT_NO_FATAL_FAILURE(make({"mn/in.wav", file}));
    expectOutput("mn/in.wav", "1<> part2", true, file);
    expectOutput("mn/in.wav", "1<> " + disk, true, file);
    expectOutput("mn/in.wav", "> part1", false, file);
    // The input on the first partition, /sys/dev/block hidden.
    ASSERT_TRUE(rig.mount("mkfs.ext2 -q -F", "part1", "m1"));
    ASSERT_NO_FATAL_FAILURE(make({"m1/in.wav", file}));
    if (!emulator().empty() || shell("unshare -m true 2> /dev/null", &hung) != 0)
        GTEST_SKIP() << "a mount namespace is needed (and no emulator, which reads /sys)";
    for (const std::string& output :
         std::vector<std::string>{"1<> " + disk, "> part2", "> out.txt"}) {
        SCOPED_TRACE(output);
        const bool refused = output != "> out.txt";
        Outcome o = run("unshare -m sh -c 'mount -t tmpfs none /sys/dev/block && ",
                        "m1/in.wav " + output + "'");
        EXPECT_EQ(o.err, refused ? outputIsInput : "");
        EXPECT_EQ(o.status, status(refused ? -1 : 0));
        shell("sync; dd if=m1/in.wav iflag=direct bs=1M status=none > back.bin", &hung);
        EXPECT_TRUE(sameBytes(slurp("back.bin"), file)) << "m1/in.wav changed";
    }
}

// A /proc that a mount hides or replaces (a container, a mount namespace)
// is not trusted: the name is then looked at and opened as where there is no
// /proc, and a FIFO put where /proc would show the file is never opened or
// waited for. (As root, where a mount namespace can be made; not under an
// emulator or a sanitizer, whose run-times read /proc.)
TEST_F(InFolder, AProcThatIsNotProcIsNotTrusted)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's run-time reads /proc";
#endif
    bool hung = false;
    if (::geteuid() != 0 || !emulator().empty() ||
        shell("unshare -m true 2> /dev/null", &hung) != 0)
        GTEST_SKIP() << "needs root, a mount namespace and no emulator";
    enter("ProcNotTrusted");
    ASSERT_NO_FATAL_FAILURE(make({"in.wav", ok16}));
    const std::string program = "\"" + tool().string() + "\"";
    const Unprivileged bound = unprivileged();
    const std::string boundProgram = bound.prefix + "\"" + bound.program.string() + "\"";
    const struct {
        const char* name;
        std::string setup;  // in the namespace, /proc an empty file system
        std::string program;
    } runs[] = {
        {"no /proc", "", program},
        // The descriptor that holds the name is the first free one, 3. The
        // writer, if still waiting at the end, is met by a reader here.
        {"a FIFO at /proc/self/fd/3, its writer waiting",
         "mkdir -p /proc/self/fd && mkfifo /proc/self/fd/3 && { echo x > /proc/self/fd/3 & } && ",
         program},
        // Any failure of /proc is no /proc: a file where its folder should be
        // (ENOTDIR), and a /proc closed to the user (EACCES).
        {"a file named self in /proc", "touch /proc/self && ", program},
        {"a /proc closed to the user", "chmod 700 /proc && ", boundProgram},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        fs::remove("waited.txt");
        int code = shell("unshare -m sh -c 'mount -t tmpfs none /proc && " + r.setup + r.program +
                             " in.wav > stdout.txt 2> stderr.txt; s=$?; [ ! -p /proc/self/fd/3 ] "
                             "|| timeout 5 cat /proc/self/fd/3 > waited.txt; exit $s'",
                         &hung);
        EXPECT_FALSE(hung);
        EXPECT_TRUE(sameBytes(slurp("stdout.txt"), ok16Lines));
        EXPECT_EQ(slurp("stderr.txt"), "");
        EXPECT_EQ(code, 0);
        if (r.setup.find("mkfifo") != std::string::npos)
            EXPECT_EQ(slurp("waited.txt"), "x\n") << "the FIFO's writer was released";
    }
}

// Too little memory for the dump's blocks is a failed dump, with its message,
// not a crash; too little for the writer thread's stack only costs the
// overlap. The limits are found from the least address space in which the
// tool prints its usage: a megabyte more holds the scan but not the blocks
// (2 MiB of text into a file), four more hold the blocks but not a thread's
// 8 MiB stack. Sanitizers and emulators reserve far more address space than
// that, so those builds leave this out.
TEST_F(InFolder, MemoryLimits)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than any limit here";
#endif
    if (!emulator().empty())
        GTEST_SKIP() << "an emulator reserves more address space than any limit here";
    enter("MemoryLimits");
    // Three blocks of text: the dump wants its thread.
    const std::vector<int> values = everySixteenBitValue(4);
    ASSERT_NO_FATAL_FAILURE(make({"in.wav", wav(16, samples16(values))}));
    auto usageWithin = [](int kib) {
        Outcome r = run("ulimit -v " + std::to_string(kib) + "; ", "");
        return r.err == usage() && r.status == status(-1);
    };
    int low = 1000, high = 65536;
    ASSERT_TRUE(usageWithin(high));
    while (high - low > 16) {
        int middle = (low + high) / 2;
        (usageWithin(middle) ? high : low) = middle;
    }
    const struct {
        const char* name;
        int kib;
        std::string out;
        int status;
    } runs[] = {
        {"no room for the blocks", high + 1024, dumpFailed, -1},
        {"no room for the thread", high + 4096, printed(values), 0},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        Outcome o = run("ulimit -v " + std::to_string(r.kib) + "; ", "in.wav");
        EXPECT_TRUE(sameBytes(o.out, r.out));
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.status, status(r.status));
    }
}

// What a terminal shows of a shell line run with the locale variables
// `environment` (assignments; the others unset), with standard input, output
// and error on a pseudo-terminal that is the line's controlling terminal:
// every byte written to it (the terminal adds no CR). Where `pausedUntil`
// names a file, the terminal is paused, as by Ctrl-S, and resumed (as by
// Ctrl-Q) once that file has been made; a line that makes it while its
// terminal is paused is one that did not wait for the terminal. The pause
// comes first, or `pauseAfter` milliseconds after the line starts, or (-1)
// once the terminal shows a progress line; with "" for `pausedUntil` the
// terminal is resumed two seconds after the pause. Where `narrowedTo` is
// given, the terminal is narrowed to that many columns once it has shown a
// progress line.
std::string onTerminal(const std::string& environment, const std::string& line,
                       const char* pausedUntil = nullptr, unsigned short narrowedTo = 0,
                       int pauseAfter = 0)
{
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    std::string slave = ::ptsname(master);  // NOLINT(concurrency-mt-unsafe): one thread
    std::string command = kCpuBound + "unset LANGUAGE LC_ALL LC_CTYPE LC_MESSAGES LANG; " +
                          (environment.empty() ? "" : "export " + environment + "; ") + line;
    // Held open until the line has the terminal, so that Ctrl-S is read.
    int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    const bool resumeByClock = pausedUntil != nullptr && *pausedUntil == '\0';
    auto pause = [&] {
        if (!resumeByClock)
            fs::remove(pausedUntil);
        EXPECT_EQ(::write(master, "\023", 1), 1);
        pollfd p{held, POLLOUT, 0};
        for (int i = 0; i < 100 && ::poll(&p, 1, 0) == 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(::poll(&p, 1, 0), 0) << "the terminal is not paused";
    };
    bool toPause = pausedUntil != nullptr;
    if (toPause && pauseAfter == 0) {
        pause();
        toPause = false;
    }
    const auto started = std::chrono::steady_clock::now();
    auto pausedAt = started;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        int fd = ::open(slave.c_str(), O_RDWR);
        termios mode{};
        ::tcgetattr(fd, &mode);
        mode.c_oflag &= ~tcflag_t(OPOST);
        ::tcsetattr(fd, TCSANOW, &mode);
        for (int std = 0; std <= 2; ++std)
            ::dup2(fd, std);
        ::close(fd);
        ::close(held);
        ::close(master);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The terminal stays open here until the line has ended: a read that
    // meets no user left (EIO) while the line's last bytes are still on
    // their way into the terminal would end early.
    std::string shown;
    char buffer[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLivenessSeconds);
    bool paused = pausedUntil != nullptr && !toPause;
    bool ended = false;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (toPause && pauseAfter > 0 && now - started > std::chrono::milliseconds(pauseAfter)) {
            pause();
            toPause = false;
            paused = true;
            pausedAt = now;
        }
        if (paused && resumeByClock && now - pausedAt > std::chrono::seconds(2)) {
            EXPECT_EQ(::write(master, "\021", 1), 1);
            paused = false;
        }
        if (paused && !resumeByClock && (fs::exists(pausedUntil) || now > deadline)) {
            EXPECT_TRUE(fs::exists(pausedUntil)) << "waited for the paused terminal: " << line;
            EXPECT_EQ(::write(master, "\021", 1), 1);
            paused = false;
        }
        pollfd p{master, POLLIN, 0};
        if (!ended && ::poll(&p, 1, 5) == 0) {
            // Once the line has ended, every byte it wrote is in the
            // terminal: with its last user gone, a read gets them all, and
            // then EIO.
            ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
            if (ended) {
                ::close(held);
                held = -1;
            } else if (std::chrono::steady_clock::now() > deadline + std::chrono::seconds(1)) {
                ADD_FAILURE() << "killed after " << kLivenessSeconds
                              << " s without an end: " << line;
                ::kill(pid, SIGKILL);
            }
            continue;
        }
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        shown.append(buffer, std::size_t(n));
        if (toPause && pauseAfter < 0 && shown.find(" MB/s") != std::string::npos) {
            pause();
            toPause = false;
            paused = true;
            pausedAt = std::chrono::steady_clock::now();
        }
        if (narrowedTo > 0 && shown.find(" MB/s") != std::string::npos) {
            winsize size{};
            size.ws_row = 24;
            size.ws_col = narrowedTo;
            EXPECT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
            narrowedTo = 0;
        }
    }
    if (held >= 0)
        ::close(held);
    ::close(master);
    return shown;
}

// UTF-8 text in a character set as the tool writes it there, '?' for each
// character that the set lacks; "" for the Shift_JIS bytes that files get.
std::string inCharset(const std::string& utf8, const std::string& charset)
{
    if (charset.empty())
        return sjis(utf8);
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[at]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
        std::string in = utf8.substr(at, length), one(8, '\0');
        char* src = in.data();
        char* dst = one.data();
        size_t srcLeft = in.size(), dstLeft = one.size();
        bool done = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1);
        iconv_close(cd);
        out += done ? one.substr(0, one.size() - dstLeft) : "?";
        at += length;
    }
    return out;
}

// Whether this system's C library can load the locale.
bool installed(const char* locale)
{
    locale_t loaded = ::newlocale(LC_CTYPE_MASK, locale, locale_t{});
    if (loaded != locale_t{})
        ::freelocale(loaded);
    return loaded != locale_t{};
}

// A message in its Japanese and English texts as a person reads them, each
// with its reason ("" for none), "%s" where the name goes.
struct Said {
    std::string japanese;
    std::string japaneseWhy;
    std::string english;
    std::string englishWhy;
};

// The message as a person reads it, in UTF-8, "%s" where the name goes: the
// reason in parentheses in Japanese, after a colon in English; nothing where
// there is no message.
std::string toPerson(const Said& said, bool japanese)
{
    if (said.english.empty())
        return "";
    if (!japanese)
        return said.english + (said.englishWhy.empty() ? "" : ": " + said.englishWhy) + "\n";
    return said.japanese + (said.japaneseWhy.empty() ? "" : " (" + said.japaneseWhy + ")") + "\n";
}

// What only a terminal is told of a format block cut short, and of a width
// whose values are not samples (bytes at 9 to 15 bits, 16-bit words at any
// other width but 8 and 16).
const Said kFmtCut = {
    "pelkorn: %s: 'fmt ' チャンクの 16 バイトのフォーマットブロックが途中で終わっています", "",
    "pelkorn: '%s': the 'fmt ' chunk's 16-byte format block is cut short", ""};

Said widthWarning(int bits)
{
    const bool bytes = bits > 8 && bits < 16;
    const std::string n = std::to_string(bits);
    return {"pelkorn: %s: 警告: 1 サンプルが " + n +
                " ビットのため、各行の値はサンプルではなく、データを " +
                (bytes ? "1 バイト" : "16 ビット") +
                "ずつ区切った値です。先に 16 ビットに変換してください (man pelkorn を参照)",
            "",
            "pelkorn: warning: '%s' has " + n + " bits per sample, so the values are " +
                (bytes ? "bytes" : "16-bit words") +
                " of its data, not samples (convert it to 16 bits; see man pelkorn)",
            ""};
}

// What only a terminal is told of 8-bit data in another code than PCM, whose
// values are its coded bytes: the code as Japanese and English name it.
Said codedWarning(const std::string& japanese, const std::string& english)
{
    return {"pelkorn: %s: 警告: " + japanese +
                "のため、各行の値はサンプルではなく、符号化されたバイトです。先に 16 ビットの PCM "
                "に変換してください (man pelkorn を参照)",
            "",
            "pelkorn: warning: '%s' holds " + english +
                " data, so the values are its coded bytes, not samples (convert it to 16-bit PCM; "
                "see man pelkorn)",
            ""};
}

// The text with each "%s" replaced by the name.
std::string named(std::string text, const std::string& name)
{
    for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at))
        text.replace(at, 2, name), at += name.size();
    return text;
}

// The input's name in a shell line: the last word that ends in ".wav".
std::string fileIn(const std::string& line)
{
    std::size_t end = line.rfind(".wav") + 4;
    std::size_t start = line.find_last_of(" /", end - 5) + 1;
    return line.substr(start, end - start);
}

// Each byte in octal, as the tool shows what must not reach a terminal raw.
std::string octal(const std::string& bytes)
{
    std::string out;
    for (unsigned char b : bytes) {
        out += '\\';
        for (int shift : {6, 3, 0})
            out += char('0' + (b >> shift & 7));
    }
    return out;
}

// A name for a terminal whose character set is not known: ASCII as it is
// but for the controls and the backslash, everything else in octal.
std::string inAscii(const std::string& name)
{
    std::string out;
    for (char c : name) {
        auto b = static_cast<unsigned char>(c);
        out += c == '\\'               ? "\\\\"
               : b < 0x20 || b >= 0x7F ? octal(std::string(1, c))
                                       : std::string(1, c);
    }
    return out;
}

// The name as the shell's argument: every byte through printf, so that any
// byte arrives as it is.
std::string argument(const std::string& bytes)
{
    return "\"$(printf '" + octal(bytes) + "')\"";
}

// The settings of the locale's variables that decide how a terminal is
// written to: the character set that it then gets ("" where it is not known),
// and whether the person reads Japanese there (English otherwise, and always
// where the set is not known).
struct Environment {
    std::string variables;
    std::string charset;
    bool japanese;
    const char* locale = nullptr;  // where given, the set holds only if the C library finds it
};

constexpr bool J = true, E = false;

const Environment kEnvironments[] = {
    {"LC_ALL=ja_JP.UTF-8", "UTF-8", J},
    {"LC_ALL=C.UTF-8", "UTF-8", E},
    {"LANG=en_US.UTF-8", "UTF-8", E},
    // The set as the C library spells it, which it finds in an archive but
    // not where locales are directories (LOCPATH, as for the big-endian
    // tests).
    {"LANG=en_US.utf8", "UTF-8", E, "en_US.utf8"},
    // A locale that is not installed sets none: the C library stays in C,
    // as cat and gettext do, whatever the name says.
    {"LANG=de_DE.UTF-8", "", E},
    {"LC_CTYPE=UTF-8", "", E},  // what macOS terminals send over ssh
    {"LC_CTYPE=UTF8", "", E},
    {"LANG=ja_XX.UTF-8", "", E},
    {"LC_ALL=xx_YY.UTF-8 LANG=ja_JP.UTF-8", "", E},
    {"LANG=ja_JP.UTF-8 LC_TIME=xx_YY.UTF-8", "", E},  // any category: none is set
    {"LANGUAGE=ja LANG=xx_YY.UTF-8", "", E},
    {"LC_MESSAGES=ja_JP.UTF-8 LANG=xx_YY.UTF-8", "", E},
    {"LC_ALL=C.UTF-8 LANG=C", "UTF-8", E},
    {"LC_ALL= LANG=ja_JP.UTF-8", "UTF-8", J},  // set but empty: as if unset
    {"LC_ALL=ja_JP.UTF-8@modifier", "UTF-8", J, "ja_JP.UTF-8@modifier"},
    {"LC_ALL=ja_JP.eucJP", "EUC-JP", J},
    {"LC_ALL=ja_JP.eucJP LC_CTYPE=ja_JP.UTF-8", "EUC-JP", J},
    // A backslash is the byte 0x5C here too, though the set reads it as a
    // yen sign.
    {"LC_ALL=ja_JP.SJIS", "SHIFT_JIS", J},
    {"LC_ALL=en_US.ISO-8859-1", "ISO-8859-1", E},
    // Japanese asked for, in a set that cannot show it: English.
    {"LANGUAGE=ja LC_ALL=en_US.ISO-8859-1", "ISO-8859-1", E},
    {"LC_ALL=C", "", E},
    {"LC_ALL=POSIX", "", E},
    {"", "", E},  // none set, as in containers, cron and env -i
    {"LC_ALL=C LANG=ja_JP.UTF-8", "", E},
    {"LC_ALL=C LC_CTYPE=ja_JP.UTF-8", "", E},
    {"LANG=xx_YY.eucJP", "", E},  // not installed
    // The language: LC_MESSAGES over LANG, LC_ALL over both, LANGUAGE over
    // them (a language the tool has no text in, English among them, passed
    // over) but under C. The whole rule is LanguageAsGettextChoosesIt's.
    {"LC_MESSAGES=ja_JP.UTF-8 LANG=en_US.UTF-8", "UTF-8", J},
    {"LC_MESSAGES=en_US.UTF-8 LANG=ja_JP.UTF-8", "UTF-8", E},
    {"LC_ALL=ja_JP.UTF-8 LC_MESSAGES=en_US.UTF-8", "UTF-8", J},
    {"LANGUAGE=ja LANG=en_US.UTF-8", "UTF-8", J},
    {"LANGUAGE=en:ja LANG=ja_JP.UTF-8", "UTF-8", J},
    {"LANGUAGE=fr:ja_JP LANG=en_US.UTF-8", "UTF-8", J},
    {"LANGUAGE=ja LC_ALL=C", "", E},
    // A Japanese locale whose set is not known here: English.
    {"LANGUAGE=ja LANG=ja_JP.xx", "", E},
    // A modifier that no locale has: glibc finds no such locale in an
    // archive, but drops the modifier when locales are directories (LOCPATH,
    // as for the big-endian tests).
    {"LC_ALL=ja_JP.eucJP@modifier", "EUC-JP", J, "ja_JP.eucJP@modifier"},
};

// The character set a row's terminal gets on this machine.
std::string charsetHere(const Environment& e)
{
    return e.locale != nullptr && !installed(e.locale) ? "" : e.charset;
}

// Whether a row's person reads Japanese on this machine.
bool japaneseHere(const Environment& e)
{
    return e.japanese && !charsetHere(e).empty();
}

// The locales that the rows above need, from tools/deps.sh. A big-endian
// system under an emulator cannot read this machine's: there the rows of an
// 8-bit set are left out, and the test says so.
bool environmentUsable(const Environment& e)
{
    if (e.charset == "EUC-JP" || e.charset == "ISO-8859-1" || e.charset == "SHIFT_JIS") {
        bool here = installed(e.charset == "EUC-JP"      ? "ja_JP.eucJP"
                              : e.charset == "SHIFT_JIS" ? "ja_JP.SJIS"
                                                         : "en_US.ISO-8859-1");
        EXPECT_TRUE(here || !emulator().empty())
            << "the locale for " << e.charset << " is missing: run tools/deps.sh";
        return here;
    }
    return true;
}

// Whether a row is the first usable one of its character set and language:
// what depends on nothing else (a name's escapes, the bytes that files get)
// is tried once for each.
bool firstOfItsKind(const Environment& e)
{
    for (const Environment& other : kEnvironments) {
        if (!environmentUsable(other))
            continue;
        if (charsetHere(other) == charsetHere(e) && japaneseHere(other) == japaneseHere(e))
            return &other == &e;
    }
    return false;
}

// A person at a terminal reads the messages in the person's language, as
// gettext chooses it, and in the character set that the locale's variables
// name, as the C library reads them (the first set of LC_ALL, LC_CTYPE and
// LANG), whether or not that locale is installed when the name says UTF-8,
// with '?' for a character the set lacks, and with the reason for a failure:
// Japanese where the language is Japanese, English (ASCII) anywhere else,
// and always where the set is not known. A name never drives the terminal
// (the names themselves are the next test's). A file or a pipe gets the
// Shift_JIS bytes, the name's own bytes and no reason, whatever the locale. Each message of each
// stream: the usage and the scan's on standard error, the dump's on standard output after its
// lines.
TEST_F(InFolder, MessagesOnATerminalAreItsText)
{
    enter("MessagesOnATerminal");
    ASSERT_TRUE(installed("ja_JP.UTF-8")) << "the ja_JP.UTF-8 locale is missing: run tools/deps.sh";
    ASSERT_TRUE(installed("en_US.UTF-8")) << "the en_US.UTF-8 locale is missing: run tools/deps.sh";
    const std::string fmt16 = chunk("fmt ", fmtBody(16));
    ASSERT_NO_FATAL_FAILURE(make({"notriff.wav", "JUNK1234JUNK"}));
    ASSERT_NO_FATAL_FAILURE(make({"nodata.wav", riff(fmt16)}));
    ASSERT_NO_FATAL_FAILURE(
        make({"short.wav", riff(fmt16 + chunk("data", 12, samples16({3, 4, 5})))}));
    // The messages in UTF-8, "%s" where the tool puts the name: its own bytes
    // in files and pipes, on a terminal as the terminal shows it. ESC and the
    // byte 0xFF (not a character in UTF-8 or EUC-JP) show in octal. A
    // Japanese name is typed in the terminal's own character set.
    const std::string driving = "a\377\033[31mRED.wav";
    const Said missing = {"pelkorn: %s: オープンできません", "ファイルが見つかりません",
                          "pelkorn: cannot open '%s'", "No such file or directory"};
    const struct {
        const char* name;
        std::string args;  // as the shell reads them
        std::string bytes;
        std::string shown;
        std::string lines;
        Said said;
        std::string captured;  // what files and pipes get, "%s" where the name goes
    } messages[] = {
        {"usage",
         "",
         "",
         "",
         "",
         {"使用法: pelkorn ファイル.wav\n"
          "WAV ファイルのサンプルを 1 行に 2 つずつテキストでダンプします",
          "",
          "usage: pelkorn FILE.wav\nDumps the samples of a WAV file as text, two values per line.",
          ""},
         "wav ファイルをテキストでダンプします.\n引数に <入力ファイル名> を指定してください.\n\n"
         "例 : pelkorn  in.wav\n"},
        {"missing, ASCII name", "missing.wav", "missing.wav", "missing.wav", "", missing,
         " %sをオープンできません.\n"},
        {"missing, Japanese name", "存在しない.wav", "存在しない.wav", "存在しない.wav", "",
         missing, " %sをオープンできません.\n"},
        {"missing, a name with ESC and 0xFF", argument(driving), driving, "a\\377\\033[31mRED.wav",
         "", missing, " %sをオープンできません.\n"},
        {"not RIFF",
         "notriff.wav",
         "notriff.wav",
         "notriff.wav",
         "",
         {"pelkorn: %s: RIFF ファイルではありません", "", "pelkorn: '%s': not a RIFF file", ""},
         "'RIFF' フォーマットでない.\n"},
        {"no data",
         "nodata.wav",
         "nodata.wav",
         "nodata.wav",
         "",
         {"pelkorn: %s: 'data' チャンクがありません", "", "pelkorn: '%s': no 'data' chunk", ""},
         "'data' チャンクが無い.\n"},
        {"short data",
         "short.wav",
         "short.wav",
         "short.wav",
         "       3       4\n",
         {"pelkorn: %s: ダンプに失敗しました",
          "データが途中で終わっているため、3 行のうち 1 行だけ出力しました", "pelkorn: '%s'",
          "the data ends early: 1 of 3 lines written"},
         "wavDataWriteでエラー発生.\n"},
    };
    const struct {
        const char* name;
        const char* redirection;  // after the tool's arguments
        bool toTerminal;
    } destinations[] = {
        {"terminal", "", true},
        {"pipe", " 2>&1 | cat", false},
        {"file", " > out.txt 2>&1; cat out.txt", false},
    };
    const std::string program = emulator() + "\"" + tool().string() + "\" ";
    for (const Environment& e : kEnvironments) {
        if (!environmentUsable(e))
            continue;
        const std::string charset = charsetHere(e);
        for (const auto& m : messages) {
            // An 8-bit terminal cannot type these names: its rows are the
            // ASCII ones.
            bool japanese = m.args.starts_with("存") || m.args.starts_with("\"$");
            if (charset == "ISO-8859-1" && japanese)
                continue;
            for (const auto& d : destinations) {
                // What a file or a pipe gets depends on no variable.
                if (!d.toTerminal && !firstOfItsKind(e))
                    continue;
                SCOPED_TRACE(testing::Message() << m.name << ", " << d.name << ", " << e.variables);
                bool person = d.toTerminal;
                std::string args = m.args, bytes = m.bytes, shown = m.shown;
                if ((charset == "EUC-JP" || charset == "SHIFT_JIS") && m.args.starts_with("存"))
                    args = bytes = shown = inCharset(m.args, charset);
                if (charset.empty())
                    shown = inAscii(m.bytes);
                std::string message = person ? inCharset(toPerson(m.said, japaneseHere(e)), charset)
                                             : sjis(m.captured);
                if (std::size_t at = message.find("%s"); at != std::string::npos)
                    message.replace(at, 2, person ? shown : bytes);
                std::string terminal = onTerminal(e.variables, program + args + d.redirection);
                EXPECT_TRUE(sameBytes(terminal, m.lines + message));
            }
        }
    }
}

// No name drives a terminal, whatever its locale: C0 controls and DEL show in
// octal everywhere, and so do C1 controls (as UTF-8, and as bytes of a set
// that has them as characters); on a UTF-8 terminal also the invisible
// format characters that would reorder or hide the text; and a backslash as
// \\, so that the name x\033y and the name x ESC y show apart. A terminal in
// an unknown set shows every byte past ASCII in octal.
TEST_F(InFolder, NamesOnATerminalDriveNothing)
{
    enter("NamesOnATerminal");
    const struct {
        const char* name;
        std::string bytes;
        std::string shown;
        std::string latin1;  // where ISO-8859-1 shows it otherwise
        bool unicode;        // a name only a Unicode terminal reads so
    } names[] = {
        {"a title and a colour", "x\033]2;pwned\007\033[31mred", "x\\033]2;pwned\\007\\033[31mred",
         "", false},
        {"DEL", "x\177y", "x\\177y", "", false},
        {"C1 as UTF-8", "x\302\233y", "x\\302\\233y", "x\302\\233y", false},
        {"C1 as a byte", "x\233y", "x\\233y", "", false},
        {"a backslash", "x\\033y", "x\\\\033y", "", false},
        {"right-to-left override", "a\u202Eb.wav", "a\\342\\200\\256b.wav", "", true},
        {"left-to-right isolate", "a\u2066b", "a\\342\\201\\246b", "", true},
        {"zero-width space", "a\u200Bb", "a\\342\\200\\213b", "", true},
        {"zero-width joiner", "a\u200Db", "a\\342\\200\\215b", "", true},
        {"byte-order mark", "a\uFEFFb", "a\\357\\273\\277b", "", true},
        {"line separator", "a\u2028b", "a\\342\\200\\250b", "", true},
        {"paragraph separator", "a\u2029b", "a\\342\\200\\251b", "", true},
        {"a tab", "x\ty", "x\\011y", "", false},
        {"left-to-right mark", "a\u200Eb", "a\\342\\200\\216b", "", true},
        {"right-to-left mark", "a\u200Fb", "a\\342\\200\\217b", "", true},
        // Default-ignorable characters beside the format ones: fillers that
        // show as nothing, a joiner, selectors and a tag.
        {"Hangul choseong filler", "a\u115Fb", "a\\341\\205\\237b", "", true},
        {"Hangul filler", "a\u3164b", "a\\343\\205\\244b", "", true},
        {"halfwidth Hangul filler", "a\uFFA0b", "a\\357\\276\\240b", "", true},
        {"combining grapheme joiner", "a\u034Fb", "a\\315\\217b", "", true},
        {"Mongolian variation selector", "a\u180Bb", "a\\341\\240\\213b", "", true},
        {"variation selector 16", "a\uFE0Fb", "a\\357\\270\\217b", "", true},
        {"a tag", "a\U000E0041b", "a\\363\\240\\201\\201b", "", true},
        {"variation selector 17", "a\U000E0100b", "a\\363\\240\\204\\200b", "", true},
    };
    const std::string program = emulator() + "\"" + tool().string() + "\" ";
    for (const Environment& e : kEnvironments) {
        // A name shows by the terminal's set alone, the language aside.
        if (!environmentUsable(e) || !firstOfItsKind(e))
            continue;
        const std::string charset = charsetHere(e);
        for (const auto& n : names) {
            // Unicode's own characters mean other bytes in another set, and
            // in Shift_JIS a byte past ASCII may start a character with the
            // byte after it.
            bool ascii = std::all_of(n.bytes.begin(), n.bytes.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            if ((n.unicode && charset != "UTF-8" && !charset.empty()) ||
                (charset == "SHIFT_JIS" && !ascii))
                continue;
            SCOPED_TRACE(testing::Message() << n.name << ", " << e.variables);
            std::string shown = charset == "ISO-8859-1" && !n.latin1.empty() ? n.latin1 : n.shown;
            const Said missing = {"pelkorn: %s: オープンできません", "ファイルが見つかりません",
                                  "pelkorn: cannot open '%s'", "No such file or directory"};
            std::string message = inCharset(toPerson(missing, japaneseHere(e)), charset);
            message.replace(message.find("%s"), 2, shown);
            EXPECT_TRUE(sameBytes(onTerminal(e.variables, program + argument(n.bytes)), message));
        }
    }
}

// The language is the one that a gettext program with a Japanese catalog
// chooses: coreutils' cat, where its Japanese catalog is installed, says
// "no such file" in the same language in every row where it speaks Japanese
// or English; where it speaks a third language, the tool has no text in it
// and takes the next entry, as gettext would with no catalog (the rule's
// own rows are Messages.LanguageAsGettextChoosesIt). A Japanese terminal
// whose converter cannot be opened (an alias to a missing module) gets the
// English, in ASCII.
TEST_F(InFolder, TheLanguageIsTheOneGettextChooses)
{
    enter("LanguageAsGettext");
    const std::string program = emulator() + "\"" + tool().string() + "\" ";
    enum Language { Japanese, English, Other };
    auto languageOf = [](const std::string& shown) {
        return shown.find("そのような") != std::string::npos ||
                       shown.find("オープン") != std::string::npos
                   ? Japanese
               : shown.find("No such file") != std::string::npos ||
                       shown.find("cannot open") != std::string::npos
                   ? English
                   : Other;
    };
    if (languageOf(onTerminal("LANG=ja_JP.UTF-8", "cat /nothere")) != Japanese)
        GTEST_SKIP() << "cat has no Japanese catalog here";
    const struct {
        std::string variables;
        Language other;  // where cat speaks a third language
    } rows[] = {
        {"LANGUAGE=: LANG=ja_JP.UTF-8", English},
        {"LANGUAGE=xx:yy LANG=ja_JP.UTF-8", English},
        {"LANGUAGE=POSIX LANG=ja_JP.UTF-8", English},
        {"LANGUAGE=fr LANG=ja_JP.UTF-8", English},
        {"LANGUAGE=ja LANG=C.UTF-8", English},
        {"LANGUAGE=en:ja LANG=ja_JP.UTF-8", English},
        {"LANGUAGE=xx:ja LANG=ja_JP.UTF-8", English},
        {"LANGUAGE=C:ja LANG=ja_JP.UTF-8", English},
        {"LANGUAGE=fr:ja LANG=C.UTF-8", Japanese},
        {"LANGUAGE=ja LC_ALL=C", English},
        {"LANGUAGE=ja LC_ALL=POSIX", English},
        {"LANG=ja_JP.UTF-8", English},
        // A locale that is not installed, in any variable: the C library
        // sets none, and cat speaks English.
        {"LANG=ja_XX.UTF-8", English},
        {"LANG=ja_JP.UTF-8 LC_TIME=xx_YY.UTF-8", English},
        {"LANGUAGE=ja LANG=xx_YY.UTF-8", English},
        {"LC_MESSAGES=ja_JP.UTF-8 LANG=xx_YY.UTF-8", English},
        // Japanese asked for in a set that cannot show it.
        {"LANGUAGE=ja LANG=en_US.ISO-8859-1", English},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.variables);
        Language cat = languageOf(onTerminal(r.variables, "cat /nothere"));
        EXPECT_EQ(languageOf(onTerminal(r.variables, program + "missing.wav")),
                  cat == Other ? r.other : cat);
    }
    // A gconv alias that leads EUC-JP to no module: no converter.
    std::ofstream("gconv-modules") << "alias EUC-JP// NOSUCH//\nalias EUCJP// NOSUCH//\n"
                                      "module NOSUCH// INTERNAL NOSUCH 1\n"
                                      "module INTERNAL NOSUCH// NOSUCH 1\n";
    if (installed("ja_JP.eucJP") && emulator().empty())
        EXPECT_TRUE(
            sameBytes(onTerminal("LC_ALL=ja_JP.eucJP GCONV_PATH=\"$PWD\"", program + "missing.wav"),
                      "pelkorn: cannot open 'missing.wav': No such file or directory\n"));
}

// Every "cannot open" says why on a terminal, in Japanese and in English, in
// the tool's own words where it has them and the system's where not (EMFILE,
// injected with strace where it is installed and not under an emulator), in
// the same language; a pipe gets the message as it always was.
TEST_F(InFolder, ACannotOpenSaysWhyOnATerminal)
{
    enter("CannotOpenSaysWhy");
    ASSERT_NO_FATAL_FAILURE(make({"in.wav", ok16}));
    ASSERT_NO_FATAL_FAILURE(make({"dir.wav", "", Kind::Directory}));
    ASSERT_NO_FATAL_FAILURE(make({"ff.wav", "", Kind::Fifo}));
    ASSERT_EQ(::symlink("loop.wav", "loop.wav"), 0);
    const std::string program = emulator() + "\"" + tool().string() + "\" ";
    bool hung = false;
    const bool strace = emulator().empty() && shell("command -v strace > /dev/null", &hung) == 0;
    ASSERT_NO_FATAL_FAILURE(make({"noread.wav", ok16}));
    fs::permissions("noread.wav", fs::perms::none);
    const Unprivileged bound = unprivileged();
    const std::string boundByRights =
        bound.prefix + emulator() + "\"" + bound.program.string() + "\" ";
    const std::string injected =
        "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f "
        "--quiet=attach,exit,path-resolution -o /dev/null -P in.wav -e trace=openat ";
    const struct {
        const char* name;
        std::string line;  // the command line: the program and its argument
        std::string argument;
        std::string japanese;
        std::string english;
    } runs[] = {
        {"no such file", program + "missing.wav", "missing.wav", "ファイルが見つかりません",
         "No such file or directory"},
        {"an option", program + "--help", "--help",
         "pelkorn にオプションはなく、引数なしで実行すると使い方を表示します",
         "pelkorn takes no options; run it with no argument for its usage"},
        {"a short option", program + "-h", "-h",
         "pelkorn にオプションはなく、引数なしで実行すると使い方を表示します",
         "pelkorn takes no options; run it with no argument for its usage"},
        {"a dash", program + "-", "-",
         "'-' は標準入力ではなくファイル名として扱います。リダイレクトした入力は /dev/stdin "
         "で指定してください",
         "pelkorn takes '-' as a file name, not as standard input; to read a redirected file, "
         "use /dev/stdin"},
        {"a directory", program + "dir.wav", "dir.wav", "ディレクトリです", "Is a directory"},
        {"a FIFO", program + "ff.wav", "ff.wav", "通常のファイルではありません",
         "not a regular file"},
        {"a device", program + "/dev/null", "/dev/null", "通常のファイルではありません",
         "not a regular file"},
        {"no permission", boundByRights + "noread.wav", "noread.wav", "アクセス権がありません",
         "Permission denied"},
        {"a file in the path", program + "in.wav/x.wav", "in.wav/x.wav",
         "パスの一部がディレクトリではありません", "Not a directory"},
        {"a name too long", program + std::string(300, 'n'), std::string(300, 'n'),
         "ファイル名が長すぎます", "File name too long"},
        {"links in a loop", program + "loop.wav", "loop.wav",
         "シンボリックリンクの階層が深すぎます", "Too many levels of symbolic links"},
        {"an operation not permitted",
         strace ? injected + "-e inject=openat:error=EPERM " + program + "in.wav" : "", "in.wav",
         "アクセス権がありません", "Permission denied"},
        // The C library's own words, in English in a Japanese sentence too:
        // its translations follow LANGUAGE, which may name a third language.
        {"no descriptor left",
         strace ? injected + "-e inject=openat:error=EMFILE " + program + "in.wav" : "", "in.wav",
         "Too many open files", "Too many open files"},
    };
    for (const auto& r : runs) {
        if (r.line.empty())
            continue;
        SCOPED_TRACE(r.name);
        const Said said = {"pelkorn: %s: オープンできません", r.japanese,
                           "pelkorn: cannot open '%s'", r.english};
        for (bool japanese : {true, false}) {
            std::string message = toPerson(said, japanese);
            message.replace(message.find("%s"), 2, r.argument);
            // LANGUAGE names a third language first: no word of it.
            for (const char* locale : {"LC_ALL=ja_JP.UTF-8", "LANGUAGE=de:ja LANG=ja_JP.UTF-8",
                                       "LC_ALL=C", "LANG=en_US.UTF-8"}) {
                if (japanese != (std::string_view(locale).find("ja_JP") != std::string_view::npos))
                    continue;
                SCOPED_TRACE(locale);
                EXPECT_TRUE(sameBytes(onTerminal(locale, r.line), message));
                EXPECT_TRUE(sameBytes(onTerminal(locale, r.line + " 2>&1 | cat"),
                                      sjis(" ") + r.argument + sjis("をオープンできません.\n")));
            }
        }
    }
}

// With one stream on the terminal and the other in a file, as with the common
// "pelkorn short.wav > out.txt", each gets its own form, and a failed dump is
// told on the terminal with its reason, in Japanese and in English, while
// the file ends as it always did: a data chunk cut short, an output that
// fails (the full device), and a file-size limit.
TEST_F(InFolder, AFailedDumpIsToldOnTheTerminalWhateverTheOutput)
{
    enter("FailedDumpToldOnTheTerminal");
    const std::string fmt16 = chunk("fmt ", fmtBody(16));
    ASSERT_NO_FATAL_FAILURE(make({"notriff.wav", "JUNK1234JUNK"}));
    ASSERT_NO_FATAL_FAILURE(
        make({"short.wav", riff(fmt16 + chunk("data", 12, samples16({3, 4, 5})))}));
    const std::vector<int> values = everySixteenBitValue(4);
    ASSERT_NO_FATAL_FAILURE(make({"many.wav", wav(16, samples16(values))}));
    const std::string lines34 = "       3       4\n";
    const Said notRiff = {"pelkorn: %s: RIFF ファイルではありません", "",
                          "pelkorn: '%s': not a RIFF file", ""};
    const Said dump = {"pelkorn: %s: ダンプに失敗しました", "", "pelkorn: '%s'", ""};
    auto because = [](Said said, const std::string& japanese, const std::string& english) {
        said.japaneseWhy = japanese;
        said.englishWhy = english;
        return said;
    };
    const Said shortWhy =
        because(dump, "データが途中で終わっているため、3 行のうち 1 行だけ出力しました",
                "the data ends early: 1 of 3 lines written");
    const std::string program = emulator() + "\"" + tool().string() + "\" ";
    struct Run {
        const char* name;
        std::string line;
        std::string before;  // on the terminal, before the message
        std::optional<Said> said;
        std::string file;
    };
    std::vector<Run> split = {
        {"the scan's message, output into a file", program + "notriff.wav > out.txt", "", notRiff,
         ""},
        {"the dump's message, output into a file", program + "short.wav > out.txt", "", shortWhy,
         lines34 + sjis("wavDataWriteでエラー発生.\n")},
        {"the scan's message, errors into a file",
         program + "notriff.wav 2> out.txt",
         "",
         {},
         sjis("'RIFF' フォーマットでない.\n")},
        {"the dump's message, errors into a file", program + "short.wav 2> out.txt", lines34,
         shortWhy, ""},
        {"the dump's message, output into a pipe", program + "short.wav | cat > out.txt", "",
         shortWhy, lines34 + sjis("wavDataWriteでエラー発生.\n")},
        // Three blocks of text, done within a second: nothing extra.
        {"a whole dump, output into a file",
         program + "many.wav > out.txt",
         "",
         {},
         printed(values)},
        {"a full output", program + "many.wav > /dev/full", "",
         because(dump, "出力に書き込めません: ディスクに空きがありません",
                 "cannot write the output: No space left on device"),
         ""},
        {"a file-size limit", "ulimit -f 1; " + program + "many.wav > out.txt", "",
         because(dump, "出力に書き込めません: ファイルサイズの上限を超えました",
                 "cannot write the output: File too large"),
         printed(values).substr(0, 512)},
    };
    // The name deleted, or given to another file, while strace holds up the
    // scan's look at it (not under an emulator): the dump reads neither, and
    // the terminal is told why.
    bool hung = false;
    if (emulator().empty() && shell("command -v strace > /dev/null", &hung) == 0) {
        ASSERT_NO_FATAL_FAILURE(make({"other.wav", wav(16, samples16({7, 8}))}));
        const std::string heldLook =
            "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f "
            "--quiet=attach,exit,path-resolution -o /dev/null -P short.wav -e trace=openat "
            "-e inject=openat:delay_exit=1500000 " +
            program + "short.wav > out.txt; wait";
        const Said cannotOpen = {"pelkorn: %s: オープンできません", "", "pelkorn: cannot open '%s'",
                                 ""};
        split.push_back(
            {"the name deleted since the scan",
             "cp short.wav keep.wav; (sleep 0.5; rm short.wav) & " + heldLook, "",
             because(cannotOpen, "ファイルが見つかりません", "No such file or directory"),
             sjis("short.wav をオープンできません.\n")});
        split.push_back({"the name given to another file since the scan",
                         "(sleep 0.5; rm short.wav; cp other.wav short.wav) & " + heldLook, "",
                         because(cannotOpen, "ヘッダーを読んだ後に別のファイルに置き換えられました",
                                 "replaced by another file since its header was read"),
                         sjis("short.wav をオープンできません.\n")});
    }
    for (const auto& r : split) {
        SCOPED_TRACE(r.name);
        for (const char* locale : {"LC_ALL=ja_JP.UTF-8", "LC_ALL=C"}) {
            SCOPED_TRACE(locale);
            bool japanese = std::string_view(locale).find("ja") != std::string_view::npos;
            fs::remove("out.txt");
            std::string terminal = onTerminal(locale, r.line);
            std::string said = r.said ? named(toPerson(*r.said, japanese), fileIn(r.line)) : "";
            EXPECT_TRUE(sameBytes(terminal, r.before + said)) << "the terminal";
            EXPECT_TRUE(sameBytes(slurp("out.txt"), r.file)) << "the file";
            if (!fs::exists("short.wav"))
                fs::rename("keep.wav", "short.wav");
        }
    }
}

// Every reason the tool words itself for the dump, and everything it tells
// a person only, is told on a terminal in Japanese and in English (the
// system's own words in the same language), while what a file gets is the
// same in both and the same as with standard error in a file, where none of
// it goes. Where the values are samples (8-bit PCM, plain or EXTENSIBLE),
// nothing is told. Standard output goes into out.txt. Faults are injected
// with strace where it is installed and not under an emulator.
TEST_F(InFolder, EveryReasonAndNoteIsToldInBothLanguages)
{
    enter("ReasonsInBothLanguages");
    bool hung = false;
    const bool strace = emulator().empty() && shell("command -v strace > /dev/null", &hung) == 0;
    const std::string fmt16 = chunk("fmt ", fmtBody(16));
    const std::string lines34 = "       3       4\n";
    ASSERT_NO_FATAL_FAILURE(make({"in.wav", wav(16, samples16({3, 4}))}));
    ASSERT_NO_FATAL_FAILURE(
        make({"cut.wav", riff(fmt16 + chunk("data", 12, samples16({3, 4, 5})))}));
    ASSERT_NO_FATAL_FAILURE(
        make({"ffmpeg.wav", riff(fmt16 + chunk("data", 0xFFFFFFFF, samples16({3, 4})))}));
    ASSERT_NO_FATAL_FAILURE(
        make({"sox.wav", riff(fmt16 + chunk("data", 0x7FFFF000, samples16({3, 4})))}));
    ASSERT_NO_FATAL_FAILURE(
        make({"fmtcut.wav", riff("fmt " + std::string("\x10\0\0\0", 4) + "\x01")}));
    ASSERT_NO_FATAL_FAILURE(make({"riff.wav", "RIFF"}));
    ASSERT_NO_FATAL_FAILURE(make({"w24.wav", wav(24, samples16({3, 4}))}));
    ASSERT_NO_FATAL_FAILURE(make({"w12.wav", wav(12, "\x03\x04")}));
    ASSERT_NO_FATAL_FAILURE(make({"w4.wav", wav(4, samples16({3, 4}))}));  // IMA ADPCM declares 4
    // 8-bit data in each code, the format's tag or WAVE_FORMAT_EXTENSIBLE's
    // subformat: PCM (1), A-law (6), mu-law (7), one the tool does not know;
    // and an EXTENSIBLE chunk too short to hold its subformat.
    auto eightBit = [](const std::string& body) {
        return riff(chunk("fmt ", body) + chunk("data", "\x03\x04"));
    };
    ASSERT_NO_FATAL_FAILURE(make({"pcm8.wav", eightBit(fmtBody(8))}));
    ASSERT_NO_FATAL_FAILURE(make({"alaw.wav", eightBit(fmtBody(8, 2, 8000, 6))}));
    ASSERT_NO_FATAL_FAILURE(make({"mulaw.wav", eightBit(fmtBody(8, 2, 8000, 7))}));
    ASSERT_NO_FATAL_FAILURE(make({"coded.wav", eightBit(fmtBody(8, 2, 8000, 0x1234))}));
    ASSERT_NO_FATAL_FAILURE(make({"xpcm8.wav", eightBit(fmtExtensibleBody(8, 1))}));
    ASSERT_NO_FATAL_FAILURE(make({"xmulaw.wav", eightBit(fmtExtensibleBody(8, 7))}));
    ASSERT_NO_FATAL_FAILURE(make({"xalaw.wav", eightBit(fmtExtensibleBody(8, 6))}));
    ASSERT_NO_FATAL_FAILURE(make({"xshort.wav", eightBit(fmtExtensibleBody(8, 7).substr(0, 24))}));
    ASSERT_NO_FATAL_FAILURE(make({"avi.wav", std::string("RIFF\x04\0\0\0AVI ", 12)}));
    ASSERT_NO_FATAL_FAILURE(
        make({"datafirst.wav", riff(chunk("data", samples16({3, 4})) + fmt16)}));
    // Cut short, with a size that is no streaming writer's placeholder.
    ASSERT_NO_FATAL_FAILURE(
        make({"half.wav", riff(fmt16 + chunk("data", 0x80000000, samples16({3, 4})))}));
    // Many blocks of text, its data four bytes short: the count is the
    // file's, not that of the lines read before the reader left.
    const std::vector<int> values = everySixteenBitValue(40);
    const std::string samples = samples16(values);
    ASSERT_NO_FATAL_FAILURE(
        make({"long.wav", riff(fmt16 + chunk("data", uint32_t(samples.size() + 4), samples))}));
    const std::string program = emulator() + "\"" + tool().string() + "\" ";
    const std::string traced = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f "
                               "--quiet=attach,exit,path-resolution -o /dev/null ";
    const std::string failed = sjis("wavDataWriteでエラー発生.\n");
    const Said dump = {"pelkorn: %s: ダンプに失敗しました", "", "pelkorn: '%s'", ""};
    auto because = [](Said said, const std::string& japanese, const std::string& english) {
        said.japaneseWhy = japanese;
        said.englishWhy = english;
        return said;
    };
    const std::string lines = std::to_string(values.size() / 2);
    const struct {
        const char* name;
        std::string line;  // standard output and error are the caller's
        Said said;         // on the terminal
        std::string out;   // in out.txt
        std::string err;   // in a file
    } runs[] = {
        {"the data ends early", program + "cut.wav",
         because(dump, "データが途中で終わっているため、3 行のうち 1 行だけ出力しました",
                 "the data ends early: 1 of 3 lines written"),
         lines34 + failed, ""},
        {"the reader leaves a file whose data ends early",
         program + "long.wav | head -c 100 > /dev/null",
         because(dump,
                 "データが途中で終わっているため、ファイルには " +
                     std::to_string(values.size() / 2 + 1) + " 行のうち " + lines +
                     " 行分しかありません",
                 "the data ends early: " + lines + " of " + std::to_string(values.size() / 2 + 1) +
                     " lines in the file"),
         "", ""},
        {"a streaming writer's size (ffmpeg)",
         program + "ffmpeg.wav",
         {"pelkorn: %s: ヘッダーのデータサイズ 0xFFFFFFFF はストリーミング用の仮の値で、"
          "ファイルにある 1 行はすべて出力しました",
          "", "pelkorn: '%s'",
          "the header's data size 0xFFFFFFFF is a streaming placeholder; all 1 lines in the file "
          "were written"},
         lines34 + failed,
         ""},
        {"a streaming writer's size (SoX)",
         program + "sox.wav",
         {"pelkorn: %s: ヘッダーのデータサイズ 0x7FFFF000 はストリーミング用の仮の値で、"
          "ファイルにある 1 行はすべて出力しました",
          "", "pelkorn: '%s'",
          "the header's data size 0x7FFFF000 is a streaming placeholder; all 1 lines in the file "
          "were written"},
         lines34 + failed,
         ""},
        {"standard output closed", program + "in.wav >&-",
         because(dump, "出力に書き込めません: 出力先が閉じているか、書き込み用に開かれていません",
                 "cannot write the output: it is closed or not open for writing"),
         "", failed},
        {"standard output open for reading", program + "in.wav 1< /dev/null",
         because(dump, "出力に書き込めません: 出力先が閉じているか、書き込み用に開かれていません",
                 "cannot write the output: it is closed or not open for writing"),
         "", failed},
        {"a format block cut short", program + "fmtcut.wav", kFmtCut, "", ""},
        {"a file shorter than its header",
         program + "riff.wav",
         {"pelkorn: %s: 先頭から 4 バイトの位置で読み込みに失敗しました",
          "ファイルが短すぎて 12 バイトの RIFF ヘッダーが収まりません",
          "pelkorn: '%s': read failed at byte 4",
          "the file is too short for the 12-byte RIFF header"},
         "",
         sjis(" 4 で読み込み失敗.\n")},
        {"24 bits a sample", program + "w24.wav", widthWarning(24), lines34, ""},
        {"12 bits a sample", program + "w12.wav", widthWarning(12), lines34, ""},
        {"4 bits a sample", program + "w4.wav", widthWarning(4), lines34, ""},
        {"8-bit PCM", program + "pcm8.wav", {}, lines34, ""},
        {"8-bit A-law", program + "alaw.wav", codedWarning("A-law 形式", "A-law"), lines34, ""},
        {"8-bit mu-law", program + "mulaw.wav", codedWarning("μ-law 形式", "mu-law"), lines34, ""},
        {"8 bits of a code unknown", program + "coded.wav",
         codedWarning("PCM 以外の形式", "non-PCM"), lines34, ""},
        {"8-bit PCM, EXTENSIBLE", program + "xpcm8.wav", {}, lines34, ""},
        {"8-bit mu-law, EXTENSIBLE", program + "xmulaw.wav", codedWarning("μ-law 形式", "mu-law"),
         lines34, ""},
        {"8-bit A-law, EXTENSIBLE", program + "xalaw.wav", codedWarning("A-law 形式", "A-law"),
         lines34, ""},
        {"8 bits, EXTENSIBLE too short for its subformat", program + "xshort.wav", {}, lines34, ""},
        {"not a WAVE file",
         program + "avi.wav",
         {"pelkorn: %s: WAVE ファイルではありません", "", "pelkorn: '%s': not a WAVE file", ""},
         "",
         sjis("'WAVE' が無い.\n")},
        {"data before fmt",
         program + "datafirst.wav",
         {"pelkorn: %s: 'data' チャンクの前に 'fmt ' チャンクがありません", "",
          "pelkorn: '%s': no 'fmt ' chunk before the 'data' chunk", ""},
         "",
         sjis("'fmt ' チャンクが無い.\n")},
        {"the output is the input",
         program + "in.wav >> in.wav",
         {"pelkorn: %s: 入力ファイルと出力先が同じです", "",
          "pelkorn: '%s': input file is output file", ""},
         "",
         sjis("入力ファイルと出力ファイルが同じです.\n")},
        {"a size past the data that is no placeholder", program + "half.wav",
         because(dump, "データが途中で終わっているため、536870912 行のうち 1 行だけ出力しました",
                 "the data ends early: 1 of 536870912 lines written"),
         lines34 + failed, ""},
        {"an I/O error in the file header",
         strace ? traced + "-P in.wav -e trace=read -e inject=read:error=EIO:when=1 " + program +
                      "in.wav"
                : "",
         {"pelkorn: %s: 先頭から 0 バイトの位置で読み込みに失敗しました",
          "I/O エラーが発生しました", "pelkorn: '%s': read failed at byte 0", "Input/output error"},
         "",
         sjis(" 0 で読み込み失敗.\n")},
        {"an I/O error in the data",
         strace ? traced + "-P in.wav -e trace=pread64 -e inject=pread64:error=EIO " + program +
                      "in.wav"
                : "",
         because(dump, "I/O エラーが発生しました", "Input/output error"), failed, ""},
        {"a disk quota",
         strace ? traced + "-P out.txt -e trace=write -e inject=write:error=EDQUOT:when=1 " +
                      program + "in.wav"
                : "",
         because(dump, "出力に書き込めません: ディスククォータを超えました",
                 "cannot write the output: Disk quota exceeded"),
         failed, ""},
        {"a read-only file system, in the C library's words",
         strace ? traced + "-P out.txt -e trace=write -e inject=write:error=EROFS:when=1 " +
                      program + "in.wav"
                : "",
         because(dump, "出力に書き込めません: Read-only file system",
                 "cannot write the output: Read-only file system"),
         failed, ""},
        {"a failed close of the output",
         strace
             ? traced + "-P out.txt -e trace=close -e inject=close:error=EIO " + program + "in.wav"
             : "",
         because(dump, "出力に書き込めません: I/O エラーが発生しました",
                 "cannot write the output: Input/output error"),
         lines34, failed},
    };
    for (const auto& r : runs) {
        if (r.line.empty())
            continue;
        SCOPED_TRACE(r.name);
        for (const char* locale : {"LC_ALL=ja_JP.UTF-8", "LC_ALL=C", "LANG=en_US.UTF-8"}) {
            SCOPED_TRACE(locale);
            fs::remove("out.txt");
            std::string shown = onTerminal(locale, "{ " + r.line + "; } > out.txt");
            bool japanese = std::string_view(locale).find("ja") != std::string_view::npos;
            EXPECT_TRUE(sameBytes(shown, named(toPerson(r.said, japanese), fileIn(r.line))));
            EXPECT_TRUE(sameBytes(slurp("out.txt"), r.out)) << "out.txt";
            fs::remove("out.txt");
            onTerminal(locale, "{ " + r.line + "; } > out.txt 2> err.txt");
            EXPECT_TRUE(sameBytes(slurp("out.txt"), r.out)) << "out.txt, errors in a file";
            EXPECT_TRUE(sameBytes(slurp("err.txt"), r.err)) << "err.txt";
        }
    }
}

// A terminal of the test's own, which the lines run on another are not
// controlled by: its master, and its name. Its slave is held open, so that
// what is written stays to be read.
struct Pty {
    int master = -1;
    int held = -1;
    std::string name;
};

Pty otherTerminal()
{
    Pty pty;
    pty.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.master < 0 || ::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    pty.name = ::ptsname(pty.master);  // NOLINT(concurrency-mt-unsafe): one thread
    pty.held = ::open(pty.name.c_str(), O_RDWR | O_NOCTTY);
    return pty;
}

// What the lines wrote to the terminal; closes it.
std::string drained(const Pty& pty)
{
    std::string there;
    char buffer[512];
    pollfd p{pty.master, POLLIN, 0};
    while (::poll(&p, 1, 100) > 0) {
        ssize_t n = ::read(pty.master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        there.append(buffer, std::size_t(n));
    }
    ::close(pty.held);
    ::close(pty.master);
    return there;
}

// What the screen of a terminal shows once a shell line has run in it, as a
// person sees it: tmux runs the line in a terminal `columns` wide, and its
// screen is read at the end (trailing spaces left out). Empty, with a
// failure, where tmux is missing.
std::string screenAfter(const std::string& line, int columns = 120)
{
    // A server of its own each time: one that is still going away after
    // kill-server would refuse the next on the same socket.
    static int servers = 0;
    const std::string tmux = "tmux -L pelkorn-" + std::to_string(::getpid()) + "-" +
                             std::to_string(++servers) + " -f /dev/null ";
    const std::string command =
        "export LC_ALL=ja_JP.UTF-8; " + line + "; echo END-OF-LINE; sleep 60";
    bool hung = false;
    std::ofstream("line.sh") << command << "\n";
    if (shell(tmux + "-u new-session -d -x " + std::to_string(columns) + " -y 8 'sh line.sh'",
              &hung) != 0) {
        ADD_FAILURE() << "tmux cannot run: " << line;
        return {};
    }
    std::string screen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLivenessSeconds);
    while (screen.find("END-OF-LINE") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shell(tmux + "capture-pane -p > screen.txt", &hung);
        screen = slurp("screen.txt");
    }
    shell(tmux + "kill-server", &hung);
    // Lines after the last that shows anything are empty.
    screen.erase(screen.find_last_not_of('\n') + 1);
    return screen + "\n";
}

// A line that runs the tool on `args` with every write into out.txt held up
// a quarter of a second, so that a dump of several blocks into that file runs
// past a second; "" where strace cannot do that here (not installed, or an
// emulator to trace). strace says nothing of its own: a terminal that the
// tool need not write to must not stop it.
std::string heldUp(const std::string& args)
{
    bool hung = false;
    if (!emulator().empty() || shell("command -v strace > /dev/null", &hung) != 0)
        return {};
    return "env ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f "
           "--quiet=attach,exit,path-resolution -o /dev/null -P out.txt -e trace=write "
           "-e inject=write:delay_enter=250000 \"" +
           tool().string() + "\" " + args;
}

// The progress line that a terminal got, as the tool draws it: each time after
// a carriage return, a percentage, the text written and the rate; then spaces
// over the last, and a carriage return. Checks the shape; returns what came
// after the erase.
std::string afterProgress(const std::string& shown)
{
    std::size_t line = shown.find('\r');
    EXPECT_NE(line, std::string::npos) << "no progress line: " << shown;
    std::size_t end = shown.rfind(" MB/s");
    if (line == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "no rate: " << shown;
        return {};
    }
    std::size_t start = shown.rfind('\r', end) + 1;
    std::string last = shown.substr(start, end + 5 - start);
    // Held up past a second, the dump is shown on its way: neither at its
    // start nor done.
    bool onItsWay = false;
    for (std::size_t at = line; at < end; at = shown.find('\r', at + 1)) {
        long percent = std::strtol(shown.c_str() + at + 1, nullptr, 10);
        onItsWay = onItsWay || (percent > 0 && percent < 100);
    }
    EXPECT_TRUE(onItsWay) << shown.substr(0, end + 5);
    EXPECT_NE(last.find("%  "), std::string::npos) << last;
    EXPECT_NE(last.find(" MB  ") + last.find(" GB  "), 2 * std::string::npos) << last;
    std::string erase = "\r" + std::string(last.size(), ' ') + "\r";
    EXPECT_TRUE(sameBytes(shown.substr(end + 5, erase.size()), erase));
    return shown.substr(std::min(shown.size(), end + 5 + erase.size()));
}

// A dump that runs past a second into a file or a device shows how far it
// has got, on the terminal on standard error: one line, rewritten in place,
// and erased at the end, so that a whole dump leaves the screen as it was and
// a failed one only its message. Through a pipe nothing is shown: its reader
// may print to the same terminal. Nor is anything where standard error is a
// file, or where the terminal is too narrow for the line.
TEST_F(InFolder, ALongDumpShowsItsProgressOnlyOnATerminal)
{
    enter("Progress");
    bool hung = false;
    if (shell("command -v tmux > /dev/null", &hung) != 0)
        GTEST_SKIP() << "tmux is not installed: run tools/deps.sh";
    if (heldUp("").empty())
        GTEST_SKIP() << "strace is not installed, or would trace the emulator";
    const std::vector<int> values = everySixteenBitValue(12);
    const std::string samples = samples16(values);
    ASSERT_NO_FATAL_FAILURE(make({"whole.wav", wav(16, samples)}));
    ASSERT_NO_FATAL_FAILURE(make(
        {"short.wav",
         riff(chunk("fmt ", fmtBody(16)) + chunk("data", uint32_t(samples.size() + 4), samples))}));
    const std::string program = emulator() + "\"" + tool().string() + "\" ";
    const std::string shortWhy =
        "pelkorn: short.wav: ダンプに失敗しました (データが途中で終わっているため、" +
        std::to_string(values.size() / 2 + 1) + " 行のうち " + std::to_string(values.size() / 2) +
        " 行だけ出力しました)\n";
    const struct {
        const char* name;
        std::string file;
        std::string message;  // what is left on the screen
    } runs[] = {
        {"a whole dump", "whole.wav", ""},
        {"a data chunk cut short", "short.wav", shortWhy},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        const std::string lines =
            printed(values) + (r.message.empty() ? "" : sjis("wavDataWriteでエラー発生.\n"));
        const std::string intoAFile = heldUp(r.file) + " > out.txt";
        std::string shown = onTerminal("LC_ALL=ja_JP.UTF-8", intoAFile);
        EXPECT_TRUE(sameBytes(afterProgress(shown), r.message));
        EXPECT_TRUE(sameBytes(slurp("out.txt"), lines));
        // What a person sees at the end; and on a terminal too narrow for
        // the line, nothing of it.
        EXPECT_TRUE(sameBytes(screenAfter(intoAFile), r.message + "END-OF-LINE\n"));
        if (r.message.empty())
            EXPECT_TRUE(sameBytes(screenAfter(intoAFile, 18), "END-OF-LINE\n"));
        // A pipe whose reader prints to the terminal: nothing but the message.
        fs::remove("out.txt");
        EXPECT_TRUE(sameBytes(
            onTerminal("LC_ALL=ja_JP.UTF-8", program + r.file + " | { sleep 1.5; cat > out.txt; }"),
            r.message));
        EXPECT_TRUE(sameBytes(slurp("out.txt"), lines));
        // Standard error into a file: nothing of the progress.
        fs::remove("err.txt");
        onTerminal("LC_ALL=ja_JP.UTF-8", intoAFile + " 2> err.txt");
        EXPECT_EQ(slurp("err.txt"), "");
    }
    // The terminal narrowed below the line once it shows one: the line is
    // erased within the new width, and none at all is drawn after (each is
    // a quarter of a second apart, far longer than the narrowing takes).
    fs::remove("out.txt");
    const std::string narrowed =
        onTerminal("LC_ALL=ja_JP.UTF-8", heldUp("whole.wav") + " > out.txt", nullptr, 10);
    std::size_t last = narrowed.rfind(" MB/s");
    ASSERT_NE(last, std::string::npos) << "no progress line: " << narrowed;
    EXPECT_EQ(narrowed.find(" MB/s"), last) << "a line drawn after the narrowing: " << narrowed;
    EXPECT_TRUE(sameBytes(narrowed.substr(last + 5), "\r" + std::string(9, ' ') + "\r"));
}

// Failures and warnings are diagnostics: on a terminal as standard error
// they are shown as any program's are, plainly, under timeout (a process
// group of its own), without a controlling terminal (setsid) and in a
// background job, in Japanese and in C; a background job under stty tostop
// stops for one, as tostop asks. Files and pipes get what they always got.
// Each run ends with its status and every byte in its file.
TEST_F(InFolder, FailuresAndWarningsShowOnAnyTerminal)
{
    enter("MessagesOnAnyTerminal");
    bool hung = false;
    const bool setsid = shell("command -v setsid > /dev/null", &hung) == 0;
    const std::string fmt16 = chunk("fmt ", fmtBody(16));
    ASSERT_NO_FATAL_FAILURE(
        make({"cut.wav", riff(fmt16 + chunk("data", 12, samples16({3, 4, 5})))}));
    ASSERT_NO_FATAL_FAILURE(
        make({"fmtcut.wav", riff("fmt " + std::string("\x10\0\0\0", 4) + "\x01")}));
    ASSERT_NO_FATAL_FAILURE(make({"w24.wav", wav(24, samples16({3, 4}))}));
    const std::string program = emulator() + "\"" + tool().string() + "\" ";
    const std::string lines34 = "       3       4\n";
    const struct {
        const char* name;
        std::string dump;
        Said said;
        std::string file;  // what out.txt holds
        const char* status;
    } texts[] = {
        {"the echo of a failed dump",
         program + "cut.wav > out.txt",
         {"pelkorn: %s: ダンプに失敗しました",
          "データが途中で終わっているため、3 行のうち 1 行だけ出力しました", "pelkorn: '%s'",
          "the data ends early: 1 of 3 lines written"},
         lines34 + sjis("wavDataWriteでエラー発生.\n"),
         "255\n"},
        {"the message in place of a failed output",
         program + "cut.wav > /dev/full",
         {"pelkorn: %s: ダンプに失敗しました", "出力に書き込めません: ディスクに空きがありません",
          "pelkorn: '%s'", "cannot write the output: No space left on device"},
         "",
         "255\n"},
        {"the note of a format block cut short", program + "fmtcut.wav > out.txt", kFmtCut, "",
         "255\n"},
        {"the warning of a width", program + "w24.wav > out.txt", widthWarning(24), lines34, "0\n"},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        const std::string run = t.dump + "; echo $? > status.txt";
        const struct {
            const char* name;
            std::string line;
        } runs[] = {
            {"plainly", run},
            {"under timeout", "timeout 20 " + run},
            {"without a controlling terminal", setsid ? "setsid -w " + run : ""},
            {"in the background", "set -m; { " + run + "; } & wait"},
        };
        for (const auto& r : runs) {
            if (r.line.empty())
                continue;
            SCOPED_TRACE(r.name);
            for (const char* locale : {"LC_ALL=ja_JP.UTF-8", "LC_ALL=C"}) {
                SCOPED_TRACE(locale);
                fs::remove("out.txt");
                fs::remove("status.txt");
                bool japanese = std::string_view(locale).find("ja") != std::string_view::npos;
                EXPECT_TRUE(sameBytes(onTerminal(locale, r.line),
                                      named(toPerson(t.said, japanese), fileIn(t.dump))));
                EXPECT_EQ(slurp("status.txt"), t.status);
                EXPECT_TRUE(sameBytes(slurp("out.txt"), t.file));
            }
        }
        // A background job under stty tostop stops for it: nothing is
        // shown, and the job is killed once it has stopped.
        fs::remove("status.txt");
        const std::string stopped =
            "set -m; stty tostop; { " + run +
            "; } & i=0; while [ ! -s status.txt ] && [ $i -lt 100 ]; do "
            "case $(ps -o stat= -p $!) in T*) break;; esac; sleep 0.1; i=$((i+1)); done; "
            "kill -KILL -$! 2> /dev/null; cat status.txt 2> /dev/null || echo stopped";
        EXPECT_TRUE(sameBytes(onTerminal("LC_ALL=C", stopped), "stopped\n"));
    }
}

// The progress line alone asks for the terminal: our controlling terminal,
// in its foreground, taking bytes now. It shows nothing, and holds up
// nothing, under timeout, without a controlling terminal, in a background
// job (under stty tostop too) and on a terminal paused with Ctrl-S, from
// the start or while the line is on its way to it (strace holds up the
// look at the terminal for two seconds, and the terminal is paused during
// them), and with standard error on a terminal that is not the controlling
// one. Each dump ends with status 0 and every line in its file. A failure
// after a progress line that a paused terminal kept reaches the output
// first, and starts on a line of its own on the terminal.
TEST_F(InFolder, TheProgressLineWaitsForNothing)
{
    enter("ProgressWaitsForNothing");
    if (heldUp("").empty())
        GTEST_SKIP() << "strace is not installed, or would trace the emulator";
    bool hung = false;
    const bool setsid = shell("command -v setsid > /dev/null", &hung) == 0;
    const std::vector<int> values = everySixteenBitValue(12);
    const std::string samples = samples16(values);
    ASSERT_NO_FATAL_FAILURE(make({"whole.wav", wav(16, samples)}));
    ASSERT_NO_FATAL_FAILURE(make(
        {"short.wav",
         riff(chunk("fmt ", fmtBody(16)) + chunk("data", uint32_t(samples.size() + 4), samples))}));
    const std::string run = heldUp("whole.wav") + " > out.txt; echo $? > status.txt";
    // The tool's look at the terminal (its poll, or its open of /dev/tty)
    // held up two seconds the first time, and each write into out.txt a
    // quarter of a second.
    const std::string lookHeldUp =
        "env ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f "
        "--quiet=attach,exit,path-resolution -o /dev/null -P out.txt -P /dev/tty -P \"$(tty)\" "
        "-e trace=write,poll,openat -e inject=write:delay_enter=250000 "
        "-e inject=poll:delay_exit=2000000:when=1 -e inject=openat:delay_exit=2000000:when=1 \"" +
        tool().string() + "\" whole.wav > out.txt; echo $? > status.txt";
    const struct {
        const char* name;
        std::string line;
        const char* pausedUntil;
        int pauseAfter;
    } runs[] = {
        {"under timeout", "timeout 20 " + run, nullptr, 0},
        {"without a controlling terminal", setsid ? "setsid -w " + run : "", nullptr, 0},
        {"in the background", "set -m; { " + run + "; } & wait", nullptr, 0},
        {"in the background, under stty tostop", "set -m; stty tostop; { " + run + "; } & wait",
         nullptr, 0},
        {"the terminal paused", run, "status.txt", 0},
        {"the terminal paused on the line's way", lookHeldUp, "status.txt", 2000},
    };
    for (const auto& r : runs) {
        if (r.line.empty())
            continue;
        SCOPED_TRACE(r.name);
        fs::remove("out.txt");
        fs::remove("status.txt");
        EXPECT_TRUE(sameBytes(
            onTerminal("LC_ALL=ja_JP.UTF-8", r.line, r.pausedUntil, 0, r.pauseAfter), ""));
        EXPECT_EQ(slurp("status.txt"), "0\n");
        EXPECT_TRUE(sameBytes(slurp("out.txt"), printed(values)));
    }
    // Standard error on another terminal, not the controlling one, whose
    // foreground cannot be read: no line on either.
    const Pty other = otherTerminal();
    ASSERT_GE(other.master, 0);
    fs::remove("status.txt");
    EXPECT_TRUE(
        sameBytes(onTerminal("LC_ALL=ja_JP.UTF-8", heldUp("whole.wav") + " > out.txt 2> " +
                                                       other.name + "; echo $? > status.txt"),
                  ""));
    EXPECT_EQ(slurp("status.txt"), "0\n");
    EXPECT_TRUE(sameBytes(drained(other), ""));
    // Paused once a line shows, and resumed only once out.txt ends with the
    // failure's message: the output gets it first, and the terminal keeps
    // none of it. The erase is not written, and the message starts on a line
    // of its own.
    std::ofstream("expected.txt", std::ios::binary)
        << printed(values) << sjis("wavDataWriteでエラー発生.\n");
    const std::string kept = onTerminal(
        "LC_ALL=ja_JP.UTF-8",
        "{ until cmp -s out.txt expected.txt; do sleep 0.1; done; touch written.txt; } & " +
            heldUp("short.wav") + " > out.txt",
        "written.txt", 0, -1);
    std::size_t last = kept.rfind(" MB/s");
    ASSERT_NE(last, std::string::npos) << "no progress line: " << kept;
    EXPECT_TRUE(
        sameBytes(kept.substr(last + 5),
                  "\npelkorn: short.wav: ダンプに失敗しました (データが途中で終わっているため、" +
                      std::to_string(values.size() / 2 + 1) + " 行のうち " +
                      std::to_string(values.size() / 2) + " 行だけ出力しました)\n"));
}

// Standard output on the terminal under another name (/dev/tty) is the same
// terminal, with a controlling terminal or without one (under setsid, where
// /dev/tty was opened before): a failed dump's message is shown there once.
// Standard output on another terminal gets the message, and the person's own
// terminal its echo.
TEST_F(InFolder, TheTerminalUnderAnotherNameShowsAMessageOnce)
{
    enter("TerminalUnderAnotherName");
    ASSERT_NO_FATAL_FAILURE(make(
        {"cut.wav", riff(chunk("fmt ", fmtBody(16)) + chunk("data", 12, samples16({3, 4, 5})))}));
    const std::string program = emulator() + "\"" + tool().string() + "\" ";
    const std::string message =
        "pelkorn: cut.wav: ダンプに失敗しました (データが途中で終わっているため、3 行のうち 1 行だけ"
        "出力しました)\n";
    bool hung = false;
    EXPECT_TRUE(sameBytes(onTerminal("LC_ALL=ja_JP.UTF-8", program + "cut.wav > /dev/tty"),
                          "       3       4\n" + message));
    if (shell("command -v setsid > /dev/null", &hung) == 0)
        EXPECT_TRUE(sameBytes(
            onTerminal("LC_ALL=ja_JP.UTF-8", "setsid -w " + program + "cut.wav > /dev/tty"),
            "       3       4\n" + message));
    const Pty other = otherTerminal();
    ASSERT_GE(other.master, 0);
    EXPECT_TRUE(
        sameBytes(onTerminal("LC_ALL=ja_JP.UTF-8", program + "cut.wav > " + other.name), message));
    // The other terminal adds a CR before each LF.
    EXPECT_TRUE(sameBytes(drained(other),
                          "       3       4\r\n" + message.substr(0, message.size() - 1) + "\r\n"));
}
#endif

}  // namespace

#ifndef _WIN32
// --tcp-reader-leaves PROGRAM ARGS...: runs the program with standard output
// on a TCP connection over loopback, whose reader takes the first 100 bytes,
// copies them to its own standard output, and closes with the rest unread:
// the connection is reset. The buffers on both ends are small, so that a
// longer text cannot all be sent before that. Exits with the program's
// status.
int tcpReaderLeaves(char* argv[])
{
    int small = 4096;
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int writer = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    auto* address = reinterpret_cast<sockaddr*>(&at);
    if (listener < 0 || writer < 0 ||
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small) != 0 ||
        ::setsockopt(writer, SOL_SOCKET, SO_SNDBUF, &small, sizeof small) != 0 ||
        ::bind(listener, address, size) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, address, &size) != 0 || ::connect(writer, address, size) != 0)
        return 126;
    int reader = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(reader);
        ::dup2(writer, 1);
        ::close(writer);
        ::execvp(argv[0], argv);
        ::_exit(127);
    }
    ::close(writer);
    std::string got;
    char buffer[100];
    while (got.size() < sizeof buffer) {
        ssize_t n = ::read(reader, buffer, sizeof buffer - got.size());
        if (n <= 0)
            break;
        got.append(buffer, std::size_t(n));
    }
    ::close(reader);
    if (std::fwrite(got.data(), 1, got.size(), stdout) != got.size())
        return 126;
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}
#endif

// Writes the small files of the cases as a seed corpus for the fuzzer.
int writeCorpus(const fs::path& folder)
{
    fs::create_directories(folder);
    int n = 0;
    for (const Case& c : cases())
        for (const Fixture& f : c.files)
            if (f.kind == Kind::File && f.tail.empty() && f.bytes.size() <= 4096) {
                std::ofstream((folder / (c.name + ".wav")).string(), std::ios::binary) << f.bytes;
                ++n;
            }
    std::printf("%d seeds in %s\n", n, folder.string().c_str());
    return 0;
}

int main(int argc, char* argv[])
{
#ifndef _WIN32
    // --nonblocking-stdout PROGRAM ARGS...: runs the program (found on the
    // PATH, like an emulator) with standard output non-blocking, as some
    // parents leave it.
    if (argc > 2 && std::string(argv[1]) == "--nonblocking-stdout") {
        ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK);
        ::execvp(argv[2], argv + 2);
        return 127;
    }
    if (argc > 2 && std::string(argv[1]) == "--tcp-reader-leaves")
        return tcpReaderLeaves(argv + 2);
    // No thread has started yet.
    ::setenv("PELKORN_TESTS", fs::absolute(argv[0]).c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
#endif
    testing::InitGoogleTest(&argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--write-corpus")
        return writeCorpus(argv[2]);
    // The tests run in the build folder, where the tool is built.
    tool() = fs::absolute("pelkorn" + fs::path(argv[0]).extension().string());
    return RUN_ALL_TESTS();
}
