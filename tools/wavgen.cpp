// SPDX-License-Identifier: MIT
// wavgen OUT BITS FRAMES [noise]: writes a stereo 44.1 kHz file of FRAMES
// frames, 8-bit or 16-bit: a sine, for the example file and the benchmarks,
// or with "noise" white noise (every sample value equally likely, the same
// noise on every run).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "wav_writer.h"

int main(int argc, char* argv[])
{
    bool noise = argc == 5 && std::strcmp(argv[4], "noise") == 0;
    if (argc != 4 && !noise) {
        static_cast<void>(std::fputs("usage: wavgen OUT BITS FRAMES [noise]\n",
                                     stderr));  // nothing more to do if it fails
        return 2;
    }
    long bits = std::strtol(argv[2], nullptr, 10);
    unsigned long frames = std::strtoul(argv[3], nullptr, 10);
    if (bits != 8 && bits != 16) {
        static_cast<void>(
            std::fputs("wavgen: BITS is 8 or 16\n", stderr));  // nothing more to do if it fails
        return 2;
    }
    std::string bytes;
    if (noise) {
        std::string data(frames * static_cast<unsigned long>(bits / 4), '\0');
        std::mt19937 random(1);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same noise every run
        for (char& b : data)
            b = static_cast<char>(random() & 0xFF);
        bytes = wavw::wav(static_cast<std::uint16_t>(bits), data);
    } else {
        bytes = wavw::sine(static_cast<std::uint16_t>(bits), static_cast<std::uint32_t>(frames));
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
