#pragma once

#include <vector>

#include <juce_core/juce_core.h>

namespace tarnwell
{
/** How a parameter's values are laid out; each kind maps onto one of the
    framework's parameter classes in the processor's layout. */
enum class ParameterKind
{
    continuous, ///< float on minimum..maximum with step and skew
    integer,    ///< whole numbers minimum..maximum
    toggle,     ///< off 0 / on 1
    choice      ///< index into choices
};

/** The plain description of one parameter: the single home of its ID, name,
    range and default. The processor builds its host parameters from these, the
    engine's own parameter store (tests, tools) from the same list. */
struct ParameterSpec
{
    const char* id = nullptr;
    juce::String name;
    ParameterKind kind = ParameterKind::continuous;
    float minimum = 0.0f, maximum = 1.0f, step = 0.0f, skew = 1.0f;
    /** Plain value: the number, 0 or 1 for a toggle, the index for a choice. */
    float defaultValue = 0.0f;
    juce::StringArray choices;
    /** The value text is the wavetable catalog's name of the value. */
    bool showsWavetableName = false;

    /** The mapping between plain values and 0..1 that the host-side parameter of
        this kind uses, snapping included. */
    juce::NormalisableRange<float> makeRange() const;
};

/** Every parameter in host order (the order hosts, state files and presets
    know). Built once, on first use; read-only afterwards. */
const std::vector<ParameterSpec>& getParameterSpecs();

/** Whether the parameter at index i of getParameterSpecs() belongs to a
    modulation source (an envelope or an LFO with its routes): the modulation
    matrix reads those, the engine's block settings every other parameter. */
bool isModulationSourceParameter (size_t index);

static constexpr int numParameters = 395;

} // namespace tarnwell
