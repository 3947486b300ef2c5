// SPDX-License-Identifier: MIT
// The language on POSIX systems: see language.h.
#include "platform/language.h"

#include <cerrno>
#include <clocale>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace {

// A conversion by iconv(3), closed when the last of its users goes.
using Converter = std::shared_ptr<std::remove_pointer_t<iconv_t>>;

Converter wavConverter(const char* to, const char* from)
{
    iconv_t cd = ::iconv_open(to, from);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's own way to fail
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return {cd, ::iconv_close};
}

// UTF-8 text in the terminal's character set, '?' for what it lacks (and
// `lost` set, where given); the converter is left in its initial state, so
// that a name's bytes may follow.
std::string wavConvert(std::string_view utf8, iconv_t cd, bool* lost = nullptr)
{
    std::string out;
    std::string in(utf8);
    char* from = in.data();
    std::size_t fromLeft = in.size();
    char buffer[256];
    for (;;) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        std::size_t done = fromLeft > 0 ? ::iconv(cd, &from, &fromLeft, &to, &toLeft)
                                        : ::iconv(cd, nullptr, nullptr, &to, &toLeft);
        int error = errno;
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done != static_cast<std::size_t>(-1) && fromLeft == 0 && to == buffer)
            return out;
        if (done == static_cast<std::size_t>(-1) && error != E2BIG) {
            // A character that the set lacks (or a cut one): '?' for it.
            out += '?';
            if (lost != nullptr)
                *lost = true;
            do {
                ++from;
                --fromLeft;
            } while (fromLeft > 0 && (static_cast<unsigned char>(*from) & 0xC0) == 0x80);
        }
    }
}

// The character at the start of a name's bytes, decoded by iconv to a 32-bit
// code point in an order fixed here, whatever the machine's own. A character
// is at most 16 bytes long, shift sequences included.
WavSetCharacter wavDecodeWith(iconv_t decode, std::string_view bytes)
{
    for (std::size_t n = 1; n <= bytes.size() && n <= 16; ++n) {
        ::iconv(decode, nullptr, nullptr, nullptr, nullptr);
        std::string in(bytes.substr(0, n));
        char* from = in.data();
        std::size_t fromLeft = n;
        unsigned char point[4] = {};
        char* to = reinterpret_cast<char*>(point);
        std::size_t toLeft = sizeof point;
        if (::iconv(decode, &from, &fromLeft, &to, &toLeft) != static_cast<std::size_t>(-1))
            return {n, toLeft == 0,
                    static_cast<char32_t>(point[0]) << 24 | static_cast<char32_t>(point[1]) << 16 |
                        static_cast<char32_t>(point[2]) << 8 | point[3]};
        if (errno != EINVAL)  // not the start of a longer character
            break;
    }
    return {0, false, 0};
}

}  // namespace

// The locale that the C library sets from the environment, as cat and
// gettext have it: setlocale(LC_ALL, "") sets every category or, where any
// of them names a locale that is not installed, none, leaving C. The process
// takes it only to read it, and goes back at once to the locale it had:
// numbers, and the system's own words, stay as they were.
WavLanguageChoice wavLanguageChoice()
{
    WavLanguageChoice choice{"C", "", ""};
    // NOLINTBEGIN(concurrency-mt-unsafe): no other thread is running, or reads the locale
    const std::string was = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "") != nullptr) {
        choice.messages = std::setlocale(LC_MESSAGES, nullptr);
        choice.codeset = ::nl_langinfo(CODESET);
    }
    static_cast<void>(std::setlocale(LC_ALL, was.c_str()));  // the locale it had: it loads
    const char* list = std::getenv("LANGUAGE");
    // NOLINTEND(concurrency-mt-unsafe)
    if (list != nullptr)
        choice.list = list;
    if (choice.codeset == "ANSI_X3.4-1968")
        choice.codeset.clear();
    return choice;
}

// The converters are opened only when a text goes to a terminal, and only
// for that text. Both ways must open: a name is decoded as well as the text
// encoded.
bool wavTerminalSetOpen(const WavLanguageChoice& choice, WavTerminalSet* set)
{
    const std::string& codeset = choice.codeset;
    if (codeset.empty())
        return false;
    Converter encode = wavConverter(codeset.c_str(), "UTF-8");
    Converter decode = wavConverter("UTF-32BE", codeset.c_str());
    if (!encode || !decode)
        return false;
    set->encode = [encode](std::string_view utf8) { return wavConvert(utf8, encode.get()); };
    set->shows = [encode](std::string_view utf8) {
        bool lost = false;
        static_cast<void>(wavConvert(utf8, encode.get(), &lost));
        return !lost;
    };
    set->decode = [decode](std::string_view bytes) { return wavDecodeWith(decode.get(), bytes); };
    set->backslashDoubled = true;
    set->name = [](std::string_view shown) { return std::string(shown); };
    return true;
}

std::string wavTerminalAscii(std::string_view ascii)
{
    return std::string(ascii);
}
