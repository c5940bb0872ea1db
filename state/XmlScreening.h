#pragma once

#include <optional>

#include <juce_core/juce_core.h>

namespace tarnwell
{
/** True when the text holds markup that this system never writes and that the
    framework's XML parser cannot be trusted with: a document type or entity
    declaration (entities are expanded without any depth limit, so one that names
    itself overflows the stack) or a processing instruction anywhere but the
    XML declaration at the very start (one inside an element makes the parser
    loop for ever). Matched on the raw bytes, so it holds whatever context the
    markup stands in. */
bool hasUnsupportedXmlMarkup (const char* text, size_t numBytes) noexcept;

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
