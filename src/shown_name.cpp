// SPDX-License-Identifier: MIT
// A file name as a person is shown it: see shown_name.h.
#include "shown_name.h"

#include <string>
#include <string_view>

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Unicode 15's format characters (Cf), its other default-ignorable code
// points, and the line and paragraph separators (Zl, Zp).
constexpr Range kInvisible[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},
    {0x2028, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
};

// Each byte in octal: \ and three digits.
void wavEscapeBytes(std::string& out, std::string_view bytes)
{
    for (char b : bytes) {
        auto byte = static_cast<unsigned char>(b);
        out += '\\';
        out += static_cast<char>('0' + (byte >> 6));
        out += static_cast<char>('0' + (byte >> 3 & 7));
        out += static_cast<char>('0' + (byte & 7));
    }
}

}  // namespace

bool wavShownEscaped(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return true;
    for (const Range& r : kInvisible)
        if (c >= r.first && c <= r.last)
            return true;
    return false;
}

std::string wavShownName(std::string_view name, const WavDecoder& decode, bool backslashDoubled)
{
    std::string out;
    for (std::size_t at = 0; at < name.size();) {
        WavDecoded d = decode(name.substr(at));
        std::string_view bytes = name.substr(at, d.length > 0 ? d.length : 1);
        if (bytes == "\\" && backslashDoubled)
            out += "\\\\";
        else if (d.length == 0 || !d.character || wavShownEscaped(d.c))
            wavEscapeBytes(out, bytes);
        else
            out += bytes;
        at += bytes.size();
    }
    return out;
}

WavDecoded wavDecodeUtf8(std::string_view bytes)
{
    auto byte = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80)
        return {1, true, lead};
    std::size_t length = lead >= 0xC2 && lead < 0xE0   ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    if (length == 0 || bytes.size() < length)
        return {0, false, 0};
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {0, false, 0};
        c = c << 6 | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and what lies past Unicode are no characters.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[length] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
        return {0, false, 0};
    return {length, true, c};
}

std::string wavShownAscii(std::string_view name)
{
    // Beyond ASCII a byte may be anything, a C1 control among them.
    auto ascii = [](std::string_view bytes) -> WavDecoded {
        auto byte = static_cast<unsigned char>(bytes[0]);
        return byte < 0x80 ? WavDecoded{1, true, byte} : WavDecoded{0, false, 0};
    };
    return wavShownName(name, ascii, true);
}
