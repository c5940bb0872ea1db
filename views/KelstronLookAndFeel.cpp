/*
 * Draws the editor's rotary knobs. knobGeometry places the disc inside the given area, and
 * drawRotarySlider paints the body, the rim, an orange arc from the start angle to the shown
 * value, and a pointer. shownKnobProportion supplies the shown value, swapping in the slider's
 * modulated-proportion property while its modulated flag is set. The knob's own setting then gets
 * a blue tick and a ring. Angles run clockwise from straight up, which knobPointAt turns into
 * points.
 */
#include "views/KelstronLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace tarnwell
{
namespace
{
    constexpr float areaInsetPx = 7.0f;
    constexpr float radiusFraction = 0.42f; // of the reduced area's shorter side

    const juce::Colour bodyColour{ 0xff20262f };
    const juce::Colour rimColour{ 0xff353d48 };
    const juce::Colour arcColour{ 0xffff8a24 };
    const juce::Colour modulationColour{ 0xff55c8ff };
    const juce::Colour ringColour{ 0xa655c8ff }; // the modulation blue at alpha 0.65
    const juce::Colour pointerColour{ 0xffffd19a };

    // The arc runs 4 px outside the body from the start angle to the value angle, so a knob at its
    // start draws an arc of zero length.
    void drawValueArc (juce::Graphics& g, const KnobGeometry& knob, float startAngle, float valueAngle)
    {
        juce::Path arc;
        const auto arcRadius = knob.radius + 4.0f;
        arc.addCentredArc (knob.centreX, knob.centreY, arcRadius, arcRadius, 0.0f, startAngle, valueAngle, true);
        g.setColour (arcColour);
        g.strokePath (arc, juce::PathStrokeType (3.0f));
    }

    void drawModulationMarks (juce::Graphics& g, const KnobGeometry& knob, float ownAngle)
    {
        g.setColour (modulationColour);
        // The tick spans 2.5 to 7 px beyond the rim at the knob's own angle. It crosses the arc at
        // radius + 4, so the setting stays visible across it.
        g.drawLine (juce::Line<float> (knobPointAt (knob, knob.radius + 2.5f, ownAngle),
                                       knobPointAt (knob, knob.radius + 7.0f, ownAngle)),
                    2.0f);

        // The ring lies 2 px outside the body, inside the orange arc.
        const auto ringRadius = knob.radius + 2.0f;
        g.setColour (ringColour);
        g.drawEllipse (knob.centreX - ringRadius, knob.centreY - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius,
                       1.0f);
    }
} // namespace

//==============================================================================
KnobGeometry knobGeometry (int x, int y, int width, int height) noexcept
{
    // Example: a 100 × 60 area at (0, 0) leaves 86 × 46, giving centre (50, 30) and radius 0.42 ×
    // 46 = 19.32.
    const auto reducedWidth = std::max ((float) width - 2.0f * areaInsetPx, 0.0f);
    const auto reducedHeight = std::max ((float) height - 2.0f * areaInsetPx, 0.0f);

    KnobGeometry knob;
    knob.centreX = (float) x + areaInsetPx + reducedWidth * 0.5f;
    knob.centreY = (float) y + areaInsetPx + reducedHeight * 0.5f;
    knob.radius = radiusFraction * std::min (reducedWidth, reducedHeight);
    return knob;
}

juce::Point<float> knobPointAt (const KnobGeometry& knob, float distance, float angle) noexcept
{
    // sin drives x and −cos drives y because screen y grows downwards. Angle 0 gives (cx, cy − d),
    // and π/2 gives (cx + d, cy).
    return { knob.centreX + distance * std::sin (angle), knob.centreY - distance * std::cos (angle) };
}

bool isKnobModulated (const juce::Component& knob)
{
    return (bool) knob.getProperties().getWithDefault (KelstronLookAndFeel::modulatedProperty, false);
}

float shownKnobProportion (const juce::Component& knob, float sliderPos)
{
    // An unmodulated knob returns this unclamped. Only the modulated branch clamps to 0..1.
    const auto own = std::isfinite (sliderPos) ? sliderPos : 0.0f;

    if (! isKnobModulated (knob))
        return own;

    // The property's var is read as a double and then narrowed. When the property is absent, the
    // default is the own position.
    const auto modulated =
        (float) (double) knob.getProperties().getWithDefault (KelstronLookAndFeel::modulatedProportionProperty, own);
    return juce::jlimit (0.0f, 1.0f, std::isfinite (modulated) ? modulated : own);
}

//==============================================================================
KelstronLookAndFeel::KelstronLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffe5e7eb));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff161a20));
    setColour (juce::ComboBox::textColourId, juce::Colour (0xffe5e7eb));
}

void KelstronLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto knob = knobGeometry (x, y, width, height);
    const auto modulated = isKnobModulated (slider);
    const auto shown = shownKnobProportion (slider, sliderPos);
    const auto travel = rotaryEndAngle - rotaryStartAngle;
    // Example: start −2.4 rad and end 2.4 rad with shown 0.25 give −2.4 + 0.25 × 4.8 = −1.2 rad.
    const auto valueAngle = rotaryStartAngle + shown * travel;

    g.setColour (bodyColour);
    g.fillEllipse (knob.centreX - knob.radius, knob.centreY - knob.radius, 2.0f * knob.radius, 2.0f * knob.radius);
    g.setColour (rimColour);
    g.drawEllipse (knob.centreX - knob.radius, knob.centreY - knob.radius, 2.0f * knob.radius, 2.0f * knob.radius,
                   1.5f);

    // No background track: at 0 nothing of the arc shows.
    drawValueArc (g, knob, rotaryStartAngle, valueAngle);

    if (modulated)
    {
        const auto own = std::isfinite (sliderPos) ? sliderPos : 0.0f;
        // The tick uses the same angle mapping as the arc, so the gap between the tick and the
        // pointer is the modulation's offset.
        drawModulationMarks (g, knob, rotaryStartAngle + own * travel);
    }

    g.setColour (pointerColour);
    // The pointer runs from the centre to 0.7 of the radius along the shown angle.
    g.drawLine (juce::Line<float> ({ knob.centreX, knob.centreY }, knobPointAt (knob, 0.7f * knob.radius, valueAngle)),
                2.2f);
}

} // namespace tarnwell
