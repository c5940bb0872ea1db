/*
 * Saves and restores a sample layer as a tree holding only its sample path, so the layer's state
 * round-trips through one string property.
 */
#include "state/SampleLayerState.h"

#include "state/StateSchema.h"

namespace tarnwell
{
juce::ValueTree saveSampleLayerState (const DadorarSampler& layer, const juce::Identifier& type)
{
    juce::ValueTree state (type);
    state.setProperty (stateSchema::pathProperty, layer.getStatePath(), nullptr);
    return state;
}

void restoreSampleLayerState (DadorarSampler& layer, const juce::ValueTree& state)
{
    layer.restoreSamplePath (state.getProperty (stateSchema::pathProperty).toString());
}

} // namespace tarnwell
