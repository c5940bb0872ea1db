/*
 * Drives the envelope curve editor against envelope 1's real parameters and envelope 0 of a real
 * modulation matrix, feeding synthetic mouse events straight to its handlers. The draw-mode toggle
 * picks the behaviour: in draw mode a press and drag writes the matrix's 32-column curve and
 * onCurveEdited fires once per stroke, while with it off the four handles drag the bound knobs,
 * whose parameter attachments turn each drag into host gestures that GestureCounter tallies. The
 * fixture calls setControls and setShapeSource before any mouse event, and swapping the controls
 * mid-drag closes the open gesture. The free helpers for the plot, handle positions, nearest
 * handle and caption are checked on their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/views/CurveEditorTestRig.h"
#include "views/EnvelopeCurveEditor.h"

namespace tarnwell
{
namespace
{
    using testing::colourNear;
    using testing::mouseEventAt;
    // Feeds knob values that are no number into the handle geometry.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    // The editor's size on the ENVELOPES page: plot (18, 26, 912, 158), bottom at 184.
    constexpr int editorWidth = 948;
    // The plot sits 18 px in and 26 px down, 912 x 158, so its bottom edge is 26 + 158 = 184.
    constexpr int editorHeight = 210;
    constexpr float plotW = 912.0f, plotH = 158.0f, plotBottom = 184.0f;

    /** Envelope 1's controls bound to the real parameter tree, and an editor showing them. */
    struct EnvelopeEditorTest : ::testing::Test
    {
        // Members initialise in declaration order, so the rig exists before the knobs are made
        // from it, and the editor, declared last, is destroyed first, before the controls it
        // points at.
        testing::ControlRig rig;
        juce::Slider& attack = rig.knob ("env1Attack");
        juce::Slider& decay = rig.knob ("env1Decay");
        juce::Slider& sustain = rig.knob ("env1Sustain");
        juce::Slider& release = rig.knob ("env1Release");
        juce::Slider& curve = rig.knob ("env1Curve");
        juce::ToggleButton& drawMode = rig.toggle ("env1DrawMode");
        juce::Slider& drawTime = rig.knob ("env1DrawTime");
        EnvelopeCurveEditor editor;

        EnvelopeEditorTest()
        {
            editor.setSize (editorWidth, editorHeight);
            // The order is attack, decay, sustain, release, curve, draw-mode toggle, draw time.
            editor.setControls (&attack, &decay, &sustain, &release, &curve, &drawMode, &drawTime);
            // Envelope index 0 in the matrix is the one the env1 controls belong to.
            editor.setShapeSource (&rig.matrix, 0);
        }

        // Handlers are called directly, so no real mouse or window is needed.
        void press (juce::Point<float> p) { editor.mouseDown (mouseEventAt (editor, p)); }
        void drag (juce::Point<float> p) { editor.mouseDrag (mouseEventAt (editor, p)); }
        void lift (juce::Point<float> p) { editor.mouseUp (mouseEventAt (editor, p)); }

        /** The pen position for a curve column and value 0..1 (value 0 just above the excluded bottom edge). */
        static juce::Point<float> pen (int column, float value)
        {
            // Column 0 lands on the plot's left edge and column 31 on x = 930, its right edge;
            // value 0 is nudged just above y = 184 because a click on the bottom edge writes
            // nothing.
            return { 18.0f + plotW * (float) column / 31.0f,
                     std::min (26.0f + plotH * (1.0f - value), plotBottom - 0.01f) };
        }

        float point (int column) const { return rig.matrix.getEnvelopeCurvePoint (0, column); }
    };

    /** Skewed knob range of the envelope times: 0.001..8 s with skew 0.3 (value = start + span x p^(1/skew)). */
    double timeAtProportion (double p, double end) { return 0.001 + (end - 0.001) * std::pow (p, 1.0 / 0.3); }
} // namespace

//==============================================================================
TEST_F (EnvelopeEditorTest, AStrokeFillsTheColumnsItSkipsInAStraightLine)
{
    // Synchronous, so the editor is in draw mode before the next line checks it.
    drawMode.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (editor.isDrawMode());
    int edits = 0;
    editor.onCurveEdited = [&edits] { ++edits; };
    // Neighbours of the stroke, kept to show that only columns 2 to 6 change.
    const auto before1 = point (1), before7 = point (7);

    // Press at column 2 value 0, drag to column 6 value 1: the columns skipped between the two
    // events are filled on the line as 0.25, 0.5 and 0.75.
    press (pen (2, 0.0f));
    drag (pen (6, 1.0f));

    const float expected[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (point (2 + i), expected[i], 1.0e-3f) << "column " << 2 + i;
    EXPECT_FLOAT_EQ (point (1), before1);
    EXPECT_FLOAT_EQ (point (7), before7);

    // Backwards, from column 20 at the top to column 16 at the bottom.
    lift (pen (6, 1.0f));
    // A stroke drawn right to left fills the same way: 1, 0.75, 0.5, 0.25 and 0 from column 20
    // down to 16.
    press (pen (20, 1.0f));
    drag (pen (16, 0.0f));
    for (int i = 0; i <= 4; ++i)
        EXPECT_NEAR (point (20 - i), 1.0f - 0.25f * (float) i, 1.0e-3f) << "column " << 20 - i;
    lift (pen (16, 0.0f));

    // Two strokes give two notices, however many columns each wrote.
    EXPECT_EQ (edits, 2) << "one notice per stroke";
    // Column 4 of envelope 1 still equals a fresh matrix's value.
    EXPECT_EQ (rig.matrix.getEnvelopeCurvePoint (1, 4),
               ModulationMatrix (&rig.host.source).getEnvelopeCurvePoint (1, 4))
        << "only the envelope shown is drawn into";
}

TEST_F (EnvelopeEditorTest, ClicksInsideThePlotWriteTheNearestColumnAndEdgeClicksNothing)
{
    drawMode.setToggleState (true, juce::sendNotificationSync);

    struct Case
    {
        juce::Point<float> at;
        int column; // -1: nothing written
        const char* what;
    };
    // The column is the x proportion times 31, rounded: the middle gives 15.5 and goes to 16. The
    // plot is half-open, so a point on the right or bottom edge, or just outside, writes nothing.
    const Case cases[] = {
        { { 18.0f + plotW / 2.0f, 26.0f }, 16, "the middle is column 15.5, rounded away from zero" },
        { { 18.0f, 26.0f }, 0, "left edge" },
        { { 18.0f + plotW - 0.5f, 26.0f }, 31, "just inside the right edge" },
        { { 18.0f + plotW, 26.0f }, -1, "on the right edge" },
        { { 400.0f, plotBottom }, -1, "on the bottom edge" },
        { { 17.9f, 100.0f }, -1, "left of the plot" },
        { { 400.0f, 25.9f }, -1, "above the plot" },
    };

    for (const auto& c : cases)
    {
        // Cleared before each case so only that case's click can leave a 1; y = 26 is the top, so
        // a written column reads 1.
        rig.matrix.clearEnvelopeCurve (0);
        press (c.at);
        lift (c.at);
        for (int i = 0; i < 32; ++i)
            EXPECT_FLOAT_EQ (point (i), i == c.column ? 1.0f : 0.0f) << c.what << ", column " << i;
    }
}

TEST_F (EnvelopeEditorTest, InDrawModeNoHandleReactsAndTheCursorIsACrosshair)
{
    drawMode.setToggleState (true, juce::sendNotificationSync);
    // Positions index from 0 while handle numbers run 1 to 4 with 0 for none; in draw mode the
    // attack handle's spot hits no handle.
    const auto attackHandle = editor.getHandlePositions()[0];
    const auto attackBefore = rig.raw ("env1Attack");

    EXPECT_EQ (editor.hitTestHandle (attackHandle), 0);
    editor.mouseMove (mouseEventAt (editor, attackHandle));
    EXPECT_TRUE (editor.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::CrosshairCursor));

    // In draw mode this drag draws into the curve and leaves the attack knob alone.
    press (attackHandle);
    drag (attackHandle + juce::Point<float> (60.0f, 0.0f));
    lift (attackHandle);
    EXPECT_FLOAT_EQ (rig.raw ("env1Attack"), attackBefore);

    // Back in handle mode the same spot hovers handle 1 and shows the dragging hand.
    drawMode.setToggleState (false, juce::sendNotificationSync);
    editor.mouseMove (mouseEventAt (editor, attackHandle));
    EXPECT_EQ (editor.getHoveredHandle(), 1);
    EXPECT_TRUE (editor.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
}

TEST_F (EnvelopeEditorTest, DraggingTheDecayHandleHonoursTheKnobsSkewAsOneGesturePerKnob)
{
    // Both counters listen for the whole drag, since the decay handle moves the sustain knob too.
    testing::GestureCounter decayGestures (&rig.parameter ("env1Decay"));
    testing::GestureCounter sustainGestures (&rig.parameter ("env1Sustain"));

    // Position 1 is the decay handle, which the editor numbers 2.
    press (editor.getHandlePositions()[1]);
    EXPECT_EQ (editor.getDraggedHandle(), 2);
    drag ({ 18.0f + plotW * 0.40f, 120.0f });
    // Halfway between 0.36 W and 0.56 W, above the plot: decay at half its knob's travel, sustain at the top.
    drag ({ 18.0f + plotW * 0.46f, 10.0f });

    // One begin across two drags: the gesture opens on the press, not on each move.
    EXPECT_EQ (decayGestures.begins, 1);
    EXPECT_EQ (decayGestures.ends, 0) << "the gesture stays open while the mouse is down";
    lift ({ 18.0f + plotW * 0.46f, 10.0f });

    // Decay's band runs from 0.36 W to 0.56 W, so 0.46 W is half its travel: 0.001 + 7.999 x
    // 0.5^(1/0.3) is about 0.795 s.
    EXPECT_NEAR (rig.raw ("env1Decay"), timeAtProportion (0.5, 8.0), 1.0e-3);
    // A y above the plot holds sustain at its maximum.
    EXPECT_NEAR (rig.raw ("env1Sustain"), 1.0f, 1.0e-6f);
    // Each knob sees exactly one gesture and every value change falls inside it.
    for (const auto* counter : { &decayGestures, &sustainGestures })
    {
        EXPECT_EQ (counter->begins, 1);
        EXPECT_EQ (counter->ends, 1);
        EXPECT_EQ (counter->changesOutsideGesture, 0);
    }
}

TEST_F (EnvelopeEditorTest, AttackAndReleaseHandlesMapTheirBandsOntoTheKnobs)
{
    struct Case
    {
        int handle;
        float xProportion; // across the plot
        const char* id;
        double expected;
    };
    // Attack's band runs from 0.08 W to 0.30 W, so 0.135 W is a quarter through, about 0.080 s;
    // release's band runs from 0.76 W to 0.96 W with a 12 s top, so 0.91 W is three quarters,
    // about 4.6 s.
    const Case cases[] = {
        { 1, 0.08f + 0.22f * 0.25f, "env1Attack", timeAtProportion (0.25, 8.0) },
        { 1, 0.60f, "env1Attack", 8.0 },   // past its band: the knob's maximum
        { 1, 0.00f, "env1Attack", 0.001 }, // before its band: the minimum
        { 3, 0.76f + 0.2f * 0.75f, "env1Release", timeAtProportion (0.75, 12.0) },
    };

    for (const auto& c : cases)
    {
        // Handle numbers are 1-based while positions are 0-based.
        press (editor.getHandlePositions()[(size_t) c.handle - 1]);
        ASSERT_EQ (editor.getDraggedHandle(), c.handle);
        drag ({ 18.0f + plotW * c.xProportion, 100.0f });
        lift ({ 18.0f + plotW * c.xProportion, 100.0f });
        EXPECT_NEAR (rig.raw (c.id), c.expected, 2.0e-3) << c.id << " at " << c.xProportion;
    }
}

TEST_F (EnvelopeEditorTest, TheCurveHandleSpans34PixelsEitherWayOfTheAttackDecayMidpoint)
{
    // Sustain 0.5 puts the decay handle at 184 - 79 = 105, so the midpoint is (30 + 105) / 2 =
    // 67.5.
    rig.host.set ("env1Sustain", 0.5f);
    testing::GestureCounter gestures (&rig.parameter ("env1Curve"));
    // Halfway between the attack handle's height, 30, and the decay handle's at half the plot's height.
    const float midpoint = (30.0f + (plotBottom - 0.5f * plotH)) / 2.0f;

    struct Case
    {
        float y;
        float expected;
    };
    // The curve is the rise above the midpoint over 34 px, held to -1..1: 34 up gives +1, 17 up
    // gives 0.5, 80 either way stays at the limit.
    const Case cases[] = { { midpoint - 34.0f, 1.0f },
                           { midpoint + 34.0f, -1.0f },
                           { midpoint - 17.0f, 0.5f },
                           { midpoint - 80.0f, 1.0f },
                           { midpoint + 80.0f, -1.0f } };

    for (const auto& c : cases)
    {
        // Read afresh each case because the curve handle moves with the value the previous case
        // left.
        const auto handle = editor.getHandlePositions()[3];
        press (handle);
        ASSERT_EQ (editor.getDraggedHandle(), 4);
        drag ({ handle.x, c.y });
        lift ({ handle.x, c.y });
        EXPECT_NEAR (rig.raw ("env1Curve"), c.expected, 1.0e-3f) << "y " << c.y;
    }
    // Each of the five drags opens and closes its own gesture.
    EXPECT_EQ (gestures.begins, 5);
    EXPECT_EQ (gestures.ends, 5);
}

TEST_F (EnvelopeEditorTest, ChangingTheControlsMidDragEndsTheGesture)
{
    testing::GestureCounter gestures (&rig.parameter ("env1Attack"));
    press (editor.getHandlePositions()[0]);
    // Removing the controls while the attack handle is held must end its gesture and drop the
    // drag.
    editor.setControls (nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (editor.getDraggedHandle(), 0);
    const auto attackBefore = rig.raw ("env1Attack");
    // The leftover drag has no handle and no knob to move.
    drag ({ 500.0f, 100.0f });
    EXPECT_FLOAT_EQ (rig.raw ("env1Attack"), attackBefore);
}

TEST (EnvelopeCurveEditor, WithoutControlsHandlesRestAtZeroAndDraggingThemChangesNothing)
{
    testing::ControlRig rig;
    EnvelopeCurveEditor editor;
    editor.setSize (editorWidth, editorHeight);
    editor.setShapeSource (&rig.matrix, 0);

    // With no knobs the handles sit where every value is zero: attack at 0.08 W on y = 30, decay
    // and release on the bottom edge at 0.36 W and 0.76 W.
    const auto handles = editor.getHandlePositions();
    EXPECT_EQ (handles[0], juce::Point<float> (18.0f + 0.08f * plotW, 30.0f));
    EXPECT_EQ (handles[1], juce::Point<float> (18.0f + 0.36f * plotW, plotBottom));
    EXPECT_EQ (handles[2], juce::Point<float> (18.0f + 0.76f * plotW, plotBottom));

    const auto curveBefore = rig.matrix.getEnvelopeCurvePoint (0, 10);
    // Every handle can still be grabbed and dragged, yet the curve is untouched and painting still
    // yields an image.
    for (int h = 0; h < 4; ++h)
    {
        const auto at = handles[(size_t) h];
        editor.mouseDown (mouseEventAt (editor, at));
        EXPECT_EQ (editor.getDraggedHandle(), h + 1);
        editor.mouseDrag (mouseEventAt (editor, at + juce::Point<float> (40.0f, -40.0f)));
        editor.mouseUp (mouseEventAt (editor, at));
    }
    EXPECT_FLOAT_EQ (rig.matrix.getEnvelopeCurvePoint (0, 10), curveBefore);
    EXPECT_FALSE (testing::paintToImage (editor).isNull());
}

TEST (EnvelopeCurveEditor, PlainGeometry)
{
    // 948 x 210 gives the fixture's plot; a 30 x 40 editor has no room and gives an empty one.
    const auto plot = envelopePlotArea (948, 210);
    EXPECT_EQ (plot, juce::Rectangle<float> (18.0f, 26.0f, 912.0f, 158.0f));
    EXPECT_TRUE (envelopePlotArea (30, 40).isEmpty());

    // Full knobs: attack at 0.30 W, decay at 0.56 W at the top, release at 0.96 W; curve +1 lifts its handle 34 px
    // above the midpoint of the attack (30) and decay (26) heights.
    const auto h = envelopeHandlePositions (plot, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    // Full knobs put attack at 0.08 + 0.22 = 0.30 W, decay at 0.36 + 0.20 = 0.56 W and release at
    // 0.76 + 0.20 = 0.96 W; the curve handle at +1 lands at y = 28 - 34 = -6, above the plot.
    EXPECT_NEAR (h[0].x, 18.0f + 0.30f * 912.0f, 1.0e-3f);
    EXPECT_NEAR (h[1].x, 18.0f + 0.56f * 912.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (h[1].y, 26.0f);
    EXPECT_NEAR (h[2].x, 18.0f + 0.96f * 912.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (h[3].x, (h[0].x + h[1].x) / 2.0f);
    EXPECT_FLOAT_EQ (h[3].y, (30.0f + 26.0f) / 2.0f - 34.0f);

    // Every position stays finite even when each knob value is NaN.
    const auto broken = envelopeHandlePositions (plot, nan, nan, nan, nan, nan);
    for (const auto& p : broken)
        EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));

    // Nearest within 22 px; a tie goes to the lower number.
    const std::array<juce::Point<float>, 4> pts{ { { 100, 100 }, { 120, 100 }, { 300, 100 }, { 400, 100 } } };
    // 110 is 10 px from both of the first two points, so the tie goes to handle 1; 112 is nearer
    // the second.
    EXPECT_EQ (nearestEnvelopeHandle (pts, { 110, 100 }), 1);
    EXPECT_EQ (nearestEnvelopeHandle (pts, { 112, 100 }), 2);
    // 21.9 px away is within reach and 22 px is not, so the limit is strictly under 22.
    EXPECT_EQ (nearestEnvelopeHandle (pts, { 300, 121.9f }), 3);
    EXPECT_EQ (nearestEnvelopeHandle (pts, { 300, 122.0f }), 0);

    // With no time slider the caption ends after its last separator with no value.
    EXPECT_EQ (envelopeDrawCaption (nullptr), "DRAW ENVELOPE // drag directly in matrix // ");
    juce::Slider time;
    time.setRange (0.05, 8.0);
    time.setValue (1.234);
    // 1.234 is shown with two decimals and " s".
    EXPECT_EQ (envelopeDrawCaption (&time), "DRAW ENVELOPE // drag directly in matrix // 1.23 s");
}

//==============================================================================
TEST_F (EnvelopeEditorTest, SnapshotsOfTheClassicAndDrawnEnvelope)
{
    // Sustain and curve are set through the host so the classic snapshot has a shaped envelope.
    rig.host.set ("env1Sustain", 0.6f);
    rig.host.set ("env1Curve", 0.5f);
    // Hovering the decay handle puts its hover look in the snapshot.
    editor.mouseMove (mouseEventAt (editor, editor.getHandlePositions()[1]));
    auto classic = testing::paintToImage (editor);
    EXPECT_TRUE (testing::writeSnapshot (classic, "EnvelopeCurveEditor_classic"));

    // Handle centres are flat discs in the handle colours.
    const auto attackHandle = editor.getHandlePositions()[0].roundToInt();
    const auto curveHandle = editor.getHandlePositions()[3].roundToInt();
    // The attack handle is orange 0xffff983d; the curve handle a paler 0xffffc47d.
    EXPECT_TRUE (colourNear (classic.getPixelAt (attackHandle.x, attackHandle.y), juce::Colour (0xffff983d)));
    EXPECT_TRUE (colourNear (classic.getPixelAt (curveHandle.x, curveHandle.y), juce::Colour (0xffffc47d)));

    // In draw mode the drawn curve is painted instead of the classic shape; every column at 0.5
    // gives a flat line.
    drawMode.setToggleState (true, juce::sendNotificationSync);
    for (int i = 0; i < 32; ++i)
        rig.matrix.setEnvelopeCurvePoint (0, i, 0.5f);
    auto flat = testing::paintToImage (editor);

    // A flat curve at 0.5 runs at y = 184 - 79 = 105; its 2.4 px stroke covers rows 104 and 105 fully.
    EXPECT_TRUE (colourNear (flat.getPixelAt (400, 104), juce::Colour (0xffff983d)));
    // Under it, the 0x24 orange fill over the box's 0xff0d141b.
    EXPECT_TRUE (colourNear (flat.getPixelAt (400, 140),
                             juce::Colour (0xff0d141b).interpolatedWith (juce::Colour (0xffff983d), 0x24 / 255.0f)));
    // Above it, the bare box.
    EXPECT_TRUE (colourNear (flat.getPixelAt (400, 80), juce::Colour (0xff0d141b)));

    // Restores envelope 0's default curve before the drawn snapshot.
    rig.matrix.setDefaultEnvelopeCurve (0);
    EXPECT_TRUE (testing::writeSnapshot (testing::paintToImage (editor), "EnvelopeCurveEditor_drawn"));
}

} // namespace tarnwell
