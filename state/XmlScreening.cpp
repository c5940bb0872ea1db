#include "state/XmlScreening.h"

#include <cstring>
#include <new>

#include "engine/text/ExternalText.h"

namespace tarnwell
{
namespace
{
    /** Digits after the point and the exponent, as the framework's reader walks them. */
    struct NumberShape
    {
        bool negative = false;
        bool nonZeroMantissa = false;
        uint32_t integer32 = 0; // the integer digits modulo 2^32 and 2^64, as the
        uint64_t integer64 = 0; // framework's unsigned accumulation wraps them
        bool hasExponent = false;
        bool negativeExponent = false;
        int exponentDigits = 0; // significant digits only
    };

    void readDigits (juce::String::CharPointerType& t, NumberShape& shape, bool integerPart) noexcept
    {
        for (; t.isDigit(); ++t)
        {
            const auto digit = (uint32_t) (*t - '0');
            shape.nonZeroMantissa = shape.nonZeroMantissa || digit != 0;
            if (integerPart)
            {
                shape.integer32 = shape.integer32 * 10u + digit;
                shape.integer64 = shape.integer64 * 10u + digit;
            }
        }
    }

    NumberShape readShape (juce::String::CharPointerType t) noexcept
    {
        NumberShape shape;
        if (*t == '-' || *t == '+')
        {
            shape.negative = *t == '-';
            ++t;
        }

        readDigits (t, shape, true);
        if (*t == '.')
            readDigits (++t, shape, false);

        if (*t != 'e' && *t != 'E')
            return shape;

        ++t;
        shape.hasExponent = true;
        if (*t == '-' || *t == '+')
        {
            shape.negativeExponent = *t == '-';
            ++t;
        }

        for (; t.isDigit(); ++t)
            if (shape.exponentDigits > 0 || *t != '0')
                ++shape.exponentDigits;
        return shape;
    }

    void neutraliseAttributes (juce::XmlElement& element)
    {
        bool needsRewrite = false;
        juce::StringArray names, values;

        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            const auto& name = element.getAttributeName (i);
            if (names.contains (name))
            {
                needsRewrite = true;
                continue;
            }

            auto value = element.getAttributeValue (i);
            if (auto safe = safeNumberText (value))
            {
                value = *safe;
                needsRewrite = true;
            }
            names.add (name);
            values.add (value);
        }

        if (! needsRewrite)
            return;

        element.removeAllAttributes();
        for (int i = 0; i < names.size(); ++i)
            element.setAttribute (juce::Identifier (names[i]), values[i]);
    }

    /** Bytes at the end of the text that form an incomplete UTF-8 sequence. */
    size_t incompleteTail (const char* text, size_t numBytes) noexcept
    {
        size_t continuation = 0;
        while (continuation < numBytes && continuation < 4
               && ((unsigned char) text[numBytes - 1 - continuation] & 0xC0) == 0x80)
            ++continuation;

        if (continuation == numBytes)
            return 0;

        const auto lead = (unsigned char) text[numBytes - 1 - continuation];
        const size_t expected = lead >= 0xF0 ? 3 : (lead >= 0xE0 ? 2 : (lead >= 0xC0 ? 1 : 0));
        return (lead >= 0xC0 && continuation < expected) ? continuation + 1 : 0;
    }
} // namespace

std::optional<juce::String> safeNumberText (const juce::String& value)
{
    const auto shape = readShape (value.getCharPointer().findEndOfWhitespace());

    // The framework accumulates the exponent in an int: ten digits can overflow it.
    // Such an exponent is far beyond a double's range, so the value is 0 or infinite.
    if (shape.hasExponent && shape.exponentDigits >= 10)
    {
        const bool infinite = shape.nonZeroMantissa && ! shape.negativeExponent;
        return juce::String (shape.negative ? "-" : "") + (infinite ? "inf" : "0");
    }

    // Its integer reading negates the wrapped digits as a signed value, which
    // overflows exactly when they wrap to the type's smallest value.
    if (shape.negative && (shape.integer32 == 0x80000000u || shape.integer64 == 0x8000000000000000ull))
        return juce::String ("-2147483647");

    return std::nullopt;
}

void neutraliseOverflowingNumbers (juce::XmlElement& root)
{
    // The caller has bounded the nesting depth, so recursion is safe.
    neutraliseAttributes (root);
    for (auto* child : root.getChildIterator())
        neutraliseOverflowingNumbers (*child);
}

bool isWithinStateLimits (const char* text, size_t numBytes) noexcept
{
    return numBytes <= maxStateBytes && screenXml (text, numBytes) == XmlRefusal::none;
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* text, size_t numBytes)
{
    if (text == nullptr || numBytes == 0 || numBytes > maxStateBytes)
        return {};

    // The text ends at its first zero byte, as the chunk's own terminator does.
    numBytes = ::strnlen (text, numBytes);
    numBytes -= incompleteTail (text, numBytes);

    // Strictly: the framework's own check lets overlong forms through, which its
    // string code then copies past the end of their allocation.
    if (numBytes == 0 || ! isWellFormedUtf8 (text, numBytes))
        return {};

    if (! isWithinStateLimits (text, numBytes))
        return {};

    try
    {
        auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) numBytes));
        if (xml != nullptr)
            neutraliseOverflowingNumbers (*xml);
        return xml;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

} // namespace tarnwell
