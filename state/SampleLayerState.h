#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "engine/dadorar/DadorarSampler.h"

namespace tarnwell
{
/** A tree of the given type ("Dadorar1State", "Dadorar2State") with one string
    property "path": the layer's sample path as a save should hold it
    (DadorarSampler::getStatePath). Not the audio thread. */
juce::ValueTree saveSampleLayerState (const DadorarSampler& layer, const juce::Identifier& type);

/** Restores the layer from the tree's "path" (empty when absent) with
    DadorarSampler::restoreSamplePath; the tree's type is not examined. Message
    thread. */
void restoreSampleLayerState (DadorarSampler& layer, const juce::ValueTree& state);

} // namespace tarnwell
