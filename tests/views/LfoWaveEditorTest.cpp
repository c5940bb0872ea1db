/*
 * Tests LfoWaveEditor and the free functions it draws with. It checks how many cycles are shown
 * for a rate, or for a synced division and host tempo, and how host tempo and playhead phase are
 * clamped. It also checks pen strokes written into the modulation matrix's LFO curve, handle
 * hit-testing and drags that set parameters as single gestures, preview values and noise,
 * captions, plot geometry, and painted snapshots. The LfoEditorTest fixture binds LFO 1's controls
 * from a ControlRig to one editor, so host parameter changes reach what the editor reads. Its
 * constructor sizes the editor before binding controls and the curve source.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/views/CurveEditorTestRig.h"
#include "views/LfoWaveEditor.h"

namespace tarnwell
{
namespace
{
    using testing::colourNear;
    using testing::mouseEventAt;
    // Non-finite inputs fed to the tempo, phase, preview and geometry functions to check that each
    // falls back to a finite value.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // The editor's size on the LFOs page: plot (18, 30, 912, 150), centre line at 105, bottom at 180.
    constexpr int editorWidth = 948;
    // The plot height is the editor height minus 60, so 210 gives 150 px running from y 30 to 180;
    // heights 60 to 63 give plots of 0 to 3 px.
    constexpr int editorHeight = 210;
    // The plot width is the editor width minus 36, so 948 gives 912 px from x 18 to 930; a 36 px
    // editor has an empty plot.
    constexpr float plotW = 912.0f, plotBottom = 180.0f;

    /** LFO 1's controls bound to the real parameter tree, and an editor showing them. */
    struct LfoEditorTest : ::testing::Test
    {
        // Members are built in declaration order, so the rig must come first: the control
        // references below bind to controls it owns.
        testing::ControlRig rig;
        juce::Slider& rate = rig.knob ("lfo1Rate");
        juce::Slider& phase = rig.knob ("lfo1Phase");
        juce::Slider& fade = rig.knob ("lfo1Fade");
        juce::ComboBox& shape = rig.box ("lfo1Shape");
        juce::ToggleButton& sync = rig.toggle ("lfo1Sync");
        juce::ComboBox& division = rig.box ("lfo1Division");
        // Declared last, so it is destroyed before the controls and matrix it holds pointers to.
        LfoWaveEditor editor;

        LfoEditorTest()
        {
            // The size is set first so the plot is 912 x 150, which is what columnX and the y
            // values in the cases assume.
            editor.setSize (editorWidth, editorHeight);
            editor.setControls (&rate, &phase, &fade, &shape, &sync, &division);
            // Index 0 selects LFO 1's curve in the matrix, which is the curve point() reads back.
            editor.setShapeSource (&rig.matrix, 0);
        }

        // These call the editor's mouse handlers directly with synthesized events at editor
        // coordinates, so no window or real mouse is needed.
        void press (juce::Point<float> p) { editor.mouseDown (mouseEventAt (editor, p)); }
        void drag (juce::Point<float> p) { editor.mouseDrag (mouseEventAt (editor, p)); }
        void lift (juce::Point<float> p) { editor.mouseUp (mouseEventAt (editor, p)); }

        // Shape item 7 is the drawn curve, as isDrawShape and the preview cases with shape 7
        // confirm.
        void useDrawShape() { rig.host.set ("lfo1Shape", 7.0f); }
        // The 32 curve columns span the plot edge to edge: column 0 at x 18 and column 31 at 930,
        // so column 10 sits at 18 + 912 x 10 / 31 ≈ 312.2.
        static float columnX (int column) { return 18.0f + plotW * (float) column / 31.0f; }
        float point (int column) const { return rig.matrix.getLfoCurvePoint (0, column); }
    };

    /** Rate knob: 0.02..30 Hz with skew 0.32 (value = start + span x p^(1/skew)). */
    double rateAtProportion (double p) { return 0.02 + 29.98 * std::pow (p, 1.0 / 0.32); }
} // namespace

//==============================================================================
TEST_F (LfoEditorTest, DisplayedCyclesFollowTheRateOrTheSharedLfoTempo)
{
    // The displayed span covers 2 s and is held between 0.2 and 24 cycles. At 120 BPM a 1/4
    // division is 2 beats per second, so 4 cycles; 4/1 is 16 beats, so 4 / 16 = 0.25.
    struct Case
    {
        bool synced;
        int division;
        double hostBpm;
        float rateHz;
        double cycles;
        const char* what;
    };
    const Case cases[] = {
        { true, 4, 120.0, 1.0f, 4.0, "1/4 (one beat) at 120 BPM over 2 s" },
        { true, 0, 120.0, 1.0f, 0.25, "4/1 (16 beats) at 120 BPM" },
        { true, 13, 400.0, 1.0f, 24.0, "1/16T at 400 BPM is 80 cycles, shown as 24" },
        { true, 4, 0.0, 1.0f, 4.0, "no host tempo runs at 120, as the engine's LFOs do" },
        { true, 4, 10.0, 1.0f, 2.0 / 3.0, "10 BPM is raised to 20" },
        { false, 4, 120.0, 0.05f, 0.2, "free 0.05 Hz is 0.1 cycles, shown as 0.2" },
        { false, 4, 120.0, 20.0f, 24.0, "free 20 Hz is 40 cycles, shown as 24" },
        { false, 4, 120.0, 3.0f, 6.0, "free 3 Hz" },
    };

    // Each case sets all four inputs, so nothing left over from the previous case affects the
    // result.
    for (const auto& c : cases)
    {
        rig.host.set ("lfo1Sync", c.synced ? 1.0f : 0.0f);
        rig.host.set ("lfo1Division", (float) c.division);
        rig.host.set ("lfo1Rate", c.rateHz);
        // setHostBpm applies the tempo clamping tested below, which is why 0 BPM behaves as 120
        // and 10 behaves as 20.
        editor.setHostBpm (c.hostBpm);
        EXPECT_NEAR (editor.getDisplayedCycles(), c.cycles, 1.0e-3) << c.what;
    }

    // An editor with no controls bound falls back to 1 Hz, so 1 Hz x 2 s = 2 cycles.
    LfoWaveEditor bare;
    EXPECT_DOUBLE_EQ (bare.getDisplayedCycles(), 2.0) << "no controls: the 1 Hz of a fresh LFO";
}

TEST (LfoWaveEditor, HostTempoIsTheTempoTheEnginesLfosRunAt)
{
    struct Case
    {
        double bpm;
        double stored;
    };
    // 0, 1, negative and NaN tempos all store 120, while 10 is raised to the floor of 20. 999 and
    // infinity are cut to 400, and 97 is kept.
    const Case cases[] = { { 0.0, 120.0 },   { 1.0, 120.0 },   { 10.0, 20.0 },          { 97.0, 97.0 },
                           { 999.0, 400.0 }, { -30.0, 120.0 }, { (double) nan, 120.0 }, { (double) inf, 400.0 } };

    LfoWaveEditor editor;
    for (const auto& c : cases)
    {
        editor.setHostBpm (c.bpm);
        EXPECT_DOUBLE_EQ (editor.getHostBpm(), c.stored) << "host " << c.bpm;
        // The stored tempo must also equal syncedLfoTempo for the same input, so the editor and
        // that function agree in every case.
        EXPECT_DOUBLE_EQ (editor.getHostBpm(), syncedLfoTempo (c.bpm)) << "host " << c.bpm;
    }
}

TEST (LfoWaveEditor, PlayheadKeepsTheFractionalPartAndRestartsFromBrokenPhases)
{
    struct Case
    {
        float phase;
        float stored;
    };
    // The fraction is taken toward minus infinity, so -0.25 becomes 0.75. For -1e-9, 1 - 1e-9
    // rounds to 1.0f in float, yet 0 is expected. Non-finite phases restart at 0.
    const Case cases[] = { { 2.75f, 0.75f }, { -0.25f, 0.75f }, { 0.0f, 0.0f }, { -1.0e-9f, 0.0f },
                           { nan, 0.0f },    { inf, 0.0f },     { -inf, 0.0f } };

    LfoWaveEditor editor;
    for (const auto& c : cases)
    {
        editor.setPlayheadPhase (c.phase);
        EXPECT_FLOAT_EQ (editor.getPlayheadPhase(), c.stored) << "phase " << c.phase;
        // The stored phase must stay below 1 in every case, including the tiny negative one where
        // a plain y - floor(y) would round up to exactly 1.
        EXPECT_LT (editor.getPlayheadPhase(), 1.0f);
    }
}

//==============================================================================
TEST_F (LfoEditorTest, ThePenMapsTheCentreLineToZeroTheTopToOneAndTheBottomToMinusOne)
{
    useDrawShape();
    // ASSERT stops the test here, since every check below needs the editor to be in draw mode.
    ASSERT_TRUE (editor.isDrawShape());
    int edits = 0;
    // Counts onCurveEdited calls; each click in the cases below is expected to fire it once.
    editor.onCurveEdited = [&edits] { ++edits; };

    struct Case
    {
        int column;
        float y, expected, tolerance;
    };
    // Value = (105 - y) / 75 with the centre line at 105 and a half height of 75. For example, y
    // 67.5 gives 37.5 / 75 = 0.5, and just above the bottom gives about -0.9999, hence the wider
    // tolerance.
    const Case cases[] = { { 10, 105.0f, 0.0f, 1.0e-6f },
                           { 14, 30.0f, 1.0f, 1.0e-6f },
                           { 20, plotBottom - 0.01f, -1.0f, 1.0e-3f },
                           { 24, 67.5f, 0.5f, 1.0e-6f } };
    for (const auto& c : cases)
    {
        press ({ columnX (c.column), c.y });
        lift ({ columnX (c.column), c.y });
        EXPECT_NEAR (point (c.column), c.expected, c.tolerance) << "y " << c.y;
    }
    // One edit per press-and-lift, four cases in all.
    EXPECT_EQ (edits, 4);

    // A stroke from column 2 at -1 to column 6 at +1 fills the gap in a straight line.
    press ({ columnX (2), plotBottom - 0.01f });
    // The drag skips columns 3 to 5, and those columns are still filled in evenly: 2 steps of 0.5
    // per column from -1 to +1.
    drag ({ columnX (6), 30.0f });
    const float expected[] = { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (point (2 + i), expected[i], 1.0e-3f) << "column " << 2 + i;
}

TEST (LfoWaveEditor, EditorsTooLowToDrawInWriteNoNumberThatIsNotOne)
{
    // Plots of 0 and 1 px must take no pen input; 2 and 3 px plots may, but the values must stay
    // finite and within ±1.
    for (const int height : { 60, 61, 62, 63 }) // plot heights 0, 1, 2, 3
    {
        testing::ControlRig rig;
        auto& shape = rig.box ("lfo1Shape");
        rig.host.set ("lfo1Shape", 7.0f);
        LfoWaveEditor editor;
        editor.setSize (editorWidth, height);
        // Only the shape box is bound, so rate, phase, fade, sync and division are absent. The
        // curve is cleared so that any untouched point reads 0.
        editor.setControls (nullptr, nullptr, nullptr, &shape, nullptr, nullptr);
        editor.setShapeSource (&rig.matrix, 0);
        rig.matrix.clearLfoCurve (0);

        // These y values run from the plot top at 30 through and past the bottom of each tiny
        // plot, and each one strokes from x 400 to 800.
        for (const float y : { 30.0f, 30.5f, 30.99f, 31.5f, 32.9f })
        {
            editor.mouseDown (mouseEventAt (editor, { 400.0f, y }));
            editor.mouseDrag (mouseEventAt (editor, { 800.0f, y }));
            editor.mouseUp (mouseEventAt (editor, { 800.0f, y }));
        }

        for (int i = 0; i < 32; ++i)
        {
            const auto p = rig.matrix.getLfoCurvePoint (0, i);
            EXPECT_TRUE (std::isfinite (p)) << "height " << height << " point " << i;
            EXPECT_LE (std::abs (p), 1.0f);
            if (height < 62)
            {
                // Heights 60 and 61 give plots of 0 and 1 px, so every point must still be the
                // cleared 0.
                EXPECT_EQ (p, 0.0f) << "a plot under 2 px is not drawn into: height " << height;
            }
        }
        // Painting must still produce an image at these cramped sizes.
        EXPECT_FALSE (testing::paintToImage (editor).isNull());
    }
}

TEST_F (LfoEditorTest, HandlesTakePrecedenceOverDrawingAndMoveOneGestureEach)
{
    useDrawShape();
    // A phase of 0.2 moves the phase handle to a known spot away from the plot's left edge.
    rig.host.set ("lfo1Phase", 0.2f);
    // Counts begin and end gesture notifications on lfo1Phase, plus changes made outside a
    // gesture.
    testing::GestureCounter gestures (&rig.parameter ("lfo1Phase"));
    // Column 8's value is kept so the test can show the pen did not write while a handle was being
    // dragged.
    const auto before = point (8);

    // Within 13 px of the phase handle and above y 62: the phase handle, not the pen.
    const auto handle = editor.getHandlePositions()[1];
    // Handle ids are one-based: position index 1 is the phase handle and reports id 2, and 0 means
    // no handle. 12 px to the right is inside the 13 px reach.
    press ({ handle.x + 12.0f, 55.0f });
    EXPECT_EQ (editor.getDraggedHandle(), 2);
    drag ({ 18.0f + plotW * 0.3f, 55.0f });
    // Only x sets the phase: x at half the plot width gives 0.5, and moving down to y 120 inside
    // the plot neither changes it nor draws.
    drag ({ 18.0f + plotW * 0.5f, 120.0f });
    lift ({ 18.0f + plotW * 0.5f, 120.0f });

    EXPECT_NEAR (rig.raw ("lfo1Phase"), 0.5f, 1.0e-6f);
    EXPECT_FLOAT_EQ (point (8), before);
    // The whole drag is one gesture, opened on press and closed on lift.
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_EQ (gestures.changesOutsideGesture, 0);

    // The fade handle lies 24 px above the bottom and answers below bottom - 48.
    const auto fadeHandle = editor.getHandlePositions()[2];
    // 47 px above the bottom, at y 133, still hits the fade handle (id 3). 14 px to the side at
    // the handle's own height misses, because it is past the 13 px reach.
    EXPECT_EQ (editor.hitTestHandle ({ fadeHandle.x, plotBottom - 47.0f }), 3);
    EXPECT_EQ (editor.hitTestHandle ({ fadeHandle.x + 14.0f, plotBottom - 24.0f }), 0);
    // Hovering over a handle shows the dragging hand; elsewhere in the plot it shows the
    // crosshair.
    editor.mouseMove (mouseEventAt (editor, fadeHandle));
    EXPECT_TRUE (editor.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    editor.mouseMove (mouseEventAt (editor, { 500.0f, 100.0f }));
    EXPECT_TRUE (editor.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
}

TEST_F (LfoEditorTest, TheRateHandlePicksADivisionWhenSyncedAndTheKnobOtherwise)
{
    rig.host.set ("lfo1Sync", 1.0f);
    // Position is read again before each press because every drag moves the handle.
    const auto rateHandle = [this] { return editor.getHandlePositions()[0]; };

    struct Case
    {
        float x;
        float division;
    };
    // 14 items: index lround(13 x xN); 6.5 rounds away from zero to 7.
    for (const auto& c : { Case{ 0.5f, 7.0f }, Case{ 1.0f, 13.0f }, Case{ 0.0f, 0.0f }, Case{ 3.0f / 13.0f, 3.0f } })
    {
        press (rateHandle());
        // Id 1 is the rate handle, position index 0. ASSERT stops the test if the press missed it,
        // since the drag would then go elsewhere.
        ASSERT_EQ (editor.getDraggedHandle(), 1);
        drag ({ 18.0f + plotW * c.x, plotBottom - 6.0f });
        lift ({ 18.0f + plotW * c.x, plotBottom - 6.0f });
        // For example, x 0.5 gives lround(6.5) = 7 and x 3/13 gives exactly 3.
        EXPECT_FLOAT_EQ (rig.raw ("lfo1Division"), c.division) << "at " << c.x;
    }

    // Free: the knob, by its skewed proportion, as one gesture.
    rig.host.set ("lfo1Sync", 0.0f);
    testing::GestureCounter gestures (&rig.parameter ("lfo1Rate"));
    press (rateHandle());
    drag ({ 18.0f + plotW * 0.5f, plotBottom - 6.0f });
    lift ({ 18.0f + plotW * 0.5f, plotBottom - 6.0f });
    // Proportion 0.5 gives 0.02 + 29.98 x 0.5^3.125 ≈ 3.456 Hz.
    EXPECT_NEAR (rig.raw ("lfo1Rate"), rateAtProportion (0.5), 1.0e-3);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    // Synced with an empty SYNC DIVISION box: the knob again.
    rig.host.set ("lfo1Sync", 1.0f);
    // A combo box with no items, bound as the division control, makes a synced rate drag fall back
    // to the rate knob.
    juce::ComboBox empty;
    editor.setControls (&rate, &phase, &fade, &shape, &sync, &empty);
    press (rateHandle());
    drag ({ 18.0f + plotW * 0.25f, plotBottom - 6.0f });
    lift ({ 18.0f + plotW * 0.25f, plotBottom - 6.0f });
    EXPECT_NEAR (rig.raw ("lfo1Rate"), rateAtProportion (0.25), 1.0e-3);
}

TEST (LfoWaveEditor, WithoutControlsNothingMovesAndNothingCrashes)
{
    testing::ControlRig rig;
    LfoWaveEditor editor;
    editor.setSize (editorWidth, editorHeight);
    editor.setShapeSource (&rig.matrix, 9); // clamped to LFO 5
    // Column 8 of LFO 5 (index 4), read before any drag, to prove the drags below leave the curve
    // as it was.
    const auto before = rig.matrix.getLfoCurvePoint (4, 8);

    // Every handle is pressed and dragged 50 px right; with no controls bound none of them should
    // change anything.
    for (const auto& at : editor.getHandlePositions())
    {
        editor.mouseDown (mouseEventAt (editor, at));
        editor.mouseDrag (mouseEventAt (editor, at + juce::Point<float> (50.0f, 0.0f)));
        editor.mouseUp (mouseEventAt (editor, at));
    }
    EXPECT_FLOAT_EQ (rig.matrix.getLfoCurvePoint (4, 8), before);
    // Without a sync toggle the editor reports free. The null rate leaves the rate field empty,
    // and draw mode is off, so no matrix suffix is added.
    EXPECT_EQ (lfoCaption (editor.isSynced(), nullptr, nullptr, editor.isDrawShape()), "FREE // ");
    EXPECT_FALSE (testing::paintToImage (editor).isNull());
}

//==============================================================================
TEST (LfoWaveEditor, PreviewShapes)
{
    testing::ParameterTreeHost host;
    ModulationMatrix matrix (&host.source);
    // LFO index 2's curve is cleared and then given two known points, so the drawn cases can be
    // checked by hand.
    matrix.clearLfoCurve (2);
    matrix.setLfoCurvePoint (2, 8, 0.6f);
    matrix.setLfoCurvePoint (2, 9, -0.4f);

    struct Case
    {
        int shape;
        float x, expected;
        const ModulationMatrix* matrix;
        const char* what;
    };
    // Saw up is 2x - 1, so 0.25 gives -0.5. Curve points sit 1/31 of a cycle apart, and halfway
    // between points 8 and 9 the smoothstep weight is 0.5, so (0.6 - 0.4) / 2 = 0.1. Shapes
    // outside the known items, and shape 7 without a matrix, draw a sine.
    const Case cases[] = {
        { 0, 0.25f, 1.0f, nullptr, "sine peak" },
        { 1, 0.0f, -1.0f, nullptr, "triangle starts low" },
        { 1, 0.5f, 1.0f, nullptr, "triangle peaks mid-cycle" },
        { 2, 0.25f, -0.5f, nullptr, "saw up" },
        { 3, 0.25f, 0.5f, nullptr, "saw down" },
        { 4, 0.49f, 1.0f, nullptr, "square high half" },
        { 4, 0.5f, -1.0f, nullptr, "square low half" },
        { 2, -0.25f, 0.5f, nullptr, "a negative x wraps to 0.75" },
        { 2, 3.25f, -0.5f, nullptr, "whole cycles drop away" },
        { 0, nan, 0.0f, nullptr, "not a number counts as 0" },
        { 7, 8.0f / 31.0f, 0.6f, &matrix, "drawn: on a point" },
        { 7, 8.5f / 31.0f, 0.1f, &matrix, "drawn: smoothstep midway between points 8 and 9" },
        { 7, 0.25f, 1.0f, nullptr, "drawn without a matrix: sine" },
        { 42, 0.25f, 1.0f, nullptr, "unknown shape: sine" },
        { -1, 0.25f, 1.0f, nullptr, "no selection: sine" },
    };
    // The last argument selects LFO index 2, the curve set up above.
    for (const auto& c : cases)
        EXPECT_NEAR (lfoPreviewValue (c.shape, c.x, c.matrix, 2), c.expected, 1.0e-4f) << c.what;

    // Random shapes: 8 held steps per cycle, the smooth one gliding between them.
    for (int k = 0; k < 8; ++k)
    {
        // The centre of step k of 8, away from the step edges.
        const auto x = ((float) k + 0.5f) / 8.0f;
        EXPECT_FLOAT_EQ (lfoPreviewValue (5, x, nullptr, 0), lfoPreviewNoise (k));
        // At a step's centre the smooth shape is halfway between that step's noise value and the
        // next one's.
        EXPECT_NEAR (lfoPreviewValue (6, x, nullptr, 0), 0.5f * (lfoPreviewNoise (k) + lfoPreviewNoise (k + 1)),
                     1.0e-5f);
    }
}

TEST (LfoWaveEditor, PreviewNoiseStaysWithinOneEvenWhereTheSineIsNegative)
{
    // sin(4.1414) < 0: a fractional part taken toward zero would give values below -1 here.
    ASSERT_LT (std::sin (4.1414f), 0.0f);
    int negativeSines = 0;
    for (int k = -64; k < 64; ++k)
    {
        // Counts indices with a negative sine, so the test can confirm the negative branch of the
        // formula is actually exercised.
        negativeSines += std::sin (12.9898f * (float) k + 4.1414f) < 0.0f ? 1 : 0;
        const auto n = lfoPreviewNoise (k);
        EXPECT_GE (n, -1.0f) << k;
        EXPECT_LT (n, 1.0f) << k;
        // The formula written out: fract(y) = y - floor(y), also for negative y.
        const float y = std::sin (12.9898f * (float) k + 4.1414f) * 43758.547f;
        // y - floor(y) lies in [0, 1), so 2 x fract - 1 lies in [-1, 1); taking the fraction
        // toward zero would give values below -1 for negative y.
        EXPECT_FLOAT_EQ (n, 2.0f * (y - std::floor (y)) - 1.0f) << k;
    }
    // More than 20 of the 128 indices must have a negative sine.
    EXPECT_GT (negativeSines, 20);
}

TEST (LfoWaveEditor, CaptionsAndPlainGeometry)
{
    testing::ControlRig rig;
    auto& rate = rig.knob ("lfo1Rate");
    auto& division = rig.box ("lfo1Division");
    rig.host.set ("lfo1Rate", 2.5f);
    rig.host.set ("lfo1Division", 5.0f);

    // Division item 5 reads "1/8". A free rate is shown with two decimals and "Hz", and draw mode
    // appends "// DRAW MATRIX".
    EXPECT_EQ (lfoCaption (true, &division, &rate, false), "HOST // 1/8");
    EXPECT_EQ (lfoCaption (false, &division, &rate, false), "FREE // 2.50 Hz");
    EXPECT_EQ (lfoCaption (false, &division, &rate, true), "FREE // 2.50 Hz // DRAW MATRIX");
    // A null division leaves its field empty but keeps both separators.
    EXPECT_EQ (lfoCaption (true, nullptr, &rate, true), "HOST //  // DRAW MATRIX");

    EXPECT_EQ (lfoPlotArea (948, 210), juce::Rectangle<float> (18.0f, 30.0f, 912.0f, 150.0f));
    // A 36 px width leaves zero plot width after the two 18 px margins.
    EXPECT_TRUE (lfoPlotArea (36, 100).isEmpty());
    // A 61 px editor leaves a 1 px plot, and any y in it maps to 0.
    EXPECT_FLOAT_EQ (lfoDrawValueAt (lfoPlotArea (948, 61), 30.5f), 0.0f) << "a 1 px plot has no room";
    // A 62 px editor leaves a 2 px plot from y 30 to 32, whose top and bottom map to 1 and -1.
    EXPECT_FLOAT_EQ (lfoDrawValueAt (lfoPlotArea (948, 62), 30.0f), 1.0f);
    EXPECT_FLOAT_EQ (lfoDrawValueAt (lfoPlotArea (948, 62), 32.0f), -1.0f);
    // A NaN rate gives the same 2 cycles as a fresh 1 Hz LFO.
    EXPECT_DOUBLE_EQ (lfoDisplayedCycles (false, 0, 120.0, (double) nan), 2.0);
    // At 60 BPM a 2 s span holds 2 beats, and at 1/6 beat per cycle that is 12 cycles.
    EXPECT_NEAR (lfoDisplayedCycles (true, 99, 60.0, 0.0), 12.0, 1.0e-5) << "index clamped to 13 (1/6 beat)";
    EXPECT_NEAR (lfoDisplayedCycles (true, -5, 120.0, 0.0), 0.25, 1.0e-9) << "index clamped to 0 (16 beats)";
}

//==============================================================================
TEST_F (LfoEditorTest, SnapshotsOfTheFreeWaveAndTheDrawnCurve)
{
    rig.host.set ("lfo1Sync", 0.0f);
    rig.host.set ("lfo1Rate", 1.0f);
    rig.host.set ("lfo1Shape", 4.0f); // square: flat runs at 105 -/+ 0.43 x 150
    // Places the playhead at 0.35 of a cycle so the snapshot includes it.
    editor.setPlayheadPhase (0.35f);
    auto square = testing::paintToImage (editor);
    EXPECT_TRUE (testing::writeSnapshot (square, "LfoWaveEditor_free_square"));

    // Two cycles over the plot: high at y 40.5 for the first quarter, low at 169.5 for the second; the 2 px
    // stroke covers rows 40 and 169 fully.
    EXPECT_TRUE (colourNear (square.getPixelAt (100, 40), juce::Colour (0xff55c8ff)));
    // At 1 Hz over 2 s, half a cycle spans 912 / 4 = 228 px: high from x 18 to 246, low from 246
    // to 474. So x 100 lies on the high run and x 280 on the low one.
    EXPECT_TRUE (colourNear (square.getPixelAt (280, 169), juce::Colour (0xff55c8ff)));
    // Row 80 lies between the two runs, so this pixel must match a different colour from the
    // stroke.
    EXPECT_TRUE (colourNear (square.getPixelAt (100, 80), juce::Colour (0xff0d141b)));

    rig.host.set ("lfo1Sync", 1.0f);
    rig.host.set ("lfo1Division", 4.0f);
    useDrawShape();
    editor.setHostBpm (120.0);
    // Hovering over the phase handle before painting, so the drawn-curve snapshot shows the
    // pointer over a handle.
    editor.mouseMove (mouseEventAt (editor, editor.getHandlePositions()[1]));
    EXPECT_TRUE (testing::writeSnapshot (testing::paintToImage (editor), "LfoWaveEditor_drawn"));
}

} // namespace tarnwell
