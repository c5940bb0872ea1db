#pragma once

#include <array>
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/ParameterChoices.h"
#include "engine/modulation/ModulationMatrix.h"
#include "views/CurveEditorHelpers.h"

namespace tarnwell
{
//==============================================================================
// Geometry and preview maths of the LFO editor. Plain functions so tests check them directly.

/** Index of the "DRAW" item in the SHAPE box (the shapes in the engine's order). */
inline constexpr int lfoDrawShapeIndex = (int) LfoShape::drawn;

/** The plot area of an LFO editor of the given size: (18, 30, max(w - 36, 0), max(h - 60, 0)). */
juce::Rectangle<float> lfoPlotArea (int width, int height) noexcept;

/** Handle centres in the plot, in handle order: rate (at the bottom), phase (at the top), fade (above the rate),
    from the knobs' proportions 0..1 (non-finite counts as 0). */
std::array<juce::Point<float>, 3> lfoHandlePositions (juce::Rectangle<float> plot, float rate, float phase,
                                                      float fade) noexcept;

/** The handle (1 rate, 2 phase, 3 fade) whose band holds position, tested phase, fade, rate: within 13 px
    horizontally and, for phase, above y 62, for fade, below bottom - 48, for rate, below bottom - 20; 0 for none. */
int lfoHandleAt (const std::array<juce::Point<float>, 3>& handles, juce::Rectangle<float> plot,
                 juce::Point<float> position) noexcept;

/** The curve value drawn at height y: +1 at the plot's top, 0 on the centre line, -1 at the bottom, clamped.
    Computed in floating point; 0 for a plot lower than 2 px, where the pen has no room to mean anything. */
float lfoDrawValueAt (juce::Rectangle<float> plot, float y) noexcept;

/** Cycles the two-second preview shows: synced, 2 x bpm / 60 / beats of the division (index clamped 0..13);
    free, 2 x rateHz; clamped to 0.2..24 (a result that is not a finite number shows 2 cycles). */
double lfoDisplayedCycles (bool synced, int divisionIndex, double bpm, double rateHz) noexcept;

/** The preview's stand-in for the random shapes: 2 x fract(sin(12.9898 k + 4.1414) x 43758.547) - 1,
    in single precision; -1..1, the same for the same k on every call. */
float lfoPreviewNoise (int k) noexcept;

/** The preview waveform of shape (the SHAPE box's item index) at x (its fractional part; not a number counts
    as 0). Shape 7 with a matrix is LFO lfoIndex's drawn curve; any shape not listed is a sine. -1..1. */
float lfoPreviewValue (int shape, float x, const ModulationMatrix* matrix, int lfoIndex) noexcept;

/** The caption: "HOST // " and the division's text when synced, else "FREE // " and the rate with 2 decimals
    and " Hz" (nothing after the prefix without the control); " // DRAW MATRIX" appended for the DRAW shape. */
juce::String lfoCaption (bool synced, const juce::ComboBox* division, const juce::Slider* rate, bool drawShape);

//==============================================================================
/**
    The graphic editor of one LFO.

    It previews two seconds of the LFO's waveform (at its free rate, or at the host tempo when synced) with a
    moving playhead, offers three handles (rate, phase, fade) that move the LFO's controls by their own
    proportions, one host change gesture per knob drag, and, when the shape is "DRAW", lets the mouse paint the
    LFO's 32-point curve straight into the ModulationMatrix while the audio thread reads it (one atomic 32-bit
    store per point, no lock). The handles take precedence over drawing.

    The editor owns nothing: the window hands it the selected LFO's controls and the engine's matrix, all of
    which outlive it. Message thread only.
*/
class LfoWaveEditor : public juce::Component, public juce::SettableTooltipClient
{
public:
    LfoWaveEditor();
    ~LfoWaveEditor() override;

    //==============================================================================
    /** The selected LFO's RATE, PHASE and FADE knobs, SHAPE box, HOST SYNC toggle and SYNC DIVISION box (any may
        be null). A handle drag in progress ends. Repaints. */
    void setControls (juce::Slider* rate, juce::Slider* phase, juce::Slider* fade, juce::ComboBox* shape,
                      juce::Button* sync, juce::ComboBox* division);

    /** The matrix holding the drawn curves (may be null) and the LFO shown, clamped 0..4. Repaints. */
    void setShapeSource (ModulationMatrix* matrix, int index);

    /** The host tempo for the synced preview, turned into the tempo the engine's synced LFOs run at
        (syncedLfoTempo: 20..400, 120 for no or a broken tempo). Repaints when that tempo changes. */
    void setHostBpm (double bpm);

    /** Playhead position: the fractional part of phase (not a finite number restarts it at 0). Repaints
        only the strips of the old and the new playhead, and only when the playhead moves to another
        pixel column. */
    void setPlayheadPhase (float phase);

    /** Repaints when the controls, the tempo or the drawn curve differ from the last call: the window's
        refresh tick calls it, since automation, presets and the curve's own buttons change them without
        telling the editor. Returns whether it repainted. */
    bool repaintIfChanged();

    /** Called on the message thread after each mouse stroke that wrote into the drawn curve, so the owner can tell
        the host that the instrument's state changed. */
    std::function<void()> onCurveEdited;

    //==============================================================================
    double getHostBpm() const noexcept { return hostBpm; }
    float getPlayheadPhase() const noexcept { return playheadPhase; }

    /** True when the SHAPE box is set and shows "DRAW". */
    bool isDrawShape() const noexcept;

    /** True when the HOST SYNC toggle is set and on. */
    bool isSynced() const noexcept;

    /** The plot area for the current size. */
    juce::Rectangle<float> getPlotArea() const noexcept { return lfoPlotArea (getWidth(), getHeight()); }

    /** Handle centres (rate, phase, fade) for the current knob values. */
    std::array<juce::Point<float>, 3> getHandlePositions() const noexcept;

    /** The handle under position: 1 rate, 2 phase, 3 fade, 0 none. */
    int hitTestHandle (juce::Point<float> position) const noexcept;

    /** Moves the control of handle (1..3) for the mouse at position; synced with a SYNC DIVISION box that has
        items, the rate handle picks a division instead of the RATE knob. Nothing for an empty plot. Repaints. */
    void dragHandle (int handle, juce::Point<float> position);

    /** Paints the pen at position into the drawn curve; nothing without a matrix, outside the plot or on a plot
        lower than 2 px. Repaints. */
    void drawIntoCurve (juce::Point<float> position);

    /** Cycles the preview shows for the current controls and tempo (lfoDisplayedCycles). */
    double getDisplayedCycles() const noexcept;

    /** The preview waveform for the current SHAPE (a sine without the box) at x. */
    float evaluatePreview (float x) const noexcept;

    int getHoveredHandle() const noexcept { return hoveredHandle; }
    int getDraggedHandle() const noexcept { return draggedHandle; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    /** What paint draws apart from the playhead and the mouse's hover and drag; equal states draw the same. */
    struct ShownState
    {
        std::array<double, 3> knobValues{}; // rate, phase, fade
        int shape = -1, division = -1;
        bool synced = false;
        double hostBpm = 0.0;
        const ModulationMatrix* matrix = nullptr;
        int lfoIndex = 0;
        std::array<float, curveEditorPoints> curve{};

        bool operator== (const ShownState&) const = default;
    };

    ShownState captureShownState() const noexcept;
    /** The area the playhead at phase covers, with a pixel of margin on each side. */
    juce::Rectangle<int> playheadStrip (float phase) const noexcept;

    bool rateHandlePicksDivision() const noexcept;
    juce::Slider* sliderOfHandle (int handle) const noexcept;

    juce::Slider* rateSlider = nullptr;
    juce::Slider* phaseSlider = nullptr;
    juce::Slider* fadeSlider = nullptr;
    juce::ComboBox* shapeBox = nullptr;
    juce::Button* syncButton = nullptr;
    juce::ComboBox* divisionBox = nullptr;
    ModulationMatrix* matrix = nullptr;
    int lfoIndex = 0;
    CurvePen pen;
    float playheadPhase = 0.0f;
    double hostBpm = 120.0;
    int draggedHandle = 0;
    int hoveredHandle = 0;
    SliderGesture gesture;
    ShownState lastShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoWaveEditor)
};

} // namespace tarnwell
