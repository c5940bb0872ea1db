#pragma once

#include <memory>
#include <optional>

#include <juce_core/juce_core.h>

#include "state/XmlTokenizer.h"

/** What XML from outside (a host chunk, a preset file) passes before the
    framework's parser sees it: the size cap, well-formed UTF-8, the rules the
    tokenizer carries (state/XmlTokenizer.h), and numbers the framework would
    read with overflow rewritten. */
namespace tarnwell
{
/** Chunks and preset files above this size are refused before they are read.
    The largest state a user can make (every lane memory full of steps with the
    widest fields, every curve drawn, both sample paths as long as a path can be)
    is 2.0 MB as a host chunk and 2.5 MB as a preset file; a real state is never
    much smaller, since every lane saves all its memories. */
static constexpr size_t maxStateBytes = 8u * 1024u * 1024u;

/** True when XML text is within what the readers take: at most maxStateBytes
    and keeping every rule of the tokenizer (screenXml). A writer checks its own
    text with it, so that what it saves reads back. */
bool isWithinStateLimits (const char* text, size_t numBytes) noexcept;

/** Parses XML text from outside (a project or a preset file): refuses text that is
    too large, not valid UTF-8 or breaking a rule of the tokenizer (nesting,
    markup, references, element and attribute counts), and neutralises numbers
    the framework would read with overflow; never throws. */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* text, size_t numBytes);

/** Rewrites attribute values whose leading number the framework's text-to-number
    conversions would read with signed overflow (undefined behaviour): an exponent
    of ten or more digits, or a negative integer equal to the smallest 32- or 64-bit
    integer modulo the type's range. Such a value becomes the number it stands
    for ("inf", "-inf", "0", "-0"), or "-2147483647" for the integer case. A
    repeated attribute name keeps its first value only, which is the one every
    reader sees. Applies to the element and all its descendants. */
void neutraliseOverflowingNumbers (juce::XmlElement& root);

/** The replacement neutraliseOverflowingNumbers makes for one value, or nothing
    when the value reads safely. */
std::optional<juce::String> safeNumberText (const juce::String& value);

} // namespace tarnwell
