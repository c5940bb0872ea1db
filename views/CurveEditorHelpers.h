#pragma once

#include <array>
#include <memory>
#include <utility>

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/modulation/ModulationMatrix.h"
#include "views/ScopeFeed.h"

namespace tarnwell
{
/** Number of points of a drawn envelope or LFO curve (the modulation matrix's curve length). */
inline constexpr int curveEditorPoints = ModulationMatrix::numCurvePoints;

//==============================================================================
// Slider access shared by the envelope and LFO curve editors. A handle moves its knob by the knob's own
// proportion of its range, so the knob's skew applies to the handle as it does to the knob.

/** The slider's current value as a proportion 0..1 of its length (skew included); 0 for a null slider or a
    value that is not a finite number. (Not const: the slider's mapping is a virtual, non-const member.) Message thread.
 */
float getSliderProportion (juce::Slider* slider) noexcept;

/** Sets the slider to the value at proportion (clamped 0..1; not a number counts as 0) of its length, notifying
    its listeners synchronously so an attached parameter follows at once. Nothing for a null slider.
    Message thread. */
void setSliderProportion (juce::Slider* slider, float proportion);

//==============================================================================
/** Repaints the component when what it shows differs from what it last drew, and remembers it. Returns
    whether it repainted. The state is a plain struct with ==, so an idle editor draws nothing. */
template <typename ShownState>
bool repaintOnChange (juce::Component& component, const ShownState& now, ShownState& lastShown)
{
    if (now == lastShown)
        return false;

    lastShown = now;
    component.repaint();
    return true;
}

//==============================================================================
// Drawing shared by both curve editors.

/** The dark plot box: r filled (corner radius 8) in 0xff0d141b and outlined 1 px in 0xff31404e, with an inner
    grid 12 px in from every side of 16 columns and 8 rows of 1 px lines in 0xff27333e, and, with centreLine, a
    brighter middle line in 0xff526170. */
void drawGridBox (juce::Graphics& g, juce::Rectangle<float> r, bool centreLine);

/** A draggable handle: a dark ring disc of radius 8 (large) or 6 plus 2, then a disc of that radius in colour. */
void drawHandle (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, bool large);

/** A plot caption: text in 0xffaeb8c3, bold 11 px, centred in area with an ellipsis when too long, on a small
    dark backing in the box colour so that a curve running under it does not strike the text through. */
void drawPlotCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area);

//==============================================================================
// Value helpers.

// finiteOrZero (views/ScopeFeed.h) is shared with the displays: what the editors draw in place of a broken
// value, so nothing non-finite reaches a juce::Path.

/** The curve column 0..31 at a position 0..1 across the plot: round(position x 31), halves away from zero. */
int curveColumnAt (float position) noexcept;

/** Values of one stroke segment of a pen that moved from (fromColumn, fromValue) to (toColumn, toValue):
    every column between the two (both included) gets its straight-line value, so a fast stroke leaves no gaps.
    With fromColumn < 0 (a stroke starting) or equal to toColumn only toColumn is written, with toValue. */
struct CurveStroke
{
    int first = 0;                                 // lowest column written
    int last = 0;                                  // highest column written
    std::array<float, curveEditorPoints> values{}; // indexed by column; valid for first..last
};

/** The stroke segment ending at (toColumn, toValue); columns are clamped to 0..31. Values are not clamped. */
CurveStroke computeCurveStroke (int fromColumn, float fromValue, int toColumn, float toValue) noexcept;

/**
    The pen of a curve editor over one mouse stroke: where it last wrote, so that the next point joins it in a
    straight line (see computeCurveStroke), and whether the stroke has written anything. Message thread.
*/
class CurvePen
{
public:
    /** The next point starts afresh: it is written alone. */
    void lift() noexcept { previousColumn = -1; }

    /** Writes the stroke segment ending at (column, value): write (i, v) for every column i it covers, with v
        clamped to lowest..highest. */
    template <typename Write>
    void drawTo (int column, float value, float lowest, float highest, Write&& write)
    {
        const auto stroke = computeCurveStroke (previousColumn, previousValue, column, value);
        for (int i = stroke.first; i <= stroke.last; ++i)
            write (i, juce::jlimit (lowest, highest, stroke.values[(size_t) i]));

        previousColumn = column;
        previousValue = value;
        wrote = true;
    }

    /** Lifts the pen at the end of a stroke; true, once, when the stroke wrote anything. */
    bool endStroke() noexcept
    {
        lift();
        return std::exchange (wrote, false);
    }

private:
    int previousColumn = -1;
    float previousValue = 0.0f;
    bool wrote = false;
};

//==============================================================================
/**
    One host change gesture on a knob, held across a mouse drag of a curve-editor handle.

    It goes through the slider's own drag notification, so the knob's parameter attachment begins the parameter's
    change gesture at begin() and ends it at end(): the host records one change per drag, not one per mouse move.
    Message thread.
*/
class SliderGesture
{
public:
    SliderGesture() = default;
    ~SliderGesture();

    /** Ends any gesture held, then begins one on slider (nothing for a null slider). */
    void begin (juce::Slider* slider);

    /** Ends the gesture held, if any. */
    void end() noexcept;

    bool isActive() const noexcept { return notification != nullptr; }

private:
    juce::Component::SafePointer<juce::Slider> slider;
    std::unique_ptr<juce::Slider::ScopedDragNotification> notification;

    JUCE_DECLARE_NON_COPYABLE (SliderGesture)
};

} // namespace tarnwell
