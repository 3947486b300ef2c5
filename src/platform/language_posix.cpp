// SPDX-License-Identifier: MIT
// The language on POSIX systems: see language.h.
#include "platform/language.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace {

// The first of the variables that is set and not empty, or null: how the C
// library finds the locale of a category.
const char* wavFirstSet(std::initializer_list<const char*> variables)
{
    for (const char* variable : variables) {
        const char* value = std::getenv(variable);  // NOLINT(concurrency-mt-unsafe): none is set
        if (value != nullptr && *value != '\0')
            return value;
    }
    return nullptr;
}

bool wavSameSet(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The character set that a person's terminal reads, as the C library would
// take it: from the first of LC_ALL, LC_CTYPE and LANG that is set and not
// empty. A name whose character set is UTF-8 is taken at its word, whether or
// not that locale is installed here; any other must be an installed locale,
// whose own character set is asked for without touching the process's locale.
// Empty for C, POSIX, ASCII and an unknown locale.
std::string wavTerminalCodeset()
{
    const char* value = wavFirstSet({"LC_ALL", "LC_CTYPE", "LANG"});
    if (value == nullptr)
        return {};
    // language_TERRITORY.set@modifier, or the set alone.
    std::string_view set(value);
    if (std::size_t dot = set.find('.'); dot != std::string_view::npos)
        set.remove_prefix(dot + 1);
    set = set.substr(0, set.find('@'));
    if (wavSameSet(set, "UTF-8") || wavSameSet(set, "utf8"))
        return "UTF-8";
    locale_t locale = ::newlocale(LC_CTYPE_MASK, value, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return {};
    std::string codeset = ::nl_langinfo_l(CODESET, locale);
    ::freelocale(locale);
    return codeset == "ANSI_X3.4-1968" ? std::string() : codeset;
}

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

// UTF-8 text in the terminal's character set, '?' for what it lacks; the
// converter is left in its initial state, so that a name's bytes may follow.
std::string wavConvert(std::string_view utf8, iconv_t cd)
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

WavLanguageChoice wavLanguageChoice()
{
    const char* messages = wavFirstSet({"LC_ALL", "LC_MESSAGES", "LANG"});
    const char* list = std::getenv("LANGUAGE");  // NOLINT(concurrency-mt-unsafe): none is set
    return {messages != nullptr ? messages : "C", list != nullptr ? list : ""};
}

// The locale's variables are read, and the converters opened, only when a
// text goes to a terminal, and only for that text. Both ways must open:
// a name is decoded as well as the text encoded.
bool wavTerminalSetOpen(WavTerminalSet* set)
{
    std::string codeset = wavTerminalCodeset();
    if (codeset.empty())
        return false;
    Converter encode = wavConverter(codeset.c_str(), "UTF-8");
    Converter decode = wavConverter("UTF-32BE", codeset.c_str());
    if (!encode || !decode)
        return false;
    set->encode = [encode](std::string_view utf8) { return wavConvert(utf8, encode.get()); };
    set->decode = [decode](std::string_view bytes) { return wavDecodeWith(decode.get(), bytes); };
    set->backslashDoubled = true;
    set->name = [](std::string_view shown) { return std::string(shown); };
    return true;
}

std::string wavTerminalAscii(std::string_view ascii)
{
    return std::string(ascii);
}
