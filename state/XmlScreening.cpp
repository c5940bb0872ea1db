#include "state/XmlScreening.h"

#include <cstring>
#include <new>

#include "engine/text/ExternalText.h"

namespace tarnwell
{
namespace
{
    bool startsWithIgnoringCase (const char* p, const char* end, const char* prefix) noexcept
    {
        const size_t n = std::strlen (prefix);
        if ((size_t) (end - p) < n)
            return false;

        for (size_t i = 0; i < n; ++i)
            if (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) p[i])
                != (juce::juce_wchar) (unsigned char) prefix[i])
                return false;
        return true;
    }

    bool startsWith (const char* p, const char* end, const char* prefix) noexcept
    {
        const size_t n = std::strlen (prefix);
        return (size_t) (end - p) >= n && std::memcmp (p, prefix, n) == 0;
    }

    const char* skipPast (const char* p, const char* end, const char* terminator) noexcept
    {
        const size_t n = std::strlen (terminator);
        for (; p + n <= end; ++p)
            if (std::memcmp (p, terminator, n) == 0)
                return p + n;
        return end;
    }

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

    /** A character reference as the framework's parser reads it safely: "&#",
        1 to 12 decimal digits or "x" and 1 to 8 hex digits, then ";". On a hex
        reference cut short it steps past the character that stopped it, which
        at the end of the text is past the end of the buffer. */
    bool isWellFormedCharacterReference (const char* p, const char* end) noexcept
    {
        p += 2; // "&#"
        const bool hex = p < end && (*p == 'x' || *p == 'X');
        if (hex)
            ++p;

        int digits = 0;
        for (; p < end
               && (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p) >= 0
                       : juce::CharacterFunctions::isDigit (*p));
             ++p)
            ++digits;

        return digits > 0 && digits <= (hex ? 8 : 12) && p < end && *p == ';';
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

bool hasUnsupportedXmlMarkup (const char* text, size_t numBytes) noexcept
{
    const char* p = text;
    const char* const end = text + numBytes;

    // The XML declaration is the one processing instruction allowed, and only first.
    while (p < end && juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    if (startsWithIgnoringCase (p, end, "<?XML"))
        p = skipPast (p + 5, end, "?>");

    for (; p < end; ++p)
    {
        if (*p == '&' && p + 1 < end && p[1] == '#' && ! isWellFormedCharacterReference (p, end))
            return true;
        if (*p != '<')
            continue;
        if (p + 1 < end && p[1] == '?')
            return true;
        if (startsWithIgnoringCase (p, end, "<!DOCTYPE") || startsWithIgnoringCase (p, end, "<!ENTITY"))
            return true;
    }
    return false;
}

bool passesXmlScreening (const char* text, size_t numBytes) noexcept
{
    if (hasUnsupportedXmlMarkup (text, numBytes))
        return false;

    // Every '<' that does not open a closing tag, a comment or a section may start
    // an element; every '=' inside its tag, outside quotes, may be an attribute.
    const char* p = text;
    const char* const end = text + numBytes;
    int elements = 0, attributes = 0;

    while (p < end)
    {
        if (*p++ != '<' || p == end || *p == '/' || *p == '!')
            continue;

        if (++elements > maxStateXmlElements)
            return false;

        int attributesHere = 0;
        for (char quote = 0; p < end && (quote != 0 || *p != '<'); ++p)
        {
            if (quote != 0)
            {
                if (*p == quote)
                    quote = 0;
            }
            else if (*p == '"' || *p == '\'')
                quote = *p;
            else if (*p == '>')
                break;
            else if (*p == '='
                     && (++attributesHere > maxXmlAttributesPerElement || ++attributes > maxStateXmlAttributes))
                return false;
        }
    }
    return true;
}

bool mayHoldOverflowingNumbers (const char* text, size_t numBytes) noexcept
{
    const auto digitsFrom = [text, numBytes] (size_t i)
    {
        size_t n = 0;
        while (i + n < numBytes && text[i + n] >= '0' && text[i + n] <= '9')
            ++n;
        return n;
    };

    for (size_t i = 0; i < numBytes; ++i)
    {
        const char c = text[i];
        if (c == 'e' || c == 'E')
        {
            const size_t start = i + 1 < numBytes && (text[i + 1] == '+' || text[i + 1] == '-') ? i + 2 : i + 1;
            if (digitsFrom (start) >= 10)
                return true;
        }
        else if (c == '-' && digitsFrom (i + 1) >= 10)
        {
            return true;
        }
    }
    return false;
}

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

bool isXmlNestingWithin (const char* text, size_t numBytes, int maxDepth) noexcept
{
    const char* p = text;
    const char* const end = text + numBytes;
    int depth = 0;

    while (p < end && *p != 0)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, end, "<!--"))
        {
            p = skipPast (p + 4, end, "-->");
            continue;
        }
        if (startsWith (p, end, "<![CDATA["))
        {
            p = skipPast (p + 9, end, "]]>");
            continue;
        }
        if (startsWith (p, end, "<?") || startsWith (p, end, "<!"))
        {
            p = skipPast (p + 2, end, ">");
            continue;
        }

        const bool closing = p + 1 < end && p[1] == '/';
        ++p;

        // Walk to the end of the tag, skipping quoted attribute values.
        char quote = 0;
        bool selfClosing = false;
        for (; p < end && *p != 0; ++p)
        {
            if (quote != 0)
            {
                if (*p == quote)
                    quote = 0;
            }
            else if (*p == '"' || *p == '\'')
            {
                quote = *p;
            }
            else if (*p == '>')
            {
                selfClosing = p[-1] == '/';
                ++p;
                break;
            }
        }

        if (closing)
            depth = std::max (0, depth - 1);
        else if (! selfClosing && ++depth > maxDepth)
            return false;
    }

    return true;
}

bool isWithinStateLimits (const char* text, size_t numBytes) noexcept
{
    return numBytes <= maxStateBytes && isXmlNestingWithin (text, numBytes, maxStateXmlDepth)
           && passesXmlScreening (text, numBytes);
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
