/*
 * Implements the envelope editor's geometry helpers and its mouse handling. Handle pixel positions
 * come from the knobs' proportions, and dragging a handle runs the inverse of those same formulas
 * to set the knobs again. In classic mode, mouseDown picks a handle and opens host gestures on the
 * knobs it moves, mouseDrag keeps moving them, and mouseUp closes the gestures. In draw mode the
 * same events feed a CurvePen that writes points into the ModulationMatrix's curve for the
 * selected envelope. paint draws whichever view the DRAW MODE toggle and the matrix select, and
 * repaintIfChanged compares a snapshot of the drawn inputs with the last one.
 */
#include "views/EnvelopeCurveEditor.h"

#include <cmath>

namespace tarnwell
{
namespace
{
    const juce::Colour envelopeColour{ 0xffff983d };
    const juce::Colour envelopeFill{ 0x24ff983d };
    const juce::Colour curveHandleColour{ 0xffffc47d };

    // envelopePlotArea subtracts 36 and 52 from the size, so the margins are 18 px on each side,
    // 26 px above the plot and 26 px below it.
    constexpr float plotLeft = 18.0f;
    constexpr float plotTop = 26.0f;
    constexpr float handleTop = 30.0f;    // the attack handle's height: just under the plot's top
    constexpr float curveReachPx = 34.0f; // the curve handle's travel for a full +1 or -1
    // A press 22 px or more from every handle's centre picks no handle in nearestEnvelopeHandle.
    constexpr float handleReachPx = 22.0f;
    constexpr float captionHeight = 20.0f;

    // Where each handle's knob range lies across the plot, as (start, width) in proportions of W.
    constexpr float attackStart = 0.08f, attackSpan = 0.22f;
    // A handle's x is start + span × proportion. The attack handle moves over 0.08..0.30 of the
    // width, decay over 0.36..0.56 and release over 0.76..0.96. dragHandle divides by the same
    // span to invert this.
    constexpr float decayStart = 0.36f, decaySpan = 0.2f;
    constexpr float releaseStart = 0.76f, releaseSpan = 0.2f;
    constexpr float sustainEnd = 0.7f; // the sustain plateau ends here, where the release begins

    // Gives where value falls in start..start + size as a proportion clamped to 0..1. A zero or
    // negative size gives 0, so an empty plot is never divided by.
    float positionIn (float value, float start, float size) noexcept
    {
        return size > 0.0f ? juce::jlimit (0.0f, 1.0f, (value - start) / size) : 0.0f;
    }
} // namespace

//==============================================================================
juce::Rectangle<float> envelopePlotArea (int width, int height) noexcept
{
    // Example: a 300 × 200 editor gives a plot at (18, 26) of 264 × 148, with its bottom at y 174.
    return { plotLeft, plotTop, (float) std::max (width - 36, 0), (float) std::max (height - 52, 0) };
}

std::array<juce::Point<float>, 4> envelopeHandlePositions (juce::Rectangle<float> plot, float attack, float decay,
                                                           float sustain, float release, float curveValue) noexcept
{
    const auto x = plot.getX();
    const auto w = plot.getWidth();
    const auto bottom = plot.getBottom();

    // The attack handle stays at the fixed height handleTop and moves only sideways. With the plot
    // above and attack 0.5, x = 18 + 264 × (0.08 + 0.11) = 68.16.
    const juce::Point<float> p1{ x + w * (attackStart + attackSpan * finiteOrZero (attack)), handleTop };
    // The decay handle carries sustain as its height: sustain 0 rests on the plot's bottom and 1
    // on its top. Sustain 0.5 in the 148 px plot gives y = 174 − 74 = 100.
    const juce::Point<float> p2{ x + w * (decayStart + decaySpan * finiteOrZero (decay)),
                                 bottom - plot.getHeight() * finiteOrZero (sustain) };
    const juce::Point<float> p3{ x + w * (releaseStart + releaseSpan * finiteOrZero (release)), bottom };
    // The curve handle sits midway between the attack and decay handles, raised 34 px per unit of
    // curve above the midpoint of their heights. Heights 30 and 100 with curve 0.5 give y = 65 −
    // 17 = 48.
    const juce::Point<float> p4{ (p1.x + p2.x) / 2.0f,
                                 (p2.y + handleTop) / 2.0f - curveReachPx * finiteOrZero (curveValue) };
    return { p1, p2, p3, p4 };
}

int nearestEnvelopeHandle (const std::array<juce::Point<float>, 4>& handles, juce::Point<float> position) noexcept
{
    // Starting with the reach as the best distance makes a position 22 px or more from all handles
    // return 0. nearest holds handle numbers 1..4, one above the array index.
    int nearest = 0;
    auto nearestDistance = handleReachPx;

    // Strictly nearer only, so on a tie the lower number (tested first) wins.
    for (int i = 0; i < (int) handles.size(); ++i)
    {
        const auto distance = handles[(size_t) i].getDistanceFrom (position);
        if (distance < nearestDistance)
        {
            nearest = i + 1;
            nearestDistance = distance;
        }
    }

    return nearest;
}

float envelopeCurveValueForHandle (const std::array<juce::Point<float>, 4>& handles, float y) noexcept
{
    // The baseline uses handles[0].y (handleTop) and the decay height, the same midpoint
    // envelopeHandlePositions raises the curve handle from, so this inverts it. Midpoint 65 with y
    // 48 gives (65 − 48) / 34 = 0.5.
    const auto middle = (handles[0].y + handles[1].y) / 2.0f;
    return juce::jlimit (-1.0f, 1.0f, finiteOrZero ((middle - y) / curveReachPx));
}

juce::String envelopeDrawCaption (const juce::Slider* drawTime)
{
    juce::String caption ("DRAW ENVELOPE // drag directly in matrix // ");
    // Without the DRAW TIME knob the caption stops after the prefix. With the knob at 1.5 it ends
    // in "1.50 s".
    if (drawTime != nullptr)
        caption << juce::String (drawTime->getValue(), 2) << " s";
    return caption;
}

//==============================================================================
EnvelopeCurveEditor::EnvelopeCurveEditor() = default;

// Also ends a handle drag still held, so the host sees the gesture close.
EnvelopeCurveEditor::~EnvelopeCurveEditor() = default;

void EnvelopeCurveEditor::setControls (juce::Slider* attack, juce::Slider* decay, juce::Slider* sustain,
                                       juce::Slider* release, juce::Slider* curve, juce::Button* drawMode,
                                       juce::Slider* drawTime)
{
    // A drag must not carry on into another envelope's knobs.
    endGestures();
    // Cleared so that a following mouseDrag cannot move the newly given knobs under the old
    // handle's number.
    draggedHandle = 0;

    attackSlider = attack;
    decaySlider = decay;
    sustainSlider = sustain;
    releaseSlider = release;
    curveSlider = curve;
    drawModeButton = drawMode;
    drawTimeSlider = drawTime;
    repaint();
}

void EnvelopeCurveEditor::setShapeSource (ModulationMatrix* newMatrix, int index)
{
    matrix = newMatrix;
    // The index stays within 0..numEnvelopes − 1 for every curve read and write below.
    envelopeIndex = juce::jlimit (0, ModulationMatrix::numEnvelopes - 1, index);
    // The pen is lifted, as mouseDown does before each new stroke, so the next point does not
    // continue the previous envelope's stroke.
    pen.lift();
    repaint();
}

//==============================================================================
bool EnvelopeCurveEditor::isDrawMode() const noexcept
{
    return drawModeButton != nullptr && drawModeButton->getToggleState();
}

std::array<juce::Point<float>, 4> EnvelopeCurveEditor::getHandlePositions() const noexcept
{
    // Without a CURVE knob, the curve handle rests at the midpoint of the attack and decay
    // heights.
    const auto curveValue = curveSlider != nullptr ? (float) curveSlider->getValue() : 0.0f;
    return envelopeHandlePositions (getPlotArea(), getSliderProportion (attackSlider),
                                    getSliderProportion (decaySlider), getSliderProportion (sustainSlider),
                                    getSliderProportion (releaseSlider), curveValue);
}

int EnvelopeCurveEditor::hitTestHandle (juce::Point<float> position) const noexcept
{
    // In draw mode every press goes to the pen, so no handle is reported even when the mouse is
    // over one.
    return isDrawMode() ? 0 : nearestEnvelopeHandle (getHandlePositions(), position);
}

void EnvelopeCurveEditor::dragHandle (int handle, juce::Point<float> position)
{
    const auto plot = getPlotArea();
    if (plot.isEmpty())
        return;

    // Each axis is taken as a proportion of the plot, clamped by positionIn, so a mouse outside
    // the plot counts as lying on its nearest edge.
    const auto xN = positionIn (position.x, plot.getX(), plot.getWidth());
    const auto yN = positionIn (position.y, plot.getY(), plot.getHeight());

    switch (handle)
    {
        case 1:
            // Inverts the handle formula: xN 0.19 gives (0.19 − 0.08) / 0.22 = 0.5.
            setSliderProportion (attackSlider, (xN - attackStart) / attackSpan);
            break;
        case 2:
            setSliderProportion (decaySlider, (xN - decayStart) / decaySpan);
            // Sustain follows the mouse's height, inverted because screen y grows downwards: the
            // plot's top gives 1 and its bottom gives 0.
            setSliderProportion (sustainSlider, 1.0f - yN);
            break;
        case 3:
            setSliderProportion (releaseSlider, (xN - releaseStart) / releaseSpan);
            break;
        case 4:
            // The CURVE knob takes a value rather than a proportion, computed from the current
            // handle positions. The synchronous notification reaches its listeners before this
            // method returns.
            if (curveSlider != nullptr)
                curveSlider->setValue (envelopeCurveValueForHandle (getHandlePositions(), position.y),
                                       juce::sendNotificationSync);
            break;
        default:
            break;
    }

    repaint();
}

void EnvelopeCurveEditor::drawIntoCurve (juce::Point<float> position)
{
    const auto plot = getPlotArea();
    if (matrix == nullptr || ! plot.contains (position))
        return;

    // The contains test above keeps this proportion within 0..1 and rules out a zero width.
    const auto column = curveColumnAt ((position.x - plot.getX()) / plot.getWidth());
    // The plot's top maps to 1 and its bottom to 0, matching the 0..1 range handed to the pen.
    const auto value = 1.0f - positionIn (position.y, plot.getY(), plot.getHeight());
    // Each point the pen writes goes straight to the matrix through the lambda, under the envelope
    // index current at that moment.
    pen.drawTo (column, value, 0.0f, 1.0f,
                [this] (int i, float v) { matrix->setEnvelopeCurvePoint (envelopeIndex, i, v); });
    repaint();
}

//==============================================================================
EnvelopeCurveEditor::ShownState EnvelopeCurveEditor::captureShownState() const noexcept
{
    ShownState state;
    // The order matches ShownState::knobValues, and a missing knob counts as 0.
    const juce::Slider* knobs[] = {
        attackSlider, decaySlider, sustainSlider, releaseSlider, curveSlider, drawTimeSlider
    };
    for (size_t k = 0; k < state.knobValues.size(); ++k)
        state.knobValues[k] = knobs[k] != nullptr ? knobs[k]->getValue() : 0.0;

    state.drawMode = isDrawMode();
    state.matrix = matrix;
    state.envelopeIndex = envelopeIndex;
    // The curve is read whenever a matrix is set, even in classic mode. A curve edited elsewhere
    // therefore counts as a change whatever the view.
    if (matrix != nullptr)
        for (int i = 0; i < curveEditorPoints; ++i)
            state.curve[(size_t) i] = matrix->getEnvelopeCurvePoint (envelopeIndex, i);
    return state;
}

// The snapshot is taken fresh on each call, so a knob moved by automation or a preset shows on the
// next refresh tick.
bool EnvelopeCurveEditor::repaintIfChanged() { return repaintOnChange (*this, captureShownState(), lastShown); }

//==============================================================================
void EnvelopeCurveEditor::beginGestures (int handle)
{
    // Row k lists the knobs that handle k + 1 moves. Only the decay handle moves two knobs, which
    // is why there are two gesture slots.
    juce::Slider* const knobs[4][2] = {
        { attackSlider, nullptr }, { decaySlider, sustainSlider }, { releaseSlider, nullptr }, { curveSlider, nullptr }
    };
    // Numbers outside 1..4, such as 0 for no handle, open no gesture.
    if (handle < 1 || handle > 4)
        return;

    gestures[0].begin (knobs[handle - 1][0]);
    // The second slot receives nullptr for every handle except decay.
    gestures[1].begin (knobs[handle - 1][1]);
}

void EnvelopeCurveEditor::endGestures() noexcept
{
    for (auto& gesture : gestures)
        gesture.end();
}

void EnvelopeCurveEditor::mouseMove (const juce::MouseEvent& event)
{
    hoveredHandle = hitTestHandle (event.position);
    // Draw mode shows a crosshair everywhere. Otherwise the dragging hand appears only over a
    // handle.
    setMouseCursor (isDrawMode()         ? juce::MouseCursor::CrosshairCursor
                    : hoveredHandle != 0 ? juce::MouseCursor::DraggingHandCursor
                                         : juce::MouseCursor::NormalCursor);
    repaint();
}

void EnvelopeCurveEditor::mouseExit (const juce::MouseEvent&)
{
    hoveredHandle = 0;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void EnvelopeCurveEditor::mouseDown (const juce::MouseEvent& event)
{
    if (isDrawMode())
    {
        // The pen is lifted before the first point so that each press begins its own stroke.
        pen.lift();
        drawIntoCurve (event.position);
        return;
    }

    // The handle is picked once at the press. mouseDrag keeps moving it even after the mouse
    // leaves its 22 px reach.
    draggedHandle = hitTestHandle (event.position);
    if (draggedHandle != 0)
    {
        beginGestures (draggedHandle);
        // The drag is applied at once, so a click without movement still sets the knobs to the
        // pressed position.
        dragHandle (draggedHandle, event.position);
    }
}

void EnvelopeCurveEditor::mouseDrag (const juce::MouseEvent& event)
{
    // The toggle is read on every event, so flipping draw mode during a drag sends the later
    // events down the other path.
    if (isDrawMode())
        drawIntoCurve (event.position);
    else if (draggedHandle != 0)
        dragHandle (draggedHandle, event.position);
}

void EnvelopeCurveEditor::mouseUp (const juce::MouseEvent&)
{
    // Gestures close and the dragged handle clears on every release, in either mode.
    endGestures();
    draggedHandle = 0;

    // onCurveEdited runs only when endStroke returns true and the owner has set the callback.
    if (pen.endStroke() && onCurveEdited != nullptr)
        onCurveEdited();

    repaint();
}

//==============================================================================
void EnvelopeCurveEditor::paint (juce::Graphics& g)
{
    drawGridBox (g, getLocalBounds().toFloat(), false);

    const auto plot = getPlotArea();
    if (plot.isEmpty())
        return;

    // Draw mode without a matrix falls back to the classic view, since there is no curve to read.
    if (isDrawMode() && matrix != nullptr)
        paintDrawnCurve (g, plot);
    else
        paintClassicEnvelope (g, plot);
}

void EnvelopeCurveEditor::paintDrawnCurve (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    juce::Path curve;
    for (int i = 0; i < curveEditorPoints; ++i)
    {
        const auto point = finiteOrZero (matrix->getEnvelopeCurvePoint (envelopeIndex, i));
        // Point i sits at i / (curveEditorPoints − 1) of the width, so the first and last points
        // lie on the plot's left and right edges. Value 0 sits on the bottom and 1 on the top.
        const juce::Point<float> p{ plot.getX() + plot.getWidth() * (float) i / (float) (curveEditorPoints - 1),
                                    plot.getBottom() - plot.getHeight() * point };
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }

    // A copy of the stroke, closed along the plot's bottom, gives the tinted area beneath the
    // line.
    auto area = curve;
    area.lineTo (plot.getRight(), plot.getBottom());
    area.lineTo (plot.getX(), plot.getBottom());
    area.closeSubPath();
    g.setColour (envelopeFill);
    g.fillPath (area);

    g.setColour (envelopeColour);
    g.strokePath (curve, juce::PathStrokeType (2.4f));

    // The caption band is 20 px tall at most and never taller than the plot.
    drawPlotCaption (g, envelopeDrawCaption (drawTimeSlider),
                     plot.withHeight (std::min (plot.getHeight(), captionHeight)));
}

void EnvelopeCurveEditor::paintClassicEnvelope (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const auto handles = getHandlePositions();
    const auto [p1, p2, p3, p4] = handles;
    const auto left = plot.getX();
    const auto bottom = plot.getBottom();
    // The plateau ends at 0.7 of the width, while the release handle starts at 0.76 for any
    // release proportion of 0 or more. The release curve therefore runs rightwards from the
    // plateau's end.
    const auto sustainEndX = left + sustainEnd * plot.getWidth();

    // The curve handle's height bends the attack and the decay.
    juce::Path envelope;
    envelope.startNewSubPath (left, bottom);
    // Both bending segments use the curve handle's height p4.y for their first control point, so
    // raising the handle swells the attack and the decay together. Each second control point
    // shares its segment's end height, so each segment arrives level.
    envelope.cubicTo (left + 0.62f * (p1.x - left), p4.y, left + 0.88f * (p1.x - left), p1.y, p1.x, p1.y);
    envelope.cubicTo (p1.x + 0.34f * (p2.x - p1.x), p4.y, p1.x + 0.72f * (p2.x - p1.x), p2.y, p2.x, p2.y);
    envelope.lineTo (sustainEndX, p2.y);
    // The release eases from the sustain height down to the bottom, where p3 lies.
    envelope.cubicTo (sustainEndX + 0.34f * (p3.x - sustainEndX), p2.y, sustainEndX + 0.72f * (p3.x - sustainEndX),
                      bottom, p3.x, p3.y);

    g.setColour (envelopeColour);
    g.strokePath (envelope, juce::PathStrokeType (2.2f));

    for (int i = 0; i < 4; ++i)
    {
        const auto handle = i + 1;
        // The curve handle uses its own lighter colour. The last argument is true while that
        // handle is dragged or hovered.
        drawHandle (g, handles[(size_t) i], handle == 4 ? curveHandleColour : envelopeColour,
                    handle == draggedHandle || handle == hoveredHandle);
    }
}

} // namespace tarnwell
