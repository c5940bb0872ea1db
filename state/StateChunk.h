#pragma once

#include <cstdint>
#include <memory>

#include <juce_core/juce_core.h>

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

/** Reads the framework's compact binary XML chunk ("VC2!", length, UTF-8 text):
    null for anything too short, with a wrong magic or a non-positive length, or
    whose text fails parseUntrustedXml. A length past the data reads only what is
    there, and a UTF-8 sequence cut at the end is dropped. Never throws. */
std::unique_ptr<juce::XmlElement> parseStateChunk (const void* data, int sizeInBytes);

} // namespace tarnwell
