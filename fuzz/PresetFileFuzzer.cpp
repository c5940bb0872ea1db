// Writes each input to a ".tarnwell" file and loads it with the preset manager,
// the way the editor's LOAD button does.

#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/TarnwellAudioProcessor.h"

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    TarnwellAudioProcessor processor;
    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("preset-fuzz", ".tarnwell", false);
};

// Never destroyed: at exit the framework's shutdown would run after the static
// objects it relies on are gone. The scratch file goes with the process.
Fixture& fixture()
{
    static auto* instance = new Fixture();
    static const struct Cleanup
    {
        ~Cleanup() { instance->file.deleteFile(); }
    } cleanup;
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;

    auto& f = fixture();
    if (! f.file.replaceWithData (data, size))
        return 0;

    juce::String error;
    f.processor.presetManager.loadPresetFile (f.file, error);
    return 0;
}
