#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterSpecs.h"

namespace tarnwell
{
/** The fixed choice lists of the parameter layout, in index order (the names
    live in engine/ParameterChoices.h). */
namespace choices
{
    juce::StringArray filterModels();
    juce::StringArray playModes();
    juce::StringArray oscSources();
    juce::StringArray filterRoutings();
    juce::StringArray filterMotionRates();
    juce::StringArray filterMotionShapes();
    juce::StringArray filterMotionTargets();
    juce::StringArray lfoDivisions();
    juce::StringArray lfoShapes();
    juce::StringArray distortionTypes();
    juce::StringArray stepDivisions();
    juce::StringArray patternLengths();
    juce::StringArray qualities();
    juce::StringArray fxRoutes();
} // namespace choices

/** Builds the 395 host parameters from the engine's parameter specs, in host
    order. Message thread, once per processor. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace tarnwell
