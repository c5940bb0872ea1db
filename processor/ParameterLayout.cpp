/*
 * Turns the engine's parameter specs into the framework's parameter objects for the processor's
 * parameter tree. createParameterLayout walks getParameterSpecs() in order and hands each spec to
 * makeParameter, which picks a parameter class by the spec's kind. The choices functions turn the
 * fixed name arrays into StringArrays through itemsOf.
 */
#include "processor/ParameterLayout.h"

#include "engine/ParameterChoices.h"
#include "engine/effects/EffectProgramNames.h"
#include "processor/ToggleParameter.h"

namespace tarnwell
{
namespace
{
    // n is deduced from the array's declared size, so each list's count always matches its array.
    template <std::size_t n>
    juce::StringArray itemsOf (const char* const (&names)[n])
    {
        return juce::StringArray (names, (int) n);
    }

    /** The framework's parameter object for one spec. */
    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& spec)
    {
        // The second field is the parameter's version hint, 0 for every parameter here.
        const juce::ParameterID id{ spec.id, 0 };
        // Continuous specs break out of the switch and become float parameters below.
        switch (spec.kind)
        {
            case ParameterKind::integer:
            {
                juce::AudioParameterIntAttributes attributes;
                // Only integer specs flagged for it show a wavetable name instead of a number.
                if (spec.showsWavetableName)
                    attributes = attributes.withStringFromValueFunction (wavetableValueToText);
                // The float limits and default are truncated by the casts, so 2.9 becomes 2.
                return std::make_unique<juce::AudioParameterInt> (id, spec.name, (int) spec.minimum, (int) spec.maximum,
                                                                  (int) spec.defaultValue, attributes);
            }
            case ParameterKind::toggle:
                // A default above 0.5 starts switched on; ToggleParameter keeps the value exactly
                // 0 or 1.
                return std::make_unique<ToggleParameter> (id, spec.name, spec.defaultValue > 0.5f);
            case ParameterKind::choice:
                // The default is truncated to an index into spec.choices.
                return std::make_unique<juce::AudioParameterChoice> (id, spec.name, spec.choices,
                                                                     (int) spec.defaultValue);
            case ParameterKind::continuous:
                break;
        }
        // The range carries the spec's step and skew, so host values snap and bend as the spec
        // defines.
        return std::make_unique<juce::AudioParameterFloat> (
            id, spec.name, juce::NormalisableRange<float> (spec.minimum, spec.maximum, spec.step, spec.skew),
            spec.defaultValue);
    }
} // namespace

namespace choices
{
    juce::StringArray filterModels() { return itemsOf (choices::filterModelNames); }
    juce::StringArray playModes() { return itemsOf (choices::playModeNames); }
    juce::StringArray oscSources() { return itemsOf (choices::oscSourceNames); }
    juce::StringArray filterRoutings() { return itemsOf (choices::filterRoutingNames); }
    juce::StringArray filterMotionRates() { return itemsOf (choices::filterMotionRateNames); }
    juce::StringArray filterMotionShapes() { return itemsOf (choices::filterMotionShapeNames); }
    juce::StringArray filterMotionTargets() { return itemsOf (choices::filterMotionTargetNames); }
    juce::StringArray lfoDivisions() { return itemsOf (choices::lfoDivisionNames); }
    juce::StringArray lfoShapes() { return itemsOf (choices::lfoShapeNames); }
    juce::StringArray distortionTypes() { return itemsOf (choices::distortionTypeNames); }
    juce::StringArray stepDivisions() { return itemsOf (choices::stepDivisionNames); }
    juce::StringArray patternLengths() { return itemsOf (choices::patternLengthNames); }
    juce::StringArray qualities() { return itemsOf (choices::qualityNames); }
    juce::StringArray fxRoutes() { return itemsOf (choices::fxRouteNames); }
} // namespace choices

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The specs' order becomes the host's parameter order, and the layout takes ownership of each
    // parameter.
    for (const auto& spec : getParameterSpecs())
        layout.add (makeParameter (spec));
    return layout;
}

} // namespace tarnwell
