/*
 * Shared helpers for the envelope and LFO curve editors. They read and set a slider by its
 * proportion of length, paint the plot box with its grid, the handles and the captions, map a
 * horizontal position to a curve column, and fill in the columns a pen skipped between two mouse
 * points. SliderGesture holds a slider's drag notification for the whole of a handle drag, and
 * always ends any earlier one before it begins a new one.
 */
#include "views/CurveEditorHelpers.h"

#include <cmath>

namespace tarnwell
{
namespace
{
    const juce::Colour boxFill{ 0xff0d141b };
    const juce::Colour boxOutline{ 0xff31404e };
    const juce::Colour gridLine{ 0xff27333e };
    const juce::Colour centreGridLine{ 0xff526170 };
    const juce::Colour handleRing{ 0xff081016 };
    const juce::Colour captionText{ 0xffaeb8c3 };
    // Same colour as the box fill but partly transparent, so a caption backing blends into the box
    // while still covering curve lines under the text.
    const juce::Colour captionBacking = boxFill.withAlpha ((juce::uint8) 0xd0);

    constexpr float boxCornerRadius = 8.0f;
    constexpr float gridInset = 12.0f;
    constexpr int gridColumns = 16;
    constexpr int gridRows = 8;
    // Highest valid column index, used to clamp every column that is computed or passed in.
    constexpr int lastColumn = curveEditorPoints - 1;

    // Snaps a line's coordinate to a whole pixel so each 1 px grid line covers one pixel instead
    // of blurring across two.
    float roundedCoordinate (float v) noexcept { return (float) std::lround (v); }
} // namespace

//==============================================================================
float getSliderProportion (juce::Slider* slider) noexcept
{
    // A null slider reads as proportion 0.
    if (slider == nullptr)
        return 0.0f;

    // The mapping can yield a non-finite value, and callers use the result for drawing, so it
    // becomes 0.
    return finiteOrZero ((float) slider->valueToProportionOfLength (slider->getValue()));
}

void setSliderProportion (juce::Slider* slider, float proportion)
{
    if (slider == nullptr)
        return;

    // Non-finite input becomes 0 before clamping, so NaN sets the slider to the start of its
    // range.
    const auto p = juce::jlimit (0.0f, 1.0f, finiteOrZero (proportion));
    // Synchronous notification means any listener has run before this returns.
    slider->setValue (slider->proportionOfLengthToValue ((double) p), juce::sendNotificationSync);
}

//==============================================================================
void drawGridBox (juce::Graphics& g, juce::Rectangle<float> r, bool centreLine)
{
    g.setColour (boxFill);
    g.fillRoundedRectangle (r, boxCornerRadius);
    g.setColour (boxOutline);
    g.drawRoundedRectangle (r, boxCornerRadius, 1.0f);

    // The grid is inset on all sides; clamping width and height at 0 makes a box under 24 px give
    // an empty grid, so both loops are skipped.
    const auto x0 = r.getX() + gridInset;
    const auto y0 = r.getY() + gridInset;
    const auto gw = std::max (r.getWidth() - 2.0f * gridInset, 0.0f);
    const auto gh = std::max (r.getHeight() - 2.0f * gridInset, 0.0f);

    g.setColour (gridLine);
    // Only interior lines are drawn (i from 1), since the outline marks the edges; with gw = 256
    // the first column line sits at x0 + 16.
    if (gh > 0.0f)
        for (int i = 1; i < gridColumns; ++i)
            g.fillRect (juce::Rectangle<float> (roundedCoordinate (x0 + (float) i * gw / gridColumns), y0, 1.0f, gh));

    if (gw > 0.0f)
        for (int i = 1; i < gridRows; ++i)
            g.fillRect (juce::Rectangle<float> (x0, roundedCoordinate (y0 + (float) i * gh / gridRows), gw, 1.0f));

    // The centre line lies on the same rounded y as the middle row line (row 4 of 8), so it is
    // drawn afterwards and paints over it.
    if (centreLine)
    {
        g.setColour (centreGridLine);
        g.fillRect (juce::Rectangle<float> (x0, roundedCoordinate (y0 + gh / 2.0f), gw, 1.0f));
    }
}

void drawHandle (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, bool large)
{
    const auto radius = large ? 8.0f : 6.0f;
    // Builds a square of side 2 × rad centred on the handle, which fillEllipse turns into a disc.
    const auto disc = [&] (float rad) { return juce::Rectangle<float> (2.0f * rad, 2.0f * rad).withCentre (centre); };

    g.setColour (handleRing);
    // The ring is filled first and is 2 px larger, so the coloured disc on top leaves it showing
    // as a border: large gives 10 then 8, small gives 8 then 6.
    g.fillEllipse (disc (radius + 2.0f));
    g.setColour (colour);
    g.fillEllipse (disc (radius));
}

void drawPlotCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    const juce::Font font (11.0f, juce::Font::bold);
    constexpr float backingPaddingPx = 6.0f, backingHeightPx = 16.0f;

    // The backing is the text width plus 6 px each side, capped at the area width; the text is
    // still centred in the full area, so backing and text share one centre.
    const auto backingWidth = std::min (font.getStringWidthFloat (text) + 2.0f * backingPaddingPx, area.getWidth());
    const auto backing = juce::Rectangle<float> (backingWidth, std::min (backingHeightPx, area.getHeight()))
                             .withCentre (area.getCentre());
    g.setColour (captionBacking);
    g.fillRoundedRectangle (backing, 4.0f);

    g.setColour (captionText);
    g.setFont (font);
    g.drawText (text, area, juce::Justification::centred, true);
}

//==============================================================================
int curveColumnAt (float position) noexcept
{
    // std::lround rounds halves away from zero: the middle of the plot (15.5) is column 16.
    const auto p = juce::jlimit (0.0f, 1.0f, finiteOrZero (position));
    return juce::jlimit (0, lastColumn, (int) std::lround (p * (float) lastColumn));
}

CurveStroke computeCurveStroke (int fromColumn, float fromValue, int toColumn, float toValue) noexcept
{
    CurveStroke stroke;
    // Only toColumn is clamped here; a negative fromColumn means the stroke is starting, so it is
    // checked before fromColumn is capped at 121.
    toColumn = juce::jlimit (0, lastColumn, toColumn);

    // A starting or stationary pen writes just one column, which also avoids the zero span in the
    // division below.
    if (fromColumn < 0 || fromColumn == toColumn)
    {
        stroke.first = stroke.last = toColumn;
        stroke.values[(size_t) toColumn] = toValue;
        return stroke;
    }

    fromColumn = std::min (fromColumn, lastColumn);
    stroke.first = std::min (fromColumn, toColumn);
    stroke.last = std::max (fromColumn, toColumn);

    // Straight line from the previous pen point, so a fast stroke that skips columns leaves no gaps.
    const auto span = (float) (toColumn - fromColumn);
    // From column 2 value 0 to column 5 value 0.6, span 3 gives 0, 0.2, 0.4, 0.6; going backwards,
    // from 5 to 2, the span is −3 and column 2 still receives toValue.
    for (int i = stroke.first; i <= stroke.last; ++i)
        stroke.values[(size_t) i] = fromValue + (toValue - fromValue) * (float) (i - fromColumn) / span;

    return stroke;
}

//==============================================================================
SliderGesture::~SliderGesture() { end(); }

void SliderGesture::begin (juce::Slider* newSlider)
{
    // Ending first means at most one notification is held, and the previous drag's gesture closes
    // before the new one opens.
    end();

    if (newSlider == nullptr)
        return;

    slider = newSlider;
    // Creating the notification starts the slider's drag; it stays held until end() resets it.
    notification = std::make_unique<juce::Slider::ScopedDragNotification> (*newSlider);
}

void SliderGesture::end() noexcept
{
    // Nothing held: calling end twice, or from the destructor after an explicit end, does nothing.
    if (notification == nullptr)
        return;

    // A notification ends its gesture through its slider; when the slider is already gone there is nothing to
    // end and the notification must not touch it, so it is let go of without running its destructor.
    if (slider == nullptr)
        (void) notification.release();
    else
        notification.reset();

    // Cleared so a later begin starts from an empty state.
    slider = nullptr;
}

} // namespace tarnwell
