/*
 * Tests the editor's refresh helpers, which turn parameter values into what the window shows: the
 * lane clock label, pattern memory and length, the LFO preview's phase step and the modulation
 * ring's update rule. Most cases pass raw numbers, NaN, infinities and out-of-range values
 * included. The rest set parameters through a ProcessorHarness and read back through the parameter
 * tree, the engine's pattern store or its modulation matrix.
 */
#include "editor/EditorRefresh.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/modulation/ModulationDestinations.h"
#include "support/ProcessorHarness.h"
#include "support/ViewTestSupport.h"
#include "views/KelstronLookAndFeel.h"
#include "views/SequencerPanelGeometry.h"

namespace tarnwell
{
namespace
{
    using test::ProcessorHarness;

    constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();

    juce::ComboBox& bankBoxOf (SequencerPanel& panel)
    {
        // Finds the bank box by its first item's text, not by its place among the panel's
        // children. The throw makes a calling test fail instead of returning a null reference.
        for (auto* child : panel.getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child);
                box != nullptr && box->getItemText (0) == "STEPS 1-16")
                return *box;
        throw std::runtime_error ("bank box not found");
    }
} // namespace

//==============================================================================
TEST (EditorRefreshClock, ShowsTheSelectedLanesClockSource)
{
    ProcessorHarness h;
    h.set ("hostSync2", 0.0f);
    h.set ("manualTempo2", 133.3f);
    h.set ("hostSync3", 1.0f);

    // Lane indices are zero-based, but the ids are one-based. Lane 1 reads hostSync2 and
    // manualTempo2, so with sync off it shows 133.3 and ignores the host's 97.0.
    EXPECT_EQ (refresh::clockText (refresh::readLaneClock (h.processor->parameters, 1, 97.0)), "FREE 133.3 BPM");
    EXPECT_EQ (refresh::clockText (refresh::readLaneClock (h.processor->parameters, 2, 97.0)), "HOST 97.0 BPM");

    struct Row
    {
        refresh::LaneClock clock;
        const char* text;
    };
    // The tempo is shown rounded to one decimal, so 97.96 becomes 98.0.
    const Row rows[] = { { { true, 120.0 }, "HOST 120.0 BPM" },
                         { { false, 40.0 }, "FREE 40.0 BPM" },
                         { { true, 97.96 }, "HOST 98.0 BPM" },
                         { { false, 300.0 }, "FREE 300.0 BPM" } };
    for (const auto& row : rows)
        EXPECT_EQ (refresh::clockText (row.clock), row.text);
}

TEST (EditorRefreshLane, MemoryAndLengthFromRawValues)
{
    struct MemoryRow
    {
        float pattern, variation;
        int memory;
    };
    // (pattern - 1) x 8 + (variation - 1), both rounded and clamped to 1..8.
    const MemoryRow memories[] = { { 3, 6, 21 },  { 8, 8, 63 },        { 1, 1, 0 },       { 0, -4, 0 },
                                   { 12, 9, 63 }, { 2.5f, 1.49f, 16 }, { nanValue, 2, 1 } };
    // 3 and 6 give 2 x 8 + 5 = 21. 2.5 rounds up to 3 and 1.49 down to 1, giving 16. A NaN pattern
    // is read as 1.
    for (const auto& row : memories)
        EXPECT_EQ (refresh::patternMemoryFor (row.pattern, row.variation), row.memory)
            << row.pattern << ", " << row.variation;

    const std::pair<float, int> lengths[] = { { 0.0f, 4 },  { 1.0f, 8 },  { 2.0f, 16 }, { 3.0f, 32 },
                                              { 4.0f, 64 }, { 7.0f, 64 }, { -1.0f, 4 }, { 1.6f, 16 } };
    // The length is 4 << choice, after the choice is rounded (1.6 to 2 gives 16) and clamped to
    // 0..4, so it runs from 4 to 64.
    for (const auto& [choice, steps] : lengths)
        EXPECT_EQ (refresh::patternLengthForChoice (choice), steps) << choice;
}

TEST (EditorRefreshLane, ShorterLengthPullsBankAndSelectionBack)
{
    ProcessorHarness h;
    SequencerPanel panel (h.engine().getPatternStore (1));
    panel.setBounds (0, 0, 1096, 408);

    h.set ("pattern2", 3.0f);
    h.set ("variation2", 6.0f);
    h.set ("patternLength2", 4.0f); // 64 steps
    refresh::followLaneInPanel (panel, h.processor->parameters, 1);
    EXPECT_EQ (panel.getPatternMemory(), 21);
    EXPECT_EQ (panel.getPatternLength(), 64);

    // Bank 2 shows steps 33-48; the click picks the ninth cell, step 40.
    bankBoxOf (panel).setSelectedItemIndex (2, juce::sendNotificationSync);
    // Cell 8 is the ninth cell. On bank 2 its step index is 2 x 16 + 8 = 40.
    const auto cell = sequencerPanel::cellBounds (panel.getWidth(), 8).getCentre();
    panel.mouseDown (testing::mouseEventAt (panel, cell));
    ASSERT_EQ (panel.getVisibleBank(), 2);
    ASSERT_EQ (panel.getSelectedStep(), 40);

    h.set ("patternLength2", 0.0f); // 4 steps
    refresh::followLaneInPanel (panel, h.processor->parameters, 1);
    // With only 4 steps, the bank falls back to 0 and the box to its first item (id 1). The
    // selection falls to 3, the last step index that still exists.
    EXPECT_EQ (panel.getPatternLength(), 4);
    EXPECT_EQ (panel.getVisibleBank(), 0);
    EXPECT_EQ (bankBoxOf (panel).getSelectedId(), 1);
    EXPECT_EQ (bankBoxOf (panel).getText(), "STEPS 1-16");
    EXPECT_EQ (panel.getSelectedStep(), 3);
}

//==============================================================================
TEST (EditorRefreshLfoPreview, FreeAndSyncedIncrementsPerTick)
{
    struct Row
    {
        bool synced;
        float division, rateHz;
        double hostBpm;
        double perTick;
        const char* what;
    };
    // Each tick adds the rate divided by 30. A synced rate is the host's beats per second (120 /
    // 60 = 2) over the division's length in beats. A tempo of 0, 1 or NaN runs as 120, and other
    // tempos are clamped to 20..400.
    const Row rows[] = {
        { false, 0, 3.0f, 120.0, 3.0 / 30.0, "3 Hz free" },
        { true, 4, 3.0f, 120.0, 2.0 / 30.0, "1/4 at 120 BPM: 2 Hz" },
        { true, 4, 3.0f, 0.0, 2.0 / 30.0, "a host with no tempo runs as 120" },
        { true, 4, 3.0f, 1.0, 2.0 / 30.0, "1 BPM counts as no tempo" },
        { true, 4, 3.0f, (double) nanValue, 2.0 / 30.0, "a broken tempo runs as 120" },
        { true, 4, 3.0f, 999.0, 400.0 / 60.0 / 30.0, "clamped to 400" },
        { true, 4, 3.0f, 10.0, 20.0 / 60.0 / 30.0, "clamped to 20" },
        { true, 0, 3.0f, 120.0, 2.0 / 16.0 / 30.0, "4/1 is 16 beats" },
        { true, 11, 3.0f, 120.0, 2.0 * 1.5 / 30.0, "1/4T is 2/3 beat" },
        { true, 40, 3.0f, 120.0, 2.0 * 6.0 / 30.0, "a division past the list is 1/16T" },
    };
    for (const auto& row : rows)
    {
        const auto rate = refresh::lfoPreviewRateHz (row.synced, row.division, row.rateHz, row.hostBpm);
        EXPECT_NEAR (refresh::advanceLfoPreviewPhase (0.0f, rate), row.perTick, 1.0e-6) << row.what;
    }
}

TEST (EditorRefreshLfoPreview, PhaseWrapsAndRecoversFromBadValues)
{
    float phase = 0.0f;
    for (int tick = 1; tick <= 25; ++tick)
    {
        // At 3 Hz each tick adds 0.1, so the tenth tick reaches 1.0 and wraps. Float error can
        // leave 0.99999 instead of 0, hence the circular distance.
        phase = refresh::advanceLfoPreviewPhase (phase, 3.0f);
        // Distance around the cycle, so that 0.99999 and 0 count as the same phase.
        const double d = std::abs (phase - std::fmod (0.1 * tick, 1.0));
        EXPECT_LT (std::min (d, 1.0 - d), 1.0e-4) << "tick " << tick;
        ASSERT_GE (phase, 0.0f);
        ASSERT_LT (phase, 1.0f);
    }

    // A NaN phase or an infinite rate resets the phase to 0. In float, -1e-9 + 1 is exactly 1.0f,
    // so the last check makes sure a tiny negative phase still lands below 1.
    EXPECT_EQ (refresh::advanceLfoPreviewPhase (nanValue, 3.0f), 0.0f);
    EXPECT_EQ (refresh::advanceLfoPreviewPhase (0.5f, std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_LT (refresh::advanceLfoPreviewPhase (-1.0e-9f, 0.0f), 1.0f);
}

TEST (EditorRefreshLfoPreview, UsesTheLfosParametersAndTheHostTempoNotTheLaneClock)
{
    ProcessorHarness h;
    h.set ("lfo2Sync", 0.0f);
    h.set ("lfo2Rate", 3.0f);
    h.set ("lfo3Sync", 1.0f);
    h.set ("lfo3Division", 4.0f); // 1/4
    // A FREE lane at 90 BPM: the lane clock must not reach the LFO preview.
    h.set ("hostSync", 0.0f);
    h.set ("manualTempo", 90.0f);

    // Index 1 reads lfo2Rate at 3 Hz. Index 2 is synced at 1/4, which gives 2 Hz at 120 and also
    // when the host gives 0. Had the 90 BPM lane clock been used, the rate would be 1.5 Hz.
    EXPECT_NEAR (refresh::lfoPreviewRateHz (h.processor->parameters, 1, 120.0), 3.0, 1.0e-3);
    EXPECT_NEAR (refresh::lfoPreviewRateHz (h.processor->parameters, 2, 120.0), 2.0, 1.0e-6);
    EXPECT_NEAR (refresh::lfoPreviewRateHz (h.processor->parameters, 2, 0.0), 2.0, 1.0e-6);
}

//==============================================================================
TEST (EditorRefreshRing, ThresholdTable)
{
    struct Row
    {
        bool modulated;
        float proportion;
        bool shownModulated;
        double shownProportion;
        bool update;
        const char* what;
    };
    // The rows put the update threshold between 0.0004 and 0.0006 in both directions. A change of
    // the modulated flag or a NaN shown value updates, and an unmodulated knob ignores its
    // proportion.
    const Row rows[] = {
        { true, 0.5f, true, 0.5004, false, "moved by 0.0004" },
        { true, 0.5f, true, 0.5006, true, "moved by 0.0006" },
        { true, 0.5f, true, 0.4994, true, "moved down by 0.0006" },
        { false, 0.5f, true, 0.5, true, "stopped being modulated" },
        { true, 0.5f, false, -1.0, true, "started being modulated" },
        { false, 0.9f, false, -1.0, false, "not modulated: the proportion is not watched" },
        { true, 0.5f, true, (double) nanValue, true, "a broken shown value is replaced" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (refresh::ringNeedsUpdate (row.modulated, row.proportion, row.shownModulated, row.shownProportion),
                   row.update)
            << row.what;
}

TEST (EditorRefreshRing, FollowsTheMatrixAndSkipsUnknownEntries)
{
    ProcessorHarness h;
    auto& matrix = h.engine().getModulationMatrix();
    auto& parameters = h.processor->parameters;
    juce::Slider knob;
    const auto& props = knob.getProperties();

    // Each invalid argument returns false and writes no property.
    EXPECT_FALSE (refresh::refreshModulationRing (nullptr, "cutoff", parameters, matrix));
    EXPECT_FALSE (refresh::refreshModulationRing (&knob, nullptr, parameters, matrix));
    EXPECT_FALSE (refresh::refreshModulationRing (&knob, "noSuchParameter", parameters, matrix));
    EXPECT_FALSE (props.contains (KelstronLookAndFeel::modulatedProperty));

    // Not modulated and never shown as modulated: nothing to do.
    EXPECT_FALSE (refresh::refreshModulationRing (&knob, "cutoff", parameters, matrix));

    // Route LFO 1 to the cutoff; one block makes the matrix report it.
    h.set ("lfo1Dest1", (float) (findModulationDestination ("cutoff") + 1));
    h.set ("lfo1Amount1", 0.8f);
    h.render (512);
    ASSERT_TRUE (matrix.isDestinationModulated ("cutoff"));
    const auto v = matrix.getModulatedProportion ("cutoff", h.get ("cutoff"));

    // A true return means the flag and the proportion were written, and the proportion equals the
    // matrix's v.
    EXPECT_TRUE (refresh::refreshModulationRing (&knob, "cutoff", parameters, matrix));
    EXPECT_TRUE ((bool) props[KelstronLookAndFeel::modulatedProperty]);
    EXPECT_FLOAT_EQ ((float) (double) props[KelstronLookAndFeel::modulatedProportionProperty], v);

    knob.getProperties().set (KelstronLookAndFeel::modulatedProportionProperty, (double) v + 0.0004);
    // A shown value 0.0004 off is left alone. One 0.0006 off is rewritten to v.
    EXPECT_FALSE (refresh::refreshModulationRing (&knob, "cutoff", parameters, matrix));
    knob.getProperties().set (KelstronLookAndFeel::modulatedProportionProperty, (double) v + 0.0006);
    EXPECT_TRUE (refresh::refreshModulationRing (&knob, "cutoff", parameters, matrix));
    EXPECT_FLOAT_EQ ((float) (double) props[KelstronLookAndFeel::modulatedProportionProperty], v);

    // The route is removed: the next refresh clears the flag.
    h.set ("lfo1Amount1", 0.0f);
    h.render (512);
    // After one block at amount 0 the matrix no longer reports the route, so the refresh writes
    // the flag false and returns true.
    EXPECT_TRUE (refresh::refreshModulationRing (&knob, "cutoff", parameters, matrix));
    EXPECT_FALSE ((bool) props[KelstronLookAndFeel::modulatedProperty]);
}

} // namespace tarnwell
