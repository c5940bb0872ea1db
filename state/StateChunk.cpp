#include "state/StateChunk.h"

#include <cstring>
#include <new>

#include "engine/text/ExternalText.h"
#include "state/StateSchema.h"
#include "state/XmlScreening.h"

namespace tarnwell
{
namespace
{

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

std::unique_ptr<juce::XmlElement> parseStateChunk (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != stateSchema::chunkMagic)
        return {};

    const auto declaredLength = (int32_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return {};

    const auto available = (size_t) sizeInBytes - 8;
    const auto length = std::min ((size_t) declaredLength, available);
    return parseUntrustedXml (static_cast<const char*> (data) + 8, length);
}

} // namespace tarnwell
