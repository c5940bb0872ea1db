#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <memory>

namespace tarnwell::probe
{
/** The one plug-in of a built bundle, loaded through the framework's VST3
    hosting as a DAW loads it and prepared to play; nullptr (with the reason on
    stderr) when the bundle holds no single plug-in or will not load. */
inline std::unique_ptr<juce::AudioPluginInstance> loadPreparedBundle (const juce::File& bundle, double sampleRateHz,
                                                                      int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.size() != 1)
    {
        std::cerr << "no plug-in in " << bundle.getFullPathName() << "\n";
        return nullptr;
    }

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], sampleRateHz, blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << error << "\n";
        return nullptr;
    }

    plugin->prepareToPlay (sampleRateHz, blockSize);
    return plugin;
}
} // namespace tarnwell::probe
