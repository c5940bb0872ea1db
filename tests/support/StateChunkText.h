#pragma once

#include <cstdint>
#include <cstring>

#include <juce_audio_processors/juce_audio_processors.h>

/** Host state chunks made from text, and the text read back out of them. */
namespace tarnwell::test
{
/** The mark at the start of a chunk in the framework's binary XML layout
    (AudioProcessor::copyXmlToBinary): "VC2!" read as a little-endian word. */
inline constexpr uint32_t frameworkChunkMagic = 0x21324356;

/** Bytes of the chunk before its text: the mark and the text's length. */
inline constexpr int chunkHeaderBytes = 8;

/** A chunk in the framework's layout around the text as it is, with no check
    of the text: the mark, the text's length in UTF-8 bytes, the text and a
    terminating zero. For malformed chunks, lengthDelta is added to the length
    field and terminate false leaves the zero out. */
inline juce::MemoryBlock chunkFromText (const juce::String& text, int lengthDelta = 0, bool terminate = true)
{
    const auto* utf8 = text.toRawUTF8();
    const auto numBytes = std::strlen (utf8);
    const auto length = (uint32_t) (numBytes + (size_t) lengthDelta);

    juce::MemoryBlock block;
    block.append (&frameworkChunkMagic, 4);
    block.append (&length, 4);
    block.append (utf8, numBytes);
    if (terminate)
        block.append ("", 1);
    return block;
}

/** The text of a chunk the framework wrote: what lies between the header and
    the terminating zero. */
inline juce::String textOfChunk (const juce::MemoryBlock& chunk)
{
    return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + chunkHeaderBytes,
                                   (int) chunk.getSize() - chunkHeaderBytes - 1);
}

/** The host state the processor saves. */
inline juce::MemoryBlock savedChunk (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** Restores the processor from a host state chunk. */
inline void restoreChunk (juce::AudioProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}
} // namespace tarnwell::test
