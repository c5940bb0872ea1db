/*
 * Draws and edits one LFO. A preview plots the selected shape over two seconds, shifted by the
 * phase knob, with a playhead and handles for rate, phase and fade. The span is the rate knob's
 * cycles, or those of the host tempo and the chosen division when synced. A press on a handle
 * opens a host gesture and drags its knob; when synced, the rate handle steps the division box
 * instead. Elsewhere, while the draw shape is selected, a press paints through a CurvePen into the
 * ModulationMatrix's LFO curve. The owner feeds setHostBpm and setPlayheadPhase and polls
 * repaintIfChanged.
 */
#include "views/LfoWaveEditor.h"

#include <cmath>

namespace tarnwell
{
namespace
{
    const juce::Colour waveColour{ 0xff55c8ff };
    const juce::Colour playheadColour{ 0x52ffffff };
    const juce::Colour phaseHandleColour{ 0xff8ee4ff };
    const juce::Colour fadeHandleColour{ 0xffffc47d };
    const juce::Colour rateHandleColour{ 0xff55c8ff };

    // With lfoPlotArea cutting 36 and 60 from the size, the plot has 18 px margins left and right
    // and 30 px above and below.
    constexpr float plotLeft = 18.0f;
    constexpr float plotTop = 30.0f;
    constexpr float handleReachPx = 13.0f;   // horizontal reach of every handle
    constexpr float phaseBandBottom = 62.0f; // the phase handle's band: above this height
    constexpr float fadeBandPx = 48.0f;      // the fade handle's band: this far up from the bottom
    constexpr float rateBandPx = 20.0f;      // the rate handle's band: this far up from the bottom
    constexpr float captionHeight = 20.0f;
    constexpr float previewDepth = 0.43f; // the waveform fills 0.43 of the plot's height either way
    // The preview path uses this many points, spaced evenly across the plot's width.
    constexpr int previewPoints = 512;
    // The preview spans this many seconds, so a 1 Hz LFO shows 2 cycles.
    constexpr double previewSeconds = 2.0;
    // The cycle count is clamped to this range, so a very slow LFO still shows a fifth of a cycle
    // and a fast one never packs more than 24 cycles into the width.
    constexpr double minimumCycles = 0.2, maximumCycles = 24.0;
    // The noise shapes hold, or glide between, 8 pseudo-random values per cycle.
    constexpr int noiseStepsPerCycle = 8;

    float fractionalPart (float x) noexcept
    {
        if (! std::isfinite (x))
            return 0.0f;

        // x - floor(x), not fmod: a negative x must land in 0..1 as well. Rounding can give exactly 1.
        const auto f = x - std::floor (x);
        return f < 1.0f ? f : 0.0f;
    }

    // Gives a cubic ease from a to b over t in 0..1. t = 0.5 gives the midpoint, and the slope is
    // zero at both ends, so neighbouring noise steps join without corners.
    float smoothstep (float a, float b, float t) noexcept { return a + (b - a) * t * t * (3.0f - 2.0f * t); }
} // namespace

//==============================================================================
juce::Rectangle<float> lfoPlotArea (int width, int height) noexcept
{
    // Example: a 300 × 200 editor gives (18, 30, 264, 140), with the bottom at 170.
    return { plotLeft, plotTop, (float) std::max (width - 36, 0), (float) std::max (height - 60, 0) };
}

std::array<juce::Point<float>, 3> lfoHandlePositions (juce::Rectangle<float> plot, float rate, float phase,
                                                      float fade) noexcept
{
    const auto x = [&plot] (float p) { return plot.getX() + plot.getWidth() * finiteOrZero (p); };
    // Each handle's x is its proportion across the width. The rate handle sits 6 px above the
    // bottom, the phase handle at a fixed y of 37, and the fade handle 24 px above the bottom:
    // 164, 37 and 146 for the plot above.
    return { juce::Point<float> (x (rate), plot.getBottom() - 6.0f), juce::Point<float> (x (phase), 37.0f),
             juce::Point<float> (x (fade), plot.getBottom() - 24.0f) };
}

int lfoHandleAt (const std::array<juce::Point<float>, 3>& handles, juce::Rectangle<float> plot,
                 juce::Point<float> position) noexcept
{
    const auto near = [&position] (juce::Point<float> handle)
    { return std::abs (position.x - handle.x) <= handleReachPx; };

    // Handles are tested phase, fade, then rate. Each test needs a horizontal distance of 13 px or
    // less plus a vertical band. The fade band (the lowest 48 px) contains the rate band (the
    // lowest 20 px), so where the two handles overlap sideways near the bottom, fade wins.
    if (near (handles[1]) && position.y < phaseBandBottom)
        return 2;
    if (near (handles[2]) && position.y > plot.getBottom() - fadeBandPx)
        return 3;
    if (near (handles[0]) && position.y > plot.getBottom() - rateBandPx)
        return 1;
    return 0;
}

float lfoDrawValueAt (juce::Rectangle<float> plot, float y) noexcept
{
    const auto halfHeight = plot.getHeight() / 2.0f;
    // A plot under 2 px tall has no usable centre, so it gives the neutral value 0.
    if (halfHeight < 1.0f)
        return 0.0f;

    // The centre line is 0, the top +1 and the bottom −1. With plot y 30 and half-height 70, y 65
    // gives (70 + 30 − 65) / 70 = 0.5. Heights beyond the plot clamp to ±1.
    return juce::jlimit (-1.0f, 1.0f, finiteOrZero ((halfHeight + plot.getY() - y) / halfHeight));
}

double lfoDisplayedCycles (bool synced, int divisionIndex, double bpm, double rateHz) noexcept
{
    const auto& beats = ModulationMatrix::lfoSyncBeats;
    // Synced: two seconds of beats at bpm, divided by the division's length in beats, with the
    // index clamped into the table. For example, 120 bpm on a one-beat division gives 2 × 120 / 60
    // / 1 = 4 cycles. Free: 2 s × rate, so 1 Hz gives 2.
    const auto cycles = synced ? previewSeconds * bpm / 60.0
                                     / (double) beats[(size_t) juce::jlimit (0, (int) beats.size() - 1, divisionIndex)]
                               : previewSeconds * rateHz;

    // A non-finite count falls back to 2 cycles, reusing previewSeconds as the count. Finite
    // counts are held within 0.2..24.
    return std::isfinite (cycles) ? juce::jlimit (minimumCycles, maximumCycles, cycles) : previewSeconds;
}

float lfoPreviewNoise (int k) noexcept
{
    // The value depends only on k, so each step shows the same value on every repaint.
    // fractionalPart keeps the result within −1 up to but not including 1.
    return 2.0f * fractionalPart (std::sin (12.9898f * (float) k + 4.1414f) * 43758.547f) - 1.0f;
}

float lfoPreviewValue (int shape, float x, const ModulationMatrix* matrix, int lfoIndex) noexcept
{
    // Wrapping into 0..1 lets the phase offset and many cycles reuse one period.
    x = fractionalPart (x);

    switch (shape)
    {
        // Without a matrix, the draw shape falls through to the sine below.
        case lfoDrawShapeIndex:
            if (matrix != nullptr)
                return finiteOrZero (matrix->evaluateLfoCurve (lfoIndex, x));
            break;
        case 1:
            // Triangle: −1 at the cycle's start and end, +1 at its middle.
            return 1.0f - 4.0f * std::abs (x - 0.5f);
        case 2:
            // Rising ramp from −1 towards +1. Case 3 falls the other way.
            return 2.0f * x - 1.0f;
        case 3:
            return 1.0f - 2.0f * x;
        case 4:
            // Square: +1 for the first half cycle, −1 for the second.
            return x < 0.5f ? 1.0f : -1.0f;
        case 5:
            // Stepped noise: x 0.3 falls in step floor(8 × 0.3) = 2 and holds that step's value.
            return lfoPreviewNoise ((int) std::floor ((float) noiseStepsPerCycle * x));
        case 6:
        {
            const auto steps = (float) noiseStepsPerCycle * x;
            const auto k = (int) std::floor (steps);
            // Smoothed noise: x 0.3 gives 2.4 steps, eased 0.4 of the way from step 2's value to
            // step 3's.
            return smoothstep (lfoPreviewNoise (k), lfoPreviewNoise (k + 1), steps - (float) k);
        }
        default:
            break;
    }

    // The default, any unlisted index, and the draw shape without a matrix all give a sine.
    return std::sin (juce::MathConstants<float>::twoPi * x);
}

juce::String lfoCaption (bool synced, const juce::ComboBox* division, const juce::Slider* rate, bool drawShape)
{
    // When synced with a division box, the caption shows the box's text. When free with a rate
    // knob it shows, for example, "FREE // 1.00 Hz". A missing control leaves only the mode
    // prefix.
    juce::String caption (synced ? "HOST // " : "FREE // ");

    if (synced && division != nullptr)
        caption << division->getText();
    else if (! synced && rate != nullptr)
        caption << juce::String (rate->getValue(), 2) << " Hz";

    if (drawShape)
        caption << " // DRAW MATRIX";

    return caption;
}

//==============================================================================
LfoWaveEditor::LfoWaveEditor() = default;

// Also ends a knob drag still held, so the host sees the gesture close.
LfoWaveEditor::~LfoWaveEditor() = default;

void LfoWaveEditor::setControls (juce::Slider* rate, juce::Slider* phase, juce::Slider* fade, juce::ComboBox* shape,
                                 juce::Button* sync, juce::ComboBox* division)
{
    // A drag must not carry on into another LFO's controls.
    gesture.end();
    // Cleared so that a following drag cannot move the new controls under the old handle's number.
    draggedHandle = 0;

    rateSlider = rate;
    phaseSlider = phase;
    fadeSlider = fade;
    shapeBox = shape;
    syncButton = sync;
    divisionBox = division;
    repaint();
}

void LfoWaveEditor::setShapeSource (ModulationMatrix* newMatrix, int index)
{
    matrix = newMatrix;
    // The index is clamped into the matrix's LFO range, and the pen is lifted so that the next
    // stroke begins afresh on this LFO's curve.
    lfoIndex = juce::jlimit (0, ModulationMatrix::numLfos - 1, index);
    pen.lift();
    repaint();
}

void LfoWaveEditor::setHostBpm (double bpm)
{
    // Repaints only when the tempo from syncedLfoTempo differs from the stored one, so a steady
    // host tempo costs no painting.
    const auto tempo = syncedLfoTempo (bpm);
    if (tempo == hostBpm)
        return;

    hostBpm = tempo;
    repaint();
}

void LfoWaveEditor::setPlayheadPhase (float phase)
{
    const auto before = playheadStrip (playheadPhase);
    // The phase wraps into 0..1, and a phase that is not finite puts the playhead at 0.
    playheadPhase = fractionalPart (phase);
    const auto after = playheadStrip (playheadPhase);

    // The playhead moves on every refresh tick: only its two strips are redrawn, not the whole preview.
    if (after != before)
    {
        // Both strips are repainted: the old one to erase the line and the new one to draw it.
        repaint (before);
        repaint (after);
    }
}

juce::Rectangle<int> LfoWaveEditor::playheadStrip (float phase) const noexcept
{
    const auto plot = getPlotArea();
    // Uses the same rounded x that paint uses for the 1 px playhead. The strip adds one pixel on
    // either side and one above and below the plot.
    const auto x = (int) std::lround (plot.getX() + plot.getWidth() * phase);
    return juce::Rectangle<float> ((float) x - 1.0f, plot.getY() - 1.0f, 3.0f, plot.getHeight() + 2.0f)
        .getSmallestIntegerContainer();
}

LfoWaveEditor::ShownState LfoWaveEditor::captureShownState() const noexcept
{
    ShownState state;
    const juce::Slider* knobs[] = { rateSlider, phaseSlider, fadeSlider };
    for (size_t k = 0; k < state.knobValues.size(); ++k)
        state.knobValues[k] = knobs[k] != nullptr ? knobs[k]->getValue() : 0.0;

    // −1 stands for a missing box, so gaining or losing a box counts as a change. playheadPhase is
    // left out of the state because setPlayheadPhase repaints its own strips.
    state.shape = shapeBox != nullptr ? shapeBox->getSelectedItemIndex() : -1;
    state.division = divisionBox != nullptr ? divisionBox->getSelectedItemIndex() : -1;
    state.synced = isSynced();
    state.hostBpm = hostBpm;
    state.matrix = matrix;
    state.lfoIndex = lfoIndex;
    // The curve is read whenever a matrix is set, whatever the shape, so an edit made elsewhere
    // still triggers a repaint.
    if (matrix != nullptr)
        for (int i = 0; i < curveEditorPoints; ++i)
            state.curve[(size_t) i] = matrix->getLfoCurvePoint (lfoIndex, i);
    return state;
}

bool LfoWaveEditor::repaintIfChanged() { return repaintOnChange (*this, captureShownState(), lastShown); }

//==============================================================================
bool LfoWaveEditor::isDrawShape() const noexcept
{
    return shapeBox != nullptr && shapeBox->getSelectedItemIndex() == lfoDrawShapeIndex;
}

bool LfoWaveEditor::isSynced() const noexcept { return syncButton != nullptr && syncButton->getToggleState(); }

std::array<juce::Point<float>, 3> LfoWaveEditor::getHandlePositions() const noexcept
{
    return lfoHandlePositions (getPlotArea(), getSliderProportion (rateSlider), getSliderProportion (phaseSlider),
                               getSliderProportion (fadeSlider));
}

int LfoWaveEditor::hitTestHandle (juce::Point<float> position) const noexcept
{
    return lfoHandleAt (getHandlePositions(), getPlotArea(), position);
}

bool LfoWaveEditor::rateHandlePicksDivision() const noexcept
{
    // When synced with at least one division, the rate handle chooses a division instead of moving
    // the rate knob.
    return isSynced() && divisionBox != nullptr && divisionBox->getNumItems() >= 1;
}

juce::Slider* LfoWaveEditor::sliderOfHandle (int handle) const noexcept
{
    switch (handle)
    {
        case 1:
            // The nullptr marks that the rate handle drags no slider here. mouseDown passes it on
            // to gesture.begin.
            return rateHandlePicksDivision() ? nullptr : rateSlider;
        case 2:
            return phaseSlider;
        case 3:
            return fadeSlider;
        default:
            return nullptr;
    }
}

void LfoWaveEditor::dragHandle (int handle, juce::Point<float> position)
{
    const auto plot = getPlotArea();
    if (plot.isEmpty())
        return;

    // The x proportion is made finite and clamped to 0..1. Height plays no part in any LFO
    // handle's drag.
    const auto xN = juce::jlimit (0.0f, 1.0f, finiteOrZero ((position.x - plot.getX()) / plot.getWidth()));

    if (handle == 1 && rateHandlePicksDivision())
    {
        const auto last = divisionBox->getNumItems() - 1;
        // Picks the division index nearest to the proportion: with 5 items, last is 4, and xN 0.6
        // gives round(2.4) = 2.
        divisionBox->setSelectedItemIndex (juce::jlimit (0, last, (int) std::lround ((float) last * xN)),
                                           juce::sendNotificationSync);
    }
    else
    {
        // Handles 1..3 map to their knobs, and any other number gives nullptr.
        setSliderProportion (sliderOfHandle (handle), xN);
    }

    repaint();
}

void LfoWaveEditor::drawIntoCurve (juce::Point<float> position)
{
    const auto plot = getPlotArea();

    // A plot lower than 2 px has no centre line to measure the pen from.
    if (matrix == nullptr || plot.getHeight() < 2.0f || ! plot.contains (position))
        return;

    const auto column = curveColumnAt ((position.x - plot.getX()) / plot.getWidth());
    // The value spans −1..1 and is passed with that range, unlike the envelope editor's 0..1.
    const auto value = lfoDrawValueAt (plot, position.y);
    pen.drawTo (column, value, -1.0f, 1.0f, [this] (int i, float v) { matrix->setLfoCurvePoint (lfoIndex, i, v); });
    repaint();
}

double LfoWaveEditor::getDisplayedCycles() const noexcept
{
    // Synced preview needs a non-empty division box. Without one, the free rate is used even while
    // synced.
    if (isSynced() && divisionBox != nullptr && divisionBox->getNumItems() > 0)
        return lfoDisplayedCycles (true, divisionBox->getSelectedItemIndex(), hostBpm, 0.0);

    // Without the knob the preview shows the 1 Hz a fresh LFO runs at.
    return lfoDisplayedCycles (false, 0, hostBpm, rateSlider != nullptr ? rateSlider->getValue() : 1.0);
}

float LfoWaveEditor::evaluatePreview (float x) const noexcept
{
    // Index 0 is used when there is no shape box.
    const auto shape = shapeBox != nullptr ? shapeBox->getSelectedItemIndex() : 0;
    return lfoPreviewValue (shape, x, matrix, lfoIndex);
}

//==============================================================================
void LfoWaveEditor::mouseMove (const juce::MouseEvent& event)
{
    hoveredHandle = hitTestHandle (event.position);
    setMouseCursor (hoveredHandle != 0 ? juce::MouseCursor::DraggingHandCursor
                    : isDrawShape()    ? juce::MouseCursor::CrosshairCursor
                                       : juce::MouseCursor::NormalCursor);
    repaint();
}

void LfoWaveEditor::mouseExit (const juce::MouseEvent&)
{
    hoveredHandle = 0;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void LfoWaveEditor::mouseDown (const juce::MouseEvent& event)
{
    // Handles come first: a press within a handle's band drags it even while the draw shape is
    // selected.
    draggedHandle = hitTestHandle (event.position);

    if (draggedHandle != 0)
    {
        // The gesture opens before the first move, so the host sees that move inside it.
        gesture.begin (sliderOfHandle (draggedHandle));
        dragHandle (draggedHandle, event.position);
    }
    else if (isDrawShape())
    {
        pen.lift();
        drawIntoCurve (event.position);
    }
}

void LfoWaveEditor::mouseDrag (const juce::MouseEvent& event)
{
    // Follows the choice made at mouseDown, so a handle drag never turns into drawing.
    if (draggedHandle != 0)
        dragHandle (draggedHandle, event.position);
    else if (isDrawShape())
        drawIntoCurve (event.position);
}

void LfoWaveEditor::mouseUp (const juce::MouseEvent&)
{
    // The gesture closes and the dragged handle clears on every release.
    gesture.end();
    draggedHandle = 0;

    if (pen.endStroke() && onCurveEdited != nullptr)
        onCurveEdited();

    repaint();
}

//==============================================================================
void LfoWaveEditor::paint (juce::Graphics& g)
{
    drawGridBox (g, getLocalBounds().toFloat(), true);

    const auto plot = getPlotArea();
    if (plot.isEmpty())
        return;

    const auto drawShape = isDrawShape();
    // The phase knob's proportion shifts the whole preview: 0.25 starts it a quarter cycle in.
    const auto offset = getSliderProportion (phaseSlider);
    const auto cycles = (float) getDisplayedCycles();
    const auto centreY = plot.getCentreY();

    juce::Path wave;
    for (int i = 0; i < previewPoints; ++i)
    {
        const auto t = (float) i / (float) (previewPoints - 1);
        const juce::Point<float> p{ plot.getX() + plot.getWidth() * t,
                                    centreY - previewDepth * plot.getHeight() * evaluatePreview (cycles * t + offset) };
        if (i == 0)
            wave.startNewSubPath (p);
        else
            wave.lineTo (p);
    }

    g.setColour (waveColour);
    g.strokePath (wave, juce::PathStrokeType (drawShape ? 2.5f : 2.0f));

    g.setColour (playheadColour);
    // A one-pixel playhead at the rounded x that playheadStrip marks for repainting.
    g.fillRect (juce::Rectangle<float> ((float) std::lround (plot.getX() + plot.getWidth() * playheadPhase),
                                        plot.getY(), 1.0f, plot.getHeight()));

    const auto handles = getHandlePositions();
    const auto large = [this] (int handle) { return handle == draggedHandle || handle == hoveredHandle; };
    // Drawn phase, fade, then rate, so the rate handle lies on top where they overlap.
    drawHandle (g, handles[1], phaseHandleColour, large (2));
    drawHandle (g, handles[2], fadeHandleColour, large (3));
    drawHandle (g, handles[0], rateHandleColour, large (1));

    // The caption band is 20 px tall at most and never taller than the plot.
    drawPlotCaption (g, lfoCaption (isSynced(), divisionBox, rateSlider, drawShape),
                     plot.withHeight (std::min (plot.getHeight(), captionHeight)));
}

} // namespace tarnwell
