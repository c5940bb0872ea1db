#pragma once

#include <memory>
#include <optional>

#include <juce_core/juce_core.h>

/** The rules every piece of XML from outside (a host chunk, a preset file)
    passes before the framework's parser or the plain reader sees it, in one
    place: the size cap, well-formed UTF-8, the nesting depth, no document
    type, entity declaration or stray processing instruction, no malformed
    character reference, bounded element and attribute counts, and numbers the
    framework would read with overflow rewritten. */
namespace tarnwell
{
/** Chunks and preset files above this size are refused before they are read.
    The largest state a user can make (every lane memory full of steps with the
    widest fields, every curve drawn, both sample paths as long as a path can be)
    is 2.0 MB as a host chunk and 2.5 MB as a preset file; a real state is never
    much smaller, since every lane saves all its memories. */
static constexpr size_t maxStateBytes = 8u * 1024u * 1024u;

/** Real states nest a few levels; deeper XML is refused before parsing, since the
    framework's recursive parser would overflow the stack on it. */
static constexpr int maxStateXmlDepth = 32;

/** True when the element nesting of the XML text stays within maxDepth. Counts
    conservatively (comments, CDATA and quoted attribute values are skipped). */
bool isXmlNestingWithin (const char* text, size_t numBytes, int maxDepth) noexcept;

/** True when XML text is within what the readers take: at most maxStateBytes,
    nested at most maxStateXmlDepth deep and passing passesXmlScreening. A
    writer checks its own text with it, so that what it saves reads back. */
bool isWithinStateLimits (const char* text, size_t numBytes) noexcept;

/** Parses XML text from outside (a project or a preset file): refuses text that is
    too large, not valid UTF-8, nested too deeply or holding markup the framework's
    parser mishandles or too many elements (see passesXmlScreening), and
    neutralises numbers the framework would read with overflow; never throws. */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const char* text, size_t numBytes);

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
