/*
 * Unpacks a host state chunk: an 8-byte header of magic and declared length is checked, then the
 * text that follows goes to the screening XML parser.
 */
#include "state/StateChunk.h"

#include "state/StateSchema.h"
#include "state/XmlScreening.h"

namespace tarnwell
{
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
    // A declared length of 100 with only 50 bytes after the header reads those 50.
    const auto length = std::min ((size_t) declaredLength, available);
    return parseUntrustedXml (static_cast<const char*> (data) + 8, length);
}

} // namespace tarnwell
