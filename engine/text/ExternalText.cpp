#include "engine/text/ExternalText.h"

#include <cstring>
#include <string>

namespace tarnwell
{
namespace
{
    /** Length of the bytes up to numBytes or the first zero byte. */
    size_t boundedLength (const char* bytes, size_t numBytes) noexcept
    {
        if (bytes == nullptr)
            return 0;

        const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, numBytes));
        return zero != nullptr ? (size_t) (zero - bytes) : numBytes;
    }

    bool isContinuation (unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

    /** Length of the well-formed UTF-8 sequence at p (table 3-7 of the Unicode
        standard), or 0 when the bytes there are not one. */
    size_t sequenceLength (const unsigned char* p, size_t available) noexcept
    {
        const auto b0 = p[0];

        if (b0 < 0x80)
            return 1;

        // The second byte's range depends on the lead: this is what rules out overlong
        // forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
        unsigned char low = 0x80, high = 0xBF;
        size_t length = 0;

        if (b0 >= 0xC2 && b0 <= 0xDF)
            length = 2;
        else if (b0 >= 0xE0 && b0 <= 0xEF)
        {
            length = 3;
            low = b0 == 0xE0 ? 0xA0 : 0x80;
            high = b0 == 0xED ? 0x9F : 0xBF;
        }
        else if (b0 >= 0xF0 && b0 <= 0xF4)
        {
            length = 4;
            low = b0 == 0xF0 ? 0x90 : 0x80;
            high = b0 == 0xF4 ? 0x8F : 0xBF;
        }
        else
            return 0; // a continuation byte, C0, C1 or F5..FF

        if (available < length || p[1] < low || p[1] > high)
            return 0;

        for (size_t i = 2; i < length; ++i)
            if (! isContinuation (p[i]))
                return 0;

        return length;
    }

    bool isWellFormed (const unsigned char* p, size_t length) noexcept
    {
        for (size_t i = 0; i < length;)
        {
            const auto n = sequenceLength (p + i, length - i);

            if (n == 0)
                return false;

            i += n;
        }

        return true;
    }

    /** Windows-1252 at 0x80..0x9F; 0 where the code page defines no character. */
    constexpr char16_t cp1252High[32] = { 0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178 };

    char32_t fromCp1252 (unsigned char b) noexcept
    {
        if (b < 0x80 || b >= 0xA0)
            return b; // ASCII, and Latin-1 above 0x9F

        const auto c = cp1252High[b - 0x80];
        return c != 0 ? (char32_t) c : (char32_t) 0xFFFD;
    }

    void appendUtf8 (std::string& out, char32_t c)
    {
        if (c < 0x80)
        {
            out += (char) c;
        }
        else if (c < 0x800)
        {
            out += (char) (0xC0 | (c >> 6));
            out += (char) (0x80 | (c & 0x3F));
        }
        else
        {
            // Every character of the code page lies below U+10000.
            out += (char) (0xE0 | (c >> 12));
            out += (char) (0x80 | ((c >> 6) & 0x3F));
            out += (char) (0x80 | (c & 0x3F));
        }
    }

    /** The bytes (checked to be well-formed UTF-8) as a string. */
    juce::String fromCheckedUtf8 (const char* bytes, size_t length)
    {
        return length == 0 ? juce::String() : juce::String::fromUTF8 (bytes, (int) length);
    }
} // namespace

bool isWellFormedUtf8 (const char* bytes, size_t numBytes) noexcept
{
    return isWellFormed (reinterpret_cast<const unsigned char*> (bytes), boundedLength (bytes, numBytes));
}

juce::String textFromExternalBytes (const char* bytes, size_t numBytes)
{
    const auto length = boundedLength (bytes, numBytes);

    if (isWellFormed (reinterpret_cast<const unsigned char*> (bytes), length))
        return fromCheckedUtf8 (bytes, length);

    std::string utf8;
    utf8.reserve (length * 2);

    for (size_t i = 0; i < length; ++i)
        appendUtf8 (utf8, fromCp1252 ((unsigned char) bytes[i]));

    return fromCheckedUtf8 (utf8.data(), utf8.size());
}

juce::String textFromExternalBytes (const char* zeroTerminated)
{
    return zeroTerminated == nullptr ? juce::String()
                                     : textFromExternalBytes (zeroTerminated, std::strlen (zeroTerminated));
}

std::optional<juce::String> utf8TextFromExternalBytes (const char* bytes, size_t numBytes)
{
    const auto length = boundedLength (bytes, numBytes);

    if (! isWellFormed (reinterpret_cast<const unsigned char*> (bytes), length))
        return std::nullopt;

    return fromCheckedUtf8 (bytes, length);
}

bool isWellFormedText (const juce::String& text) noexcept
{
    // The raw length: getNumBytesAsUTF8 decodes, and so stops early in malformed text.
    const auto* raw = text.toRawUTF8();
    return isWellFormedUtf8 (raw, std::strlen (raw));
}

} // namespace tarnwell
