// Feeds each input to the processor's host-state reader twice: as the raw chunk
// a host would hand over, and framed as a well-formed chunk ("VC2!", length,
// text, zero byte) so that the XML and tree readers behind the framing are
// reached by every input.

#include <cstdint>
#include <cstring>

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/TarnwellAudioProcessor.h"

namespace
{
// Never destroyed: at exit the framework's shutdown would run after the static
// objects it relies on are gone.
TarnwellAudioProcessor& processor()
{
    static auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    static auto* instance = new TarnwellAudioProcessor();
    juce::ignoreUnused (juceInit);
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    auto& p = processor();
    p.setStateInformation (data, (int) size);

    juce::MemoryBlock chunk;
    const uint32_t magic = 0x21324356, length = (uint32_t) size;
    chunk.append (&magic, 4);
    chunk.append (&length, 4);
    chunk.append (data, size);
    chunk.append ("", 1);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    return 0;
}
