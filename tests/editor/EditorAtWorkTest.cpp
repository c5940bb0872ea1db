// The window at work: help texts on the real controls, the refresh tick driven
// by hand, the preset actions through the window, and the splash in front.

#include <gtest/gtest.h>

#include "editor/EditorControlCatalog.h"
#include "editor/EditorTestAccess.h"
#include "editor/HelpTexts.h"
#include "engine/modulation/ModulationDestinations.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"
#include "support/ViewTestSupport.h"
#include "views/KelstronLookAndFeel.h"

using namespace tarnwell::catalog;
using Access = TarnwellEditorTestAccess;

namespace
{
class EditorAtWork : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The editor is built on the harness processor and the splash is dismissed so the controls
        // under test are not covered.
        editor = std::make_unique<TarnwellAudioProcessorEditor> (*h.processor);
        Access::dismissSplash (*editor);
    }
    // The editor is destroyed explicitly before the harness, so it never outlives its processor.
    void TearDown() override { editor.reset(); }

    // Calling the timer callback directly makes each refresh deterministic, with no message loop
    // or real timer.
    void tick() { editor->timerCallback(); }

    tarnwell::test::ProcessorHarness h;
    std::unique_ptr<TarnwellAudioProcessorEditor> editor;
};

using tarnwell::test::TempFolder;
} // namespace

//==============================================================================
TEST_F (EditorAtWork, ControlsCarryTheirHelpTexts)
{
    auto& e = *editor;
    EXPECT_EQ (Access::pageButton (e, filtersPage).getTooltip(),
               "Filters: dual-filter models, routing, resonance, drive and body.");
    // The second layer's page button has no help text; the next test allows exactly the two layer
    // page buttons to lack one.
    EXPECT_TRUE (Access::pageButton (e, dadorar2Page).getTooltip().isEmpty());
    EXPECT_EQ (Access::envelope (e, 2).selectButton.getTooltip(), "Select ENV 3 for editing.");
    EXPECT_EQ (Access::envelope (e, 3).attack.getTooltip(), "Attack time for this envelope.");
    EXPECT_EQ (Access::fxSlot (e, 1).onToggle.getTooltip(), "Enable or bypass FX slot 2.");
    EXPECT_EQ (Access::fxSlot (e, 3).typeBox.getTooltip(),
               "Select the algorithm for FX slot 4. A/B/C/D labels update for the selected algorithm.");
    EXPECT_EQ (Access::box (e, sourceBoxD).getTooltip(), "Select Oscillator D source: Saw, Square or Wavetable.");
    EXPECT_EQ (Access::toggle (e, firstTuningToggle + 9).getTooltip(), "Enable OSC 4 tuning offset.");
    EXPECT_EQ (Access::dadorarLayer (e, 1).loadButton.getTooltip(),
               "Load a WAV or AIFF file into this DADORAR engine.");

    // Knobs without a text of their own keep the default built from their caption.
    const auto osc3Tune = firstTuningKnob + 10;
    // Asserting the caption guards the index arithmetic: if the catalog order changes, the test
    // stops here instead of comparing the wrong knob.
    ASSERT_STREQ (fixedKnobs[osc3Tune].caption, "OSC 3 TUNE");
    // The default text is built from the caption in lower case: "OSC 3 TUNE" becomes "Adjust osc 3
    // tune." followed by the hover hint.
    EXPECT_EQ (Access::fixedKnob (e, osc3Tune).getTooltip(),
               "Adjust osc 3 tune. Hover controls for one second to see contextual help.");
    EXPECT_EQ (Access::dadorarLayer (e, 0).knobs[0].getTooltip(),
               "Adjust start. Hover controls for one second to see contextual help.");

    // A type change renames knob A's caption but not its text.
    auto& slot = Access::fxSlot (e, 0);
    // Type index 25 renames the A caption to "SIZE", while the knob's help text stays the generic
    // one.
    slot.typeBox.setSelectedItemIndex (25, juce::sendNotificationSync);
    EXPECT_EQ (slot.captions[0].getText(), "SIZE");
    EXPECT_EQ (slot.knobs[0].getTooltip(), "Effect parameter A. Its function depends on the selected FX algorithm.");
}

TEST_F (EditorAtWork, EveryControlButTheDadorarPageButtonsExplainsItself)
{
    // Only direct children of the editor are checked; controls nested inside sub-components are
    // not visited.
    for (auto* child : editor->getChildren())
    {
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (child);
        const bool isControl = dynamic_cast<juce::Slider*> (child) != nullptr
                               || dynamic_cast<juce::Button*> (child) != nullptr
                               || dynamic_cast<juce::ComboBox*> (child) != nullptr;
        if (client == nullptr || ! isControl)
            continue;
        const bool dadorarPageButton = child == &Access::pageButton (*editor, dadorar1Page)
                                       || child == &Access::pageButton (*editor, dadorar2Page);
        // The tooltip is empty exactly when the child is one of the two layer page buttons: for
        // any other control isEmpty is false and !false is true, so the two sides differ as
        // required.
        EXPECT_NE (client->getTooltip().isEmpty(), ! dadorarPageButton)
            << child->getName() << " at " << child->getBounds().toString();
    }
}

//==============================================================================
TEST_F (EditorAtWork, ClockFollowsTheSelectedLane)
{
    h.set ("hostSync2", 0.0f);
    h.set ("manualTempo2", 133.3f);
    // Lane index 1 is the lane whose parameters end in "2".
    editor->selectSequencerLane (1);
    tick();
    EXPECT_EQ (Access::clockLabel (*editor).getText(), "FREE 133.3 BPM");

    h.set ("hostSync2", 1.0f);
    // hostBpm is written directly and read at the next tick; the label shows one decimal.
    h.processor->hostBpm.store (97.0);
    tick();
    EXPECT_EQ (Access::clockLabel (*editor).getText(), "HOST 97.0 BPM");
}

TEST_F (EditorAtWork, TickShowsEveryOscillatorsTable)
{
    for (const auto& [id, bank, table] :
         { std::tuple{ "wavetableB", bankBoxB, tableBoxB }, std::tuple{ "wavetableC", bankBoxC, tableBoxC },
           std::tuple{ "wavetableD", bankBoxD, tableBoxD } })
    {
        h.set (id, 410.0f); // bank 3, "Saw"
        tick();
        // The parameter value 410 falls in bank index 3, which is item ID 4 since IDs start at 1.
        EXPECT_EQ (Access::box (*editor, bank).getSelectedId(), 4) << id;
        EXPECT_EQ (Access::box (*editor, table).getNumItems(), 200) << id;
        // Table item IDs are the parameter value plus one.
        EXPECT_EQ (Access::box (*editor, table).getSelectedId(), 411) << id;
        // Filling the boxes during a tick must not fire handlers that write a value back into the
        // parameter.
        EXPECT_EQ (h.get (id), 410.0f) << "the boxes' handlers wrote nothing back";
    }
}

TEST_F (EditorAtWork, LfoPreviewRunsOnTheEngineTempo)
{
    h.set ("lfo2Sync", 0.0f);
    h.set ("lfo2Rate", 3.0f);
    h.set ("hostSync", 0.0f);
    h.set ("manualTempo", 90.0f); // a FREE lane must not matter
    editor->setPage (lfosPage);
    editor->selectLfo (1);
    tick();
    // Each tick advances the preview by rate divided by 30: 3 Hz / 30 = 0.1 per tick.
    EXPECT_NEAR (Access::lfoPreviewPhase (*editor), 0.1f, 1.0e-3f);
    tick();
    EXPECT_NEAR (Access::lfoPreviewPhase (*editor), 0.2f, 1.0e-3f);

    h.set ("lfo2Sync", 1.0f);
    h.set ("lfo2Division", 4.0f); // 1/4 at 120: 2 Hz
    h.processor->hostBpm.store (120.0);
    tick();
    // Synced to a quarter note at 120 BPM the rate is 2 Hz, so this tick adds 2 / 30 to the 0.2
    // reached so far.
    EXPECT_NEAR (Access::lfoPreviewPhase (*editor), 0.2f + 2.0f / 30.0f, 1.0e-3f);
    tarnwell::testing::writeSnapshot (tarnwell::testing::paintToImage (*editor), "editor_at_work_lfos");
}

TEST_F (EditorAtWork, ModulatedCutoffShowsItsRing)
{
    // The destination parameter holds the destination's index plus one.
    h.set ("lfo1Dest1", (float) (tarnwell::findModulationDestination ("cutoff") + 1));
    h.set ("lfo1Amount1", 0.8f);
    // A render runs the engine so that its modulation state is there for the tick to show.
    h.render (512);
    tick();

    auto& cutoff = Access::fixedKnob (*editor, 1);
    ASSERT_STREQ (fixedKnobs[1].caption, "CUTOFF");
    EXPECT_TRUE ((bool) cutoff.getProperties()[tarnwell::KelstronLookAndFeel::modulatedProperty]);
    // getWithDefault is used because an unmodulated knob may not carry the property at all.
    EXPECT_FALSE ((bool) Access::fixedKnob (*editor, 2)
                      .getProperties()
                      .getWithDefault (tarnwell::KelstronLookAndFeel::modulatedProperty, false));
    EXPECT_TRUE (tarnwell::testing::writeSnapshot (tarnwell::testing::paintToImage (*editor),
                                                   "editor_at_work_modulated_cutoff"));
}

TEST_F (EditorAtWork, EveryPageAfterOneTick)
{
    for (int page = 0; page < numPages; ++page)
    {
        // Each page gets its own tick before painting, so the snapshot shows refreshed values.
        editor->setPage (page);
        tick();
        EXPECT_TRUE (tarnwell::testing::writeSnapshot (tarnwell::testing::paintToImage (*editor),
                                                       "editor_at_work_tick_page" + juce::String (page)));
    }
}

//==============================================================================
TEST_F (EditorAtWork, PresetBoxShowsUserPresetsAndReappliesFactoryOnes)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("Night Bass.tarnwell");
    juce::String error;
    ASSERT_TRUE (h.processor->presetManager.savePresetFile (file, error)) << error;

    auto& presetBox = Access::presetBox (*editor);
    // The test access routes the load through the editor, which puts the outcome's text into the
    // box.
    Access::presetLoadChosen (*editor, file);
    EXPECT_EQ (presetBox.getText(), "USER: Night Bass");
    EXPECT_EQ (presetBox.getSelectedItemIndex(), -1);

    // A cancel leaves the box text as it was.
    Access::presetLoadChosen (*editor, {}); // cancelled
    EXPECT_EQ (presetBox.getText(), "USER: Night Bass");

    presetBox.setSelectedItemIndex (37, juce::sendNotificationSync);
    EXPECT_EQ (presetBox.getSelectedItemIndex(), -1);
    h.set ("cutoff", 123.0f);
    // The selection was cleared after the first pick, so the same index triggers the handler again
    // and overwrites the tweak.
    presetBox.setSelectedItemIndex (37, juce::sendNotificationSync);
    EXPECT_NE (h.get ("cutoff"), 123.0f) << "the same factory preset applies again";
}

TEST_F (EditorAtWork, CurveButtonsEditTheMatrix)
{
    auto& matrix = h.engine().getModulationMatrix();
    matrix.setLfoCurvePoint (2, 3, 0.5f);
    // Calling onClick directly runs the same handler a click would, here for LFO index 2, whose
    // shape parameter is "lfo3Shape".
    Access::lfo (*editor, 2).invertButton.onClick();
    EXPECT_EQ (matrix.getLfoCurvePoint (2, 3), -0.5f);
    EXPECT_EQ (h.get ("lfo3Shape"), 7.0f) << "DRAW";

    Access::envelope (*editor, 1).clearButton.onClick();
    EXPECT_EQ (matrix.getEnvelopeCurvePoint (1, 5), 0.0f);
}

TEST (EditorSplash, GreetsInFrontOfEveryControl)
{
    // No fixture here, so the splash has not been dismissed.
    TarnwellAudioProcessor processor;
    TarnwellAudioProcessorEditor editor (processor);
    auto* splash = Access::splash (editor);
    ASSERT_NE (splash, nullptr);
    EXPECT_TRUE (splash->isVisible());
    // Above every control; only the corner resizer (and the tooltip window) may lie higher.
    const auto& children = editor.getChildren();
    // Children later in the list lie above the splash in z-order; only the resizer and the tooltip
    // window may be there.
    for (int i = children.indexOf (splash) + 1; i < children.size(); ++i)
        EXPECT_TRUE (children[i] == Access::resizer (editor) || children[i] == &Access::tooltipWindow (editor))
            << children[i]->getName();
    EXPECT_EQ (splash->getBounds(), editor.getLocalBounds());

    // Half a second in, the picture has faded in.
    juce::Thread::sleep (500);
    EXPECT_TRUE (tarnwell::testing::writeSnapshot (tarnwell::testing::paintToImage (editor), "editor_at_work_splash"));

    Access::dismissSplash (editor);
    // Dismissing hides the splash rather than removing it, so the pointer stays valid.
    EXPECT_FALSE (splash->isVisible());
}
