/*
 * Tests the curve editor's helpers one by one without a window: the straight segment a stroke
 * writes between two pen points, the pen that joins its points within a stroke and reports a write
 * once, the rounding of a proportion to one of the 32 columns, slider proportions through a skewed
 * range, the gesture that pairs a drag's start and end, and the painted grid and handle. Each test
 * checks exact numbers or pixel colours against values worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/support/ViewTestSupport.h"
#include "views/CurveEditorHelpers.h"

namespace tarnwell
{
namespace
{
    // NaN is fed to the column and slider helpers; the tests expect it to land at the bottom
    // (column 0, the slider's minimum).
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
}

TEST (CurveEditorHelpers, StrokeSegmentsAreStraightLinesBetweenPenPoints)
{
    struct Case
    {
        int fromColumn;
        float fromValue;
        int toColumn;
        float toValue;
        int first, last;
        std::vector<float> values; // first..last
        const char* what;
    };
    // From column 2 at 0 to column 6 at 1 is four steps of 0.25; drawn backward it gives the same
    // columns in the same order. A from-column of -1 stands for no earlier point, so only the
    // target column is written.
    const Case cases[] = {
        { 2, 0.0f, 6, 1.0f, 2, 6, { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f }, "forward" },
        { 6, 1.0f, 2, 0.0f, 2, 6, { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f }, "backward" },
        { -1, 0.3f, 9, 0.8f, 9, 9, { 0.8f }, "a stroke starts" },
        { 9, 0.3f, 9, -0.5f, 9, 9, { -0.5f }, "same column" },
        { 29, -1.0f, 40, 1.0f, 29, 31, { -1.0f, 0.0f, 1.0f }, "column past the end is clamped to 31" },
    };

    for (const auto& c : cases)
    {
        const auto s = computeCurveStroke (c.fromColumn, c.fromValue, c.toColumn, c.toValue);
        ASSERT_EQ (s.first, c.first) << c.what;
        ASSERT_EQ (s.last, c.last) << c.what;
        // The segment's values are indexed by absolute column, so only first..last are compared
        // with the case's list.
        for (int i = s.first; i <= s.last; ++i)
            EXPECT_NEAR (s.values[(size_t) i], c.values[(size_t) (i - s.first)], 1.0e-6f) << c.what << " column " << i;
    }
}

TEST (CurveEditorHelpers, APenJoinsItsPointsWithinAStrokeAndReportsOnceThatItWrote)
{
    std::vector<float> curve ((size_t) curveEditorPoints, 0.5f);
    // Each column the pen writes goes straight into the curve; untouched columns keep 0.5, which
    // is what the checks on columns 1 and 7 rely on.
    const auto write = [&curve] (int i, float v) { curve[(size_t) i] = v; };
    CurvePen pen;

    // endStroke reports whether anything was written since the stroke began or the last report.
    EXPECT_FALSE (pen.endStroke()) << "nothing written yet";

    pen.drawTo (2, 0.0f, -1.0f, 1.0f, write);
    pen.drawTo (6, 2.0f, -1.0f, 1.0f, write); // the line runs 0, 0.5, 1, 1.5, 2 and is clamped at 1
    const float joined[] = { 0.0f, 0.5f, 1.0f, 1.0f, 1.0f };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (curve[(size_t) (2 + i)], joined[i], 1.0e-6f) << "column " << 2 + i;
    EXPECT_EQ (curve[1], 0.5f);
    EXPECT_EQ (curve[7], 0.5f);

    // Lifted, the next point stands alone: columns 7..19 keep their values.
    pen.lift();
    pen.drawTo (20, -0.25f, -1.0f, 1.0f, write);
    EXPECT_EQ (curve[20], -0.25f);
    // Column 13 lies between 6 and 20: if it still holds 0.5, the lift kept the pen from joining
    // across the gap.
    EXPECT_EQ (curve[13], 0.5f);

    EXPECT_TRUE (pen.endStroke());
    EXPECT_FALSE (pen.endStroke()) << "reported once";

    // After the end of a stroke the next one starts afresh too.
    pen.drawTo (25, 1.0f, -1.0f, 1.0f, write);
    // Column 23 lies between 20 and 25, so keeping 0.5 shows that endStroke breaks the join as
    // lift does.
    EXPECT_EQ (curve[23], 0.5f);
}

TEST (CurveEditorHelpers, ColumnsRoundHalvesAwayFromZeroAndClamp)
{
    // The column is the proportion times 31, rounded: 0.5 gives 15.5 and so 16; anything outside
    // 0..1 clamps to 0 or 31.
    EXPECT_EQ (curveColumnAt (0.5f), 16); // 15.5
    EXPECT_EQ (curveColumnAt (0.0f), 0);
    EXPECT_EQ (curveColumnAt (1.0f), 31);
    EXPECT_EQ (curveColumnAt (1.7f), 31);
    EXPECT_EQ (curveColumnAt (-0.3f), 0);
    EXPECT_EQ (curveColumnAt (nan), 0);

    // 14.5 is exact in single precision: it must go to 15, where round-half-to-even would give 14.
    const auto position = 14.5f / 31.0f;
    ASSERT_EQ (position * 31.0f, 14.5f);
    EXPECT_EQ (curveColumnAt (position), 15);
}

TEST (CurveEditorHelpers, SliderProportionsFollowTheKnobsSkew)
{
    juce::Slider knob;
    // With skew 0.5 on 0..100, proportion 0.5 maps to 100 × 0.5² = 25, and reading the proportion
    // back gives 0.5 again.
    knob.setNormalisableRange ({ 0.0, 100.0, 0.0, 0.5 }); // value = 100 p^2
    int changes = 0;
    knob.onValueChange = [&changes] { ++changes; };

    setSliderProportion (&knob, 0.5f);
    EXPECT_EQ (changes, 1) << "notified at once";
    EXPECT_NEAR (knob.getValue(), 25.0, 1.0e-9);
    EXPECT_NEAR (getSliderProportion (&knob), 0.5f, 1.0e-6f);

    setSliderProportion (&knob, 1.7f);
    EXPECT_DOUBLE_EQ (knob.getValue(), 100.0);
    setSliderProportion (&knob, nan);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.0);

    EXPECT_EQ (getSliderProportion (nullptr), 0.0f);
    setSliderProportion (nullptr, 0.5f); // nothing to do, no crash
}

TEST (CurveEditorHelpers, SliderGestureWrapsOneDragAndSurvivesItsSlider)
{
    // The slider is on the heap so it can be deleted while a gesture still holds it.
    auto knob = std::make_unique<juce::Slider>();
    int starts = 0, ends = 0;
    knob->onDragStart = [&starts] { ++starts; };
    knob->onDragEnd = [&ends] { ++ends; };

    {
        SliderGesture gesture;
        gesture.begin (knob.get());
        EXPECT_TRUE (gesture.isActive());
        EXPECT_EQ (starts, 1);
        EXPECT_EQ (ends, 0);
        gesture.end();
        // A second end must not fire onDragEnd again: ends stays at 1.
        gesture.end();
        EXPECT_EQ (ends, 1);

        gesture.begin (knob.get());
        gesture.begin (nullptr); // ends the first, holds nothing
        EXPECT_EQ (ends, 2);
        EXPECT_FALSE (gesture.isActive());

        // This gesture is left open on purpose, so leaving the scope is what brings starts and
        // ends to 3 each.
        gesture.begin (knob.get());
    } // the destructor ends it
    EXPECT_EQ (starts, 3);
    EXPECT_EQ (ends, 3);

    SliderGesture orphan;
    orphan.begin (knob.get());
    knob.reset();
    orphan.end(); // must not touch the deleted slider
    EXPECT_FALSE (orphan.isActive());
}

TEST (CurveEditorHelpers, GridBoxAndHandleColours)
{
    juce::Image image (juce::Image::ARGB, 200, 120, true);
    {
        juce::Graphics g (image);
        drawGridBox (g, { 0.0f, 0.0f, 200.0f, 120.0f }, true);
        drawHandle (g, { 150.0f, 60.0f }, juce::Colours::red, true);
    }

    // Inner grid: x0 = 12, gw = 176, columns every 11 px; y0 = 12, gh = 96, rows every 12 px; centre row at 60.
    EXPECT_TRUE (testing::colourNear (image.getPixelAt (17, 30), juce::Colour (0xff0d141b))) << "box fill";
    // The first column line is at x0 + 11 = 23, and the first row line at y0 + 12 = 24.
    EXPECT_TRUE (testing::colourNear (image.getPixelAt (23, 30), juce::Colour (0xff27333e))) << "column line 1";
    EXPECT_TRUE (testing::colourNear (image.getPixelAt (40, 24), juce::Colour (0xff27333e))) << "row line 1";
    EXPECT_TRUE (testing::colourNear (image.getPixelAt (40, 60), juce::Colour (0xff526170))) << "centre line";
    EXPECT_TRUE (testing::colourNear (image.getPixelAt (150, 60), juce::Colours::red)) << "handle disc";
    // 9 px above the handle's centre falls on its ring rather than its red disc.
    EXPECT_TRUE (testing::colourNear (image.getPixelAt (150, 51), juce::Colour (0xff081016))) << "handle ring";
}

} // namespace tarnwell
