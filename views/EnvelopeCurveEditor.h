#pragma once

#include <array>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/modulation/ModulationMatrix.h"
#include "views/CurveEditorHelpers.h"

namespace tarnwell
{
//==============================================================================
// Geometry of the envelope editor, in component pixels. Plain functions so tests check them directly.

/** The plot area of an envelope editor of the given size: (18, 26, max(w - 36, 0), max(h - 52, 0)). */
juce::Rectangle<float> envelopePlotArea (int width, int height) noexcept;

/** The four handles of the classic envelope in the plot: attack, decay/sustain, release and curve, from the
    knobs' proportions (0..1) and the curve knob's value (-1..1). Non-finite inputs count as 0. */
std::array<juce::Point<float>, 4> envelopeHandlePositions (juce::Rectangle<float> plot, float attack, float decay,
                                                           float sustain, float release, float curveValue) noexcept;

/** Handle 1..4 nearest to position and closer than 22 px (the lower number on a tie); 0 when none is. */
int nearestEnvelopeHandle (const std::array<juce::Point<float>, 4>& handles, juce::Point<float> position) noexcept;

/** Value of the CURVE knob for the curve handle dragged to height y: 34 px above the midpoint of the attack and
    decay handles' heights is +1, 34 px below is -1; clamped to -1..1. */
float envelopeCurveValueForHandle (const std::array<juce::Point<float>, 4>& handles, float y) noexcept;

/** The caption shown in draw mode: "DRAW ENVELOPE // drag directly in matrix // " and the DRAW TIME knob's
    value with 2 decimals and " s" (nothing after the prefix without the knob). */
juce::String envelopeDrawCaption (const juce::Slider* drawTime);

//==============================================================================
/**
    The graphic editor of one modulation envelope.

    Classic mode shows the ADSR shape with four handles (attack, decay with sustain, release, curve) that move the
    envelope's knobs by their own proportions, one host change gesture per drag. In draw mode (the envelope's
    DRAW MODE toggle on) it shows the envelope's 32-point drawn curve, which the mouse paints straight into the
    ModulationMatrix while the audio thread reads it (one atomic 32-bit store per point, no lock).

    The editor owns nothing: the window hands it the selected envelope's controls and the engine's matrix, all of
    which outlive it. Message thread only.
*/
class EnvelopeCurveEditor : public juce::Component, public juce::SettableTooltipClient
{
public:
    EnvelopeCurveEditor();
    ~EnvelopeCurveEditor() override;

    //==============================================================================
    /** The selected envelope's ATTACK, DECAY, SUSTAIN, RELEASE and CURVE knobs, DRAW MODE toggle and DRAW TIME
        knob (any may be null). A handle drag in progress ends. Repaints. */
    void setControls (juce::Slider* attack, juce::Slider* decay, juce::Slider* sustain, juce::Slider* release,
                      juce::Slider* curve, juce::Button* drawMode, juce::Slider* drawTime);

    /** The matrix holding the drawn curves (may be null) and the envelope shown, clamped 0..4. Repaints. */
    void setShapeSource (ModulationMatrix* matrix, int index);

    /** Called on the message thread after each mouse stroke that wrote into the drawn curve, so the owner can tell
        the host that the instrument's state changed. */
    std::function<void()> onCurveEdited;

    //==============================================================================
    /** True when the DRAW MODE toggle is set and on. */
    bool isDrawMode() const noexcept;

    /** The plot area for the current size. */
    juce::Rectangle<float> getPlotArea() const noexcept { return envelopePlotArea (getWidth(), getHeight()); }

    /** The four handle centres for the current knob values. */
    std::array<juce::Point<float>, 4> getHandlePositions() const noexcept;

    /** The handle 1..4 under position, 0 for none and always 0 in draw mode. */
    int hitTestHandle (juce::Point<float> position) const noexcept;

    /** Moves the knobs of handle (1..4) for the mouse at position; nothing when the plot is empty or a knob is
        missing. Repaints. */
    void dragHandle (int handle, juce::Point<float> position);

    /** Paints the pen at position into the drawn curve (see computeCurveStroke); nothing without a matrix or
        outside the plot. Repaints. */
    void drawIntoCurve (juce::Point<float> position);

    int getHoveredHandle() const noexcept { return hoveredHandle; }
    int getDraggedHandle() const noexcept { return draggedHandle; }

    /** Repaints when the knobs, the draw mode or the drawn curve differ from the last call: the
        window's refresh tick calls it, since automation, presets and the curve's own buttons
        change them without telling the editor. Returns whether it repainted. */
    bool repaintIfChanged();

    //==============================================================================
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    /** What paint draws apart from the mouse's hover and drag; equal states draw the same. */
    struct ShownState
    {
        std::array<double, 6> knobValues{}; // attack, decay, sustain, release, curve, draw time
        bool drawMode = false;
        const ModulationMatrix* matrix = nullptr;
        int envelopeIndex = 0;
        std::array<float, curveEditorPoints> curve{};

        bool operator== (const ShownState&) const = default;
    };

    ShownState captureShownState() const noexcept;

    void beginGestures (int handle);
    void endGestures() noexcept;
    void paintDrawnCurve (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void paintClassicEnvelope (juce::Graphics& g, juce::Rectangle<float> plot) const;

    juce::Slider* attackSlider = nullptr;
    juce::Slider* decaySlider = nullptr;
    juce::Slider* sustainSlider = nullptr;
    juce::Slider* releaseSlider = nullptr;
    juce::Slider* curveSlider = nullptr;
    juce::Button* drawModeButton = nullptr;
    juce::Slider* drawTimeSlider = nullptr;
    ModulationMatrix* matrix = nullptr;
    int envelopeIndex = 0;
    CurvePen pen;
    int draggedHandle = 0;
    int hoveredHandle = 0;
    std::array<SliderGesture, 2> gestures; // a handle moves at most two knobs (decay and sustain)
    ShownState lastShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeCurveEditor)
};

} // namespace tarnwell
