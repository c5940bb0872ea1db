#pragma once

#include <cstdint>
#include <memory>

#include <juce_core/juce_core.h>

#include "state/XmlScreening.h"

namespace tarnwell
{
/** Reads the framework's compact binary XML chunk ("VC2!", length, UTF-8 text):
    null for anything too short, with a wrong magic or a non-positive length, or
    whose text fails parseUntrustedXml. A length past the data reads only what is
    there, and a UTF-8 sequence cut at the end is dropped. Never throws. */
std::unique_ptr<juce::XmlElement> parseStateChunk (const void* data, int sizeInBytes);

} // namespace tarnwell
