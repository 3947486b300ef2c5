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

// Unicode 15's format characters (Cf), and the line and paragraph
// separators (Zl, Zp).
constexpr Range kInvisible[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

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

void wavAppendShown(std::string& out, char32_t c, std::string_view bytes)
{
    if (c == U'\\')
        out += "\\\\";
    else if (wavShownEscaped(c))
        wavEscapeBytes(out, bytes);
    else
        out += bytes;
}

std::string wavShownAscii(std::string_view name)
{
    std::string out;
    for (char b : name) {
        auto byte = static_cast<unsigned char>(b);
        // Beyond ASCII a byte may be anything, a C1 control among them.
        wavAppendShown(out, byte < 0x80 ? byte : U'\x80', std::string_view(&b, 1));
    }
    return out;
}
