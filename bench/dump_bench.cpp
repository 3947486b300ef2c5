// SPDX-License-Identifier: MIT
// In process, with Google Benchmark: lines per second of the dump itself on
// both paths (output to the null device), and of the formatting alone, one
// block of text (1 MiB) at a time from white noise, straight from the tables
// and streamed past the cache.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "line_format.h"
#include "pelkorn.h"
#include "wav_writer.h"

static void dump(benchmark::State& state, std::uint16_t bits)
{
    const std::uint32_t frames = 1 << 20;
    const char* name = bits == 8 ? "bench8.wav" : "bench16.wav";
    std::string file = wavw::sine(bits, frames);
    std::FILE* out = std::fopen(name, "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    std::uint32_t dataSize = static_cast<std::uint32_t>(file.size() - 44);
    WavName fileName = wavNameFromArg(name);
    std::uint16_t scannedBits = 0;
    std::uint16_t format = 0;
    std::int64_t offset = 0;
    std::uint32_t size = 0;
    WavInput input;
    WavGuard guard;
    if (wavHeaderRead(fileName, &scannedBits, &format, &offset, &size, &input, &guard) != 0)
        state.SkipWithError("the file does not scan");
    for (auto _ : state)
        benchmark::DoNotOptimize(wavDump(fileName, bits, format, 44, dataSize, input, guard));
    state.SetItemsProcessed(state.iterations() * frames);
    input.file.reset();
    std::remove(name);
}

static void BM_Dump8(benchmark::State& state)
{
    dump(state, 8);
}
static void BM_Dump16(benchmark::State& state)
{
    dump(state, 16);
}
BENCHMARK(BM_Dump8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dump16)->Unit(benchmark::kMillisecond);

// range(0): 1 to stream the text past the cache.
static void format(benchmark::State& state, std::size_t frameSize,
                   char* (*lines)(const unsigned char*, std::size_t, char*, bool))
{
    const std::size_t frames = (std::size_t{1} << 20) / kWavLineLength;
    std::vector<unsigned char> in(frames * frameSize);
    std::mt19937 noise(1);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same noise every run
    for (unsigned char& b : in)
        b = static_cast<unsigned char>(noise());
    std::vector<char> text(frames * kWavLineLength);
    for (auto _ : state) {
        benchmark::DoNotOptimize(lines(in.data(), frames, text.data(), state.range(0) != 0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frames));
}

static void BM_Format8(benchmark::State& state)
{
    format(state, 2, wavLinesFormat8);
}
static void BM_Format16(benchmark::State& state)
{
    format(state, 4, wavLinesFormat16);
}
BENCHMARK(BM_Format8)->Arg(0)->Arg(1);
BENCHMARK(BM_Format16)->Arg(0)->Arg(1);

int main(int argc, char** argv)
{
    // The lines go to the null device, the report to standard error.
    benchmark::Initialize(&argc, argv);
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        return 1;
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
}
