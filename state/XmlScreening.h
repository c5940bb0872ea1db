#pragma once

#include <optional>

#include <juce_core/juce_core.h>

namespace tarnwell
{
/** Element and attribute counts above which a state or preset is refused before
    parsing: the framework's tree costs some hundred bytes per element and per
    attribute, so a few megabytes of tiny elements would take gigabytes. A full
    state has about 17 000 elements and 165 000 attributes, and no element has
    more than 33 (a drawn curve); the per-element bound also keeps the framework's
    indexed attribute access (a list walk) cheap. */
static constexpr int maxStateXmlElements = 100000;
static constexpr int maxStateXmlAttributes = 1000000;
static constexpr int maxXmlAttributesPerElement = 64;

/** True when the text may go to the framework's parser: no unsupported markup
    (see hasUnsupportedXmlMarkup), no more than maxStateXmlElements element
    starts, maxStateXmlAttributes attributes in all and
    maxXmlAttributesPerElement on one element, counted conservatively on the
    raw bytes. */
bool passesXmlScreening (const char* text, size_t numBytes) noexcept;

/** True when the text holds markup that this system never writes and that the
    framework's XML parser cannot be trusted with: a document type or entity
    declaration (entities are expanded without any depth limit, so one that names
    itself overflows the stack) or a processing instruction anywhere but the
    XML declaration at the very start (one inside an element makes the parser
    loop for ever), or a malformed character reference (one cut short at the
    end of the text makes it read past the end). Matched on the raw bytes, so it holds whatever context the
    markup stands in. */
bool hasUnsupportedXmlMarkup (const char* text, size_t numBytes) noexcept;

/** True when the raw text may hold a number that neutraliseOverflowingNumbers
    would rewrite: an exponent of ten or more digits, or a negative integer of ten
    or more digits. Conservative (it does not look at where the digits stand), so
    text it passes needs no rewrite; our own states never hold such numbers. */
bool mayHoldOverflowingNumbers (const char* text, size_t numBytes) noexcept;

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
