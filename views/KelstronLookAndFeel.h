#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarnwell
{
/** Centre and body radius of a knob drawn in a rotary area. */
struct KnobGeometry
{
    float centreX = 0.0f;
    float centreY = 0.0f;
    float radius = 0.0f;
};

/** The rotary area (x, y, width, height) less 7 px on every side (a side below 14 px leaves 0);
    the knob sits at the centre of what remains with radius 0.42 x its shorter side. */
KnobGeometry knobGeometry (int x, int y, int width, int height) noexcept;

/** The point at distance from the centre along angle (radians, 0 straight up, growing
    clockwise): (cx + d sin a, cy - d cos a). */
juce::Point<float> knobPointAt (const KnobGeometry& knob, float distance, float angle) noexcept;

/** Whether the knob's "kelstronModulated" property is set (false when absent). */
bool isKnobModulated (const juce::Component& knob);

/** The proportion (0..1) the knob's arc and pointer show: its own sliderPos, or while it is
    modulated its "kelstronModulatedProportion" property (sliderPos when absent), clamped to
    0..1. A value that is not finite falls back to sliderPos, and a sliderPos that is not finite
    to 0. */
float shownKnobProportion (const juce::Component& knob, float sliderPos);

//==============================================================================
/** The editor's look-and-feel: LookAndFeel_V4 with dark slider text boxes and combo boxes, and
    rotary knobs drawn as a dark disc with an orange value arc and a pointer. While the modulation
    matrix moves a knob's parameter, the arc and pointer show the modulated value, and a blue tick
    marks the knob's own setting inside a blue ring.

    The modulation state reaches it through two properties of the slider, which the editor's
    refresh timer writes: "kelstronModulated" (bool) and "kelstronModulatedProportion" (double,
    0..1 of the slider's travel). No other drawing method reads them. Message thread. */
class KelstronLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr const char* modulatedProperty = "kelstronModulated";
    static constexpr const char* modulatedProportionProperty = "kelstronModulatedProportion";

    /** The base with its default colour scheme, then the slider text-box and combo-box colours. */
    KelstronLookAndFeel();

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

} // namespace tarnwell
