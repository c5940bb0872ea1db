// The editor window headless: size rules, bindings of every control, the
// modulation display registry, pages and selections, the scale transform and
// a few painted pixels.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "editor/EditorControlCatalog.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTestAccess.h"
#include "editor/TarnwellAudioProcessorEditor.h"
#include "engine/ParameterIds.h"
#include "engine/modulation/ModulationDestinations.h"
#include "support/ViewTestSupport.h"

using namespace tarnwell::catalog;
using Access = TarnwellEditorTestAccess;

namespace
{
// Every test gets a fresh processor and an editor built on it. TearDown destroys the editor
// explicitly while its processor still exists.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = std::make_unique<TarnwellAudioProcessorEditor> (processor);
        Access::dismissSplash (*editor); // these tests look at the controls below it
    }
    void TearDown() override { editor.reset(); }

    // Returns the parameter by reference, so tests can call setValueNotifyingHost, convertTo0to1
    // and convertFrom0to1 on it directly.
    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }

    /** Normalised values of all parameters, by ID. */
    std::map<juce::String, float> parameterValues()
    {
        // Keyed by parameter ID and holding the normalised 0..1 value. Parameters that are not
        // RangedAudioParameter are skipped by the cast.
        std::map<juce::String, float> values;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                values[ranged->getParameterID()] = ranged->getValue();
        return values;
    }

    /** Moves a control to its other end (slider), other state (toggle) or other
        end of its list (box), as a user would; returns the IDs of the parameters
        that changed, then puts those parameters back. */
    std::set<juce::String> pushAndCollect (juce::Component& control)
    {
        // The snapshot is taken before the control moves. Any parameter that the control's
        // listeners write, directly or through another control, then shows up in the diff below.
        const auto before = parameterValues();
        // A slider below its maximum jumps to the maximum, otherwise to its minimum, so its value
        // changes unless its range is empty. The synchronous notification lets the attachment
        // write the parameter before the diff is taken.
        if (auto* slider = dynamic_cast<juce::Slider*> (&control))
            slider->setValue (slider->getValue() < slider->getMaximum() ? slider->getMaximum() : slider->getMinimum(),
                              juce::sendNotificationSync);
        else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&control))
            toggle->setToggleState (! toggle->getToggleState(), juce::sendNotificationSync);
        else if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        {
            // A box already on its last item goes to index 0, any other box to its last item. For
            // example, with 8 items and index 2 selected it moves to 7. A box with a single item
            // does not change.
            const int last = box->getNumItems() - 1;
            box->setSelectedItemIndex (box->getSelectedItemIndex() == last ? 0 : last, juce::sendNotificationSync);
        }

        std::set<juce::String> changed;
        // Every parameter that differs is recorded and put back to its old normalised value. The
        // next control then starts from defaults and its own set holds only its own effect.
        for (const auto& [id, value] : parameterValues())
            if (value != before.at (id))
            {
                changed.insert (id);
                // param takes a const char*, so the juce::String key is passed as raw UTF-8.
                param (id.toRawUTF8()).setValueNotifyingHost (before.at (id));
            }
        return changed;
    }

    /** Every control bound to a parameter, with the ID it should be bound to (lane 1 for lane controls). */
    std::vector<std::pair<juce::Component*, const char*>> boundControls()
    {
        using namespace tarnwell;
        // Lane controls appear here with their lane-1 IDs, the state right after the editor opens.
        auto& e = *editor;
        std::vector<std::pair<juce::Component*, const char*>> list;
        for (int i = 0; i < numFixedKnobs; ++i)
            list.emplace_back (&Access::fixedKnob (e, i), fixedKnobs[i].parameterId);
        // Boxes whose catalog entry has no parameter ID are left out. They are checked on their
        // own in WavetableBoxesWriteOnlyTheirOscillatorsTable.
        for (int b = 0; b < numFixedBoxes; ++b)
            if (fixedBoxes[b].parameterId != nullptr)
                list.emplace_back (&Access::box (e, b), fixedBoxes[b].parameterId);
        for (int t = 0; t < numFixedToggles; ++t)
            list.emplace_back (&Access::toggle (e, t), fixedToggles[t].parameterId);
        // Two dadorar layers. The knob and toggle ID tables are indexed by control first and layer
        // second.
        for (int layer = 0; layer < 2; ++layer)
        {
            auto& d = Access::dadorarLayer (e, layer);
            for (size_t k = 0; k < d.knobs.size(); ++k)
                list.emplace_back (&d.knobs[k], dadorarKnobIds[k][layer]);
            for (size_t t = 0; t < d.toggles.size(); ++t)
                list.emplace_back (&d.toggles[t], dadorarToggleIds[t][layer]);
        }
        // Envelopes and LFOs share the loop index, five of each, and each has four route slots
        // with a destination box and an amount bar.
        for (size_t k = 0; k < 5; ++k)
        {
            auto& env = Access::envelope (e, (int) k);
            for (auto [c, id] : { std::pair<juce::Component*, const char*>{ &env.attack, ids::envAttack[k] },
                                  { &env.decay, ids::envDecay[k] },
                                  { &env.sustain, ids::envSustain[k] },
                                  { &env.release, ids::envRelease[k] },
                                  { &env.curve, ids::envCurve[k] },
                                  { &env.drawTime, ids::envDrawTime[k] },
                                  { &env.retrigger, ids::envRetrig[k] },
                                  { &env.drawMode, ids::envDrawMode[k] },
                                  { &env.drawLoop, ids::envDrawLoop[k] } })
                list.emplace_back (c, id);
            auto& lfo = Access::lfo (e, (int) k);
            for (auto [c, id] : { std::pair<juce::Component*, const char*>{ &lfo.rate, ids::lfoRate[k] },
                                  { &lfo.phase, ids::lfoPhase[k] },
                                  { &lfo.fade, ids::lfoFade[k] },
                                  { &lfo.hostSync, ids::lfoSync[k] },
                                  { &lfo.retrigger, ids::lfoRetrig[k] },
                                  { &lfo.divisionBox, ids::lfoDivision[k] },
                                  { &lfo.shapeBox, ids::lfoShape[k] } })
                list.emplace_back (c, id);
            for (size_t r = 0; r < 4; ++r)
            {
                list.emplace_back (&env.routeBoxes[r], ids::envDest[k][r]);
                list.emplace_back (&env.routeAmounts[r], ids::envAmount[k][r]);
                list.emplace_back (&lfo.routeBoxes[r], ids::lfoDest[k][r]);
                list.emplace_back (&lfo.routeAmounts[r], ids::lfoAmount[k][r]);
            }
        }
        // Four FX slots. knobs[0..3] are the A..D parameters and knobs[4] is the mix.
        for (size_t n = 0; n < 4; ++n)
        {
            auto& fx = Access::fxSlot (e, (int) n);
            for (auto [c, id] : { std::pair<juce::Component*, const char*>{ &fx.onToggle, ids::fxOn[n] },
                                  { &fx.typeBox, ids::fxType[n] },
                                  { &fx.routeBox, ids::fxRoute[n] },
                                  { &fx.knobs[0], ids::fxA[n] },
                                  { &fx.knobs[1], ids::fxB[n] },
                                  { &fx.knobs[2], ids::fxC[n] },
                                  { &fx.knobs[3], ids::fxD[n] },
                                  { &fx.knobs[4], ids::fxMix[n] } })
                list.emplace_back (c, id);
        }
        return list;
    }

    // Declared before the editor, so the processor is constructed first and destroyed last.
    TarnwellAudioProcessor processor;
    std::unique_ptr<TarnwellAudioProcessorEditor> editor;
};

// Takes the slider's first Label child as its value box and returns an empty string when the
// slider has none.
juce::String labelTextOf (juce::Slider& slider)
{
    for (auto* c : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (c))
            return label->getText();
    return {};
}
} // namespace

//==============================================================================
TEST_F (EditorTest, OpensAtDesignSizeOnPerformanceWithFirstSelections)
{
    // The window opens at the design size of 1180 x 820, on page 0, with the first envelope, LFO
    // and lane selected.
    EXPECT_EQ (editor->getWidth(), 1180);
    EXPECT_EQ (editor->getHeight(), 820);
    EXPECT_EQ (editor->getCurrentPage(), 0);
    EXPECT_EQ (editor->getSelectedEnvelope(), 0);
    EXPECT_EQ (editor->getSelectedLfo(), 0);
    EXPECT_EQ (editor->getSelectedLane(), 0);
    // Page 0's button carries the selected colour and page 1's the unselected one. The same two
    // colours mark the selected lane and envelope buttons in later tests.
    EXPECT_EQ (Access::pageButton (*editor, 0).findColour (juce::TextButton::buttonColourId),
               juce::Colour (0xffff983d));
    EXPECT_EQ (Access::pageButton (*editor, 1).findColour (juce::TextButton::buttonColourId),
               juce::Colour (0xff202832));
    // With no item selected (ID 0) the box text is empty and shows its placeholder. It holds 201
    // items.
    EXPECT_EQ (Access::presetBox (*editor).getSelectedId(), 0);
    EXPECT_EQ (Access::presetBox (*editor).getText(), "");
    EXPECT_EQ (Access::presetBox (*editor).getTextWhenNothingSelected(), "CURRENT STATE");
    EXPECT_EQ (Access::presetBox (*editor).getNumItems(), 201);
}

TEST_F (EditorTest, KnobsCarryADefaultHelpTextFromTheirCaption)
{
    // The default text is "Adjust " plus the caption in lower case plus this tail. For example,
    // the caption "OSC 3 TUNE" gives "Adjust osc 3 tune. Hover controls…".
    const juce::String tail = ". Hover controls for one second to see contextual help.";
    EXPECT_EQ (Access::fixedKnob (*editor, firstSequencerKnob + 2).getTooltip(), "Adjust transpose" + tail);
    // Knobs the help texts leave alone keep the default; the others get their help text.
    EXPECT_EQ (Access::fixedKnob (*editor, firstTuningKnob + 10).getTooltip(), "Adjust osc 3 tune" + tail);
    EXPECT_EQ (Access::fixedKnob (*editor, firstTuningKnob + 6).getTooltip(), "Adjust unison 0-12" + tail);
    // A knob that has a help text shows that text alone, without the default wording or the tail.
    EXPECT_EQ (Access::fixedKnob (*editor, firstFilterModKnob + 3).getTooltip(),
               "Amount of accent routed to filter cutoff.");
    EXPECT_EQ (Access::seqOscButton (*editor, 3).getTooltip(),
               "Edit the independent sequencer assigned to oscillator 4.");
    // The knobs of the envelope and LFO pages have no default text, only their help text.
    EXPECT_EQ (Access::envelope (*editor, 0).attack.getTooltip(), "Attack time for this envelope.");
}

TEST_F (EditorTest, ConstrainerKeepsLimitsAndRatio)
{
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The aspect ratio is fixed at the design ratio, 1180 / 820 ≈ 1.439.
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1180.0 / 820.0, 1.0e-12);

    struct Case
    {
        int w, h, expectedW, expectedH;
    };
    // Requests outside the limits are clamped to 1.5 x design (1770 x 1230) or 0.75 x design (885
    // x 615). Sizes exactly at the limits pass unchanged.
    const Case cases[] = {
        { 2000, 1000, 1770, 1230 }, { 500, 500, 885, 615 }, { 1770, 1230, 1770, 1230 }, { 885, 615, 885, 615 }
    };
    const juce::Rectangle<int> screen (0, 0, 4000, 4000);
    for (const auto& c : cases)
    {
        juce::Rectangle<int> bounds (0, 0, c.w, c.h);
        // The flags mean stretching bottom and right but not top or left, as a drag on the
        // bottom-right corner does. The 4000 px screen is large enough not to limit anything.
        constrainer->checkBounds (bounds, editor->getBounds(), screen, false, false, true, true);
        EXPECT_EQ (bounds.getWidth(), c.expectedW) << c.w << "x" << c.h;
        EXPECT_EQ (bounds.getHeight(), c.expectedH) << c.w << "x" << c.h;
        // Whole-pixel rounding can shift the ratio slightly, hence a tolerance of 0.01.
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 1180.0 / 820.0, 0.01);
    }
}

//==============================================================================
TEST_F (EditorTest, EveryControlMovesExactlyItsOwnParameter)
{
    // Counts how many controls move each ID. The totals are checked against the expected bindings
    // at the end.
    std::map<juce::String, int> bindings;
    for (auto [control, id] : boundControls())
    {
        // Each control must change exactly one parameter, the one the catalog gives it.
        const auto changed = pushAndCollect (*control);
        EXPECT_EQ (changed, std::set<juce::String>{ juce::String (id) }) << id;
        ++bindings[id];
    }

    // Lanes 2..4 are reached through the lane controls after a lane switch.
    std::vector<juce::Component*> laneControls;
    // The lane controls are picked out by their lane-1 IDs, which carry no lane number
    // ("manualTempo" against "manualTempo2").
    for (auto [control, id] : boundControls())
        if (juce::String (id) == "manualTempo" || juce::String (id) == "swing" || juce::String (id) == "transpose"
            || juce::String (id) == "slideTime" || juce::String (id) == "sequencerOn" || juce::String (id) == "hostSync"
            || juce::String (id) == "division" || juce::String (id) == "pattern" || juce::String (id) == "variation"
            || juce::String (id) == "playMode" || juce::String (id) == "patternLength")
            laneControls.push_back (control);
    // Eleven controls follow the selected lane. A change to that set has to be matched here and in
    // LaneSwitchRebindsTheLaneControls.
    ASSERT_EQ (laneControls.size(), 11u);
    // Lane indexes 1..3 are lanes 2..4. After each switch, every lane control must write exactly
    // one parameter of that lane.
    for (int lane = 1; lane < 4; ++lane)
    {
        editor->selectSequencerLane (lane);
        for (auto* control : laneControls)
        {
            const auto changed = pushAndCollect (*control);
            EXPECT_EQ (changed.size(), 1u) << "lane " << lane;
            for (const auto& id : changed)
            {
                // For lane index 2 the suffix is "3": "manualTempo3" ends with it, and
                // "sequencer3On" contains "3On".
                EXPECT_TRUE (id.endsWith (juce::String (lane + 1)) || id.contains (juce::String (lane + 1) + "On"))
                    << id;
                ++bindings[id];
            }
        }
    }

    // Every parameter has a control except "quality" and the four wavetable
    // indexes, which the bank and table boxes set; the five shared filter
    // controls have one on PERFORMANCE and one on FILTERS, "accent" a third.
    const std::set<juce::String> withoutControl{ "quality", "wavetable", "wavetableB", "wavetableC", "wavetableD" };
    const std::map<juce::String, int> shared{
        { "cutoff", 2 }, { "resonance", 2 }, { "envMod", 2 }, { "decay", 2 }, { "accent", 3 }
    };
    // Each ID expects 0 controls if it is in withoutControl, its shared count if shared, and 1
    // otherwise. bindings[id] inserts 0 for an ID no control moved, so an unbound parameter fails
    // with 0.
    for (auto* p : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
        const int expected = withoutControl.count (id) ? 0 : (shared.count (id) ? shared.at (id) : 1);
        EXPECT_EQ (bindings[id], expected) << id;
    }
}

TEST_F (EditorTest, WavetableBoxesWriteOnlyTheirOscillatorsTable)
{
    // Not bound by attachments: their change handlers set the wavetable index.
    const std::pair<int, const char*> boxes[] = {
        { bankBoxA, "wavetable" }, { bankBoxD, "wavetableD" }, { tableBoxA, "wavetable" }, { tableBoxC, "wavetableC" }
    };
    // Each box must change only its own oscillator's wavetable index. Bank box A and table box A
    // both write "wavetable".
    for (const auto& [b, id] : boxes)
        EXPECT_EQ (pushAndCollect (Access::box (*editor, b)), std::set<juce::String>{ id }) << b;
}

TEST_F (EditorTest, CaptionsNameTheParameterTheyMove)
{
    struct Case
    {
        int page;
        const char* caption;
        const char* id;
    };
    const Case cases[] = { { performancePage, "OUT ASYM", "outputAsymmetry" },
                           { performancePage, "ACID", "macroAcid" },
                           { osc12Page, "MORPH A", "wavetablePosition" },
                           { osc34Page, "SEMI D", "oscDSemitone" },
                           { osc34Page, "OSC 3 TUNE", "osc3Tune" },
                           { filtersPage, "LOW BODY", "bodyComp" },
                           { filtersPage, "KEY TRACK", "filterKeyTrack" },
                           { filtersPage, "F2 RES", "filter2Resonance" },
                           { filterModPage, "MOTION DEPTH", "filterLfoDepth" },
                           { filterModPage, "ACC > VCA", "accentVca" },
                           { distMasterPage, "DIST LEVEL", "driveLevel" },
                           { distMasterPage, "TONE", "driveTone" } };
    // Captions repeat across pages, so the knob is found by a caption that is visible on the
    // selected page. Captions of hidden pages are skipped.
    for (const auto& c : cases)
    {
        editor->setPage (c.page);
        juce::Slider* knob = nullptr;
        for (int i = 0; i < numFixedKnobs; ++i)
        {
            auto& caption = Access::fixedKnobCaption (*editor, i);
            if (caption.isVisible() && caption.getText() == c.caption)
                knob = &Access::fixedKnob (*editor, i);
        }
        ASSERT_NE (knob, nullptr) << c.caption;
        EXPECT_TRUE (knob->isVisible());
        EXPECT_EQ (pushAndCollect (*knob), std::set<juce::String>{ c.id }) << c.caption;
    }
}

TEST_F (EditorTest, BoxesHoldExactlyTheirParametersChoices)
{
    // A bound box has one item per choice of its parameter, so its item count equals getNumSteps.
    for (auto [control, id] : boundControls())
    {
        if (auto* box = dynamic_cast<juce::ComboBox*> (control))
        {
            EXPECT_EQ (box->getNumItems(), param (id).getNumSteps()) << id;
        }
    }

    // The box shows its own upper-case texts and the parameter's current choice.
    EXPECT_EQ (Access::box (*editor, filterModelBox).getItemText (0), "VANTOR DIODE LP");
    EXPECT_EQ (Access::box (*editor, filterModelBox).getText(), "VANTOR DIODE LP");
    EXPECT_EQ (Access::box (*editor, filter2ModelBox).getText(), "HIGH PASS");
    EXPECT_EQ (Access::box (*editor, patternBox).getItemText (7), "PATTERN 8");
    // Item IDs are index + 1: "PATTERN 8" is index 7 with ID 8. This leaves ID 0, which a ComboBox
    // uses for "nothing selected".
    EXPECT_EQ (Access::box (*editor, patternBox).getItemId (7), 8);
    EXPECT_EQ (Access::envelope (*editor, 0).routeBoxes[0].getItemText (111), "FX4 MIX");
}

TEST_F (EditorTest, AccentMovesAllThreeAccentKnobs)
{
    // These are the performance, filters and sequencer knobs, all three bound to "accent". Moving
    // one must move the others through the shared parameter.
    auto& performance = Access::fixedKnob (*editor, 5);
    auto& filters = Access::fixedKnob (*editor, firstFilterKnob + 4);
    auto& amount = Access::fixedKnob (*editor, firstSequencerKnob + 3);
    ASSERT_EQ (Access::fixedKnobCaption (*editor, 5).getText(), "ACCENT");
    ASSERT_EQ (Access::fixedKnobCaption (*editor, firstSequencerKnob + 3).getText(), "ACCENT AMOUNT");

    performance.setValue (0.9, juce::sendNotificationSync);
    EXPECT_NEAR (filters.getValue(), 0.9, 1.0e-6);
    EXPECT_NEAR (amount.getValue(), 0.9, 1.0e-6);
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("accent")->load(), 0.9f, 1.0e-6f);
}

TEST_F (EditorTest, ValueTextsShowFromTheStart)
{
    // Defaults: master tune 0, cutoff 850 Hz, filter 2 cutoff 2400 Hz.
    EXPECT_EQ (labelTextOf (Access::fixedKnob (*editor, 0)), "0 cents");
    EXPECT_EQ (labelTextOf (Access::fixedKnob (*editor, 1)), "850 Hz");
    EXPECT_EQ (labelTextOf (Access::fixedKnob (*editor, firstFilterKnob)), "850 Hz");
    EXPECT_EQ (labelTextOf (Access::fixedKnob (*editor, firstFilterKnob + 10)), "2.40 kHz");
}

TEST_F (EditorTest, TypedKilohertzSetTheCutoffInHertz)
{
    auto& cutoff = Access::fixedKnob (*editor, 1);
    // getValueFromText reads the kHz text and returns Hz, so "3.00 kHz" gives 3000. The parameter
    // stores Hz, and the box shows the value again in the same form.
    cutoff.setValue (cutoff.getValueFromText ("3.00 kHz"), juce::sendNotificationSync);
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("cutoff")->load(), 3000.0f, 1.0f);
    EXPECT_EQ (labelTextOf (cutoff), "3.00 kHz");

    auto& tune = Access::fixedKnob (*editor, 0);
    tune.setValue (tune.getValueFromText ("-13 cents"), juce::sendNotificationSync);
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("masterTune")->load(), -13.0f, 1.0e-4f);
}

//==============================================================================
TEST_F (EditorTest, RegistryHoldsEachModulatedKnobOnceAcrossLaneSwitches)
{
    // Checks that the registry holds 105 entries, one per control, each with an ID, and that the
    // tempo and slide-time knobs point at the given lane's IDs.
    auto checkRegistry = [this] (int lane)
    {
        const auto& registry = Access::registry (*editor);
        EXPECT_EQ (registry.size(), 105u);
        std::set<juce::Component*> controls;
        for (const auto& target : registry)
        {
            EXPECT_TRUE (controls.insert (target.control).second) << "one entry per control";
            EXPECT_NE (target.parameterId, nullptr);
        }
        const char* tempoIds[4] = { "manualTempo", "manualTempo2", "manualTempo3", "manualTempo4" };
        const char* slideIds[4] = { "slideTime", "slideTime2", "slideTime3", "slideTime4" };
        for (const auto& target : registry)
        {
            if (target.control == &Access::fixedKnob (*editor, firstSequencerKnob))
            {
                EXPECT_STREQ (target.parameterId, tempoIds[lane]);
            }
            if (target.control == &Access::fixedKnob (*editor, 10))
            {
                EXPECT_STREQ (target.parameterId, slideIds[lane]);
            }
        }
    };

    checkRegistry (0);
    // Fifty switches cycle through lanes 1, 2, 3, 0 and end on 50 % 4 = 2, the third lane. The
    // size must still be 105, so rebinding replaces entries and does not append them.
    for (int i = 1; i <= 50; ++i)
        editor->selectSequencerLane (i % 4);
    checkRegistry (50 % 4);

    // Tuning knobs of oscillators 2..4 and DADORAR's START are no destinations.
    for (const auto& target : Access::registry (*editor))
    {
        // firstTuningKnob + 5 is OSC 2 TUNE (see AnchorRectanglesOfThePages) and knobs[0] of layer
        // 0 is START. Neither may be registered.
        EXPECT_NE (target.control, &Access::fixedKnob (*editor, firstTuningKnob + 5));
        EXPECT_NE (target.control, &Access::dadorarLayer (*editor, 0).knobs[0]);
    }
}

TEST_F (EditorTest, RegistryKeepsIdsThatOutliveTheCaller)
{
    // The probe outlives the block below, while the ID string does not.
    juce::Slider probe;
    {
        // An ID built at run time, gone after this block.
        std::string id = std::string ("fx") + std::to_string (3) + "B";
        // The string's buffer is freed at the end of the block. The entry must therefore end up
        // pointing at the destination table's own string, as checked below.
        editor->registerModulationTarget (&probe, id.c_str());
    }
    const auto& registry = Access::registry (*editor);
    // The 105 built-in entries plus the probe.
    ASSERT_EQ (registry.size(), 106u);
    EXPECT_EQ (registry.back().control, &probe);
    EXPECT_EQ (registry.back().parameterId,
               tarnwell::modulationDestinations[tarnwell::findModulationDestination ("fx3B")].parameterId);

    // Registering again replaces; an ID that is no destination is never appended
    // and clears an existing entry's ID.
    editor->registerModulationTarget (&probe, "cutoff");
    EXPECT_STREQ (registry.back().parameterId, "cutoff");
    EXPECT_EQ (registry.size(), 106u);
    // "quality" is no modulation destination, so the probe's entry keeps its place but its ID
    // becomes null.
    editor->registerModulationTarget (&probe, "quality");
    EXPECT_EQ (registry.back().parameterId, nullptr);
    juce::Slider other;
    // A new control with a non-destination ID, or with a null ID, is not appended.
    editor->registerModulationTarget (&other, "dadorar1Start");
    editor->registerModulationTarget (&other, nullptr);
    EXPECT_EQ (registry.size(), 106u);
}

TEST_F (EditorTest, LaneSwitchRebindsTheLaneControls)
{
    // The lane-3 parameters are set before the switch, so the switch itself has to read them into
    // the controls.
    param ("manualTempo3").setValueNotifyingHost (param ("manualTempo3").convertTo0to1 (97.0f));
    param ("pattern3").setValueNotifyingHost (param ("pattern3").convertTo0to1 (5.0f));
    param ("variation3").setValueNotifyingHost (param ("variation3").convertTo0to1 (2.0f));
    param ("patternLength3").setValueNotifyingHost (param ("patternLength3").convertTo0to1 (1.0f)); // 8 steps

    // Calling the button's onClick as a click would. Button index 2 selects lane index 2.
    Access::seqOscButton (*editor, 2).onClick();
    ASSERT_EQ (editor->getSelectedLane(), 2);

    // The step editor shows lane 3's memory (pattern 5, variation 2) and length at
    // once, not only after the next refresh.
    EXPECT_EQ (Access::sequencerPanel (*editor).getPatternMemory(), (5 - 1) * 8 + (2 - 1));
    EXPECT_EQ (Access::sequencerPanel (*editor).getPatternLength(), 8);

    auto& tempo = Access::fixedKnob (*editor, firstSequencerKnob);
    EXPECT_NEAR (tempo.getValue(), 97.0, 0.05);
    EXPECT_EQ (Access::box (*editor, patternBox).getSelectedId(), 5);
    EXPECT_EQ (Access::seqOscButton (*editor, 2).findColour (juce::TextButton::buttonColourId),
               juce::Colour (0xffff983d));
    EXPECT_EQ (Access::seqOscButton (*editor, 0).findColour (juce::TextButton::buttonColourId),
               juce::Colour (0xff202832));

    struct Case
    {
        juce::Component* control;
        const char* id;
    };
    // After the switch, every lane control must write its lane-3 parameter and nothing else.
    const Case cases[] = { { &tempo, "manualTempo3" },
                           { &Access::fixedKnob (*editor, firstSequencerKnob + 1), "swing3" },
                           { &Access::fixedKnob (*editor, firstSequencerKnob + 2), "transpose3" },
                           { &Access::fixedKnob (*editor, 10), "slideTime3" },
                           { &Access::toggle (*editor, seqOnToggle), "sequencer3On" },
                           { &Access::toggle (*editor, hostSyncToggle), "hostSync3" },
                           { &Access::box (*editor, stepDivisionBox), "division3" },
                           { &Access::box (*editor, patternBox), "pattern3" },
                           { &Access::box (*editor, variationBox), "variation3" },
                           { &Access::box (*editor, playModeBox), "playMode3" },
                           { &Access::box (*editor, patternLengthBox), "patternLength3" } };
    for (const auto& c : cases)
        EXPECT_EQ (pushAndCollect (*c.control), std::set<juce::String>{ c.id }) << c.id;
}

//==============================================================================
TEST_F (EditorTest, EachPageShowsOnlyItsOwnControls)
{
    // A slider counts as rotary or linear by its style; the route amount bars are the linear ones.
    struct Counts
    {
        int rotary, linear, boxes, toggles, buttons, labels;
    };
    // Per page, from the page's catalog: knobs, route bars, boxes, toggles,
    // text buttons and captions (the top bar and the page buttons not counted).
    const Counts expected[numPages] = {
        { 16, 0, 0, 0, 0, 16 }, { 18, 0, 6, 8, 0, 18 }, { 18, 0, 6, 8, 0, 18 }, { 19, 0, 0, 7, 1, 19 },
        { 19, 0, 0, 7, 1, 19 }, { 14, 0, 3, 1, 0, 17 }, { 7, 0, 3, 0, 0, 10 },  { 6, 4, 4, 3, 7, 10 },
        { 3, 4, 6, 2, 8, 9 },   { 4, 0, 5, 2, 4, 9 },   { 20, 0, 8, 4, 0, 24 }, { 5, 0, 1, 2, 0, 5 },
    };
    for (int page = 0; page < numPages; ++page)
    {
        editor->setPage (page);
        Counts counts{};
        for (auto* c : editor->getChildren())
        {
            // Only the top-level children the editor currently shows are counted.
            if (! c->isVisible() || c->getY() < 100) // top bar and page buttons
                continue;
            // The type checks run in this order, so each child is counted once under its first
            // matching type.
            if (auto* s = dynamic_cast<juce::Slider*> (c))
                ++(s->isRotary() ? counts.rotary : counts.linear);
            else if (dynamic_cast<juce::ComboBox*> (c))
                ++counts.boxes;
            else if (dynamic_cast<juce::ToggleButton*> (c))
                ++counts.toggles;
            else if (dynamic_cast<juce::TextButton*> (c))
                ++counts.buttons;
            else if (dynamic_cast<juce::Label*> (c))
                ++counts.labels;
        }
        EXPECT_EQ (counts.rotary, expected[page].rotary) << "page " << page;
        EXPECT_EQ (counts.linear, expected[page].linear) << "page " << page;
        EXPECT_EQ (counts.boxes, expected[page].boxes) << "page " << page;
        EXPECT_EQ (counts.toggles, expected[page].toggles) << "page " << page;
        EXPECT_EQ (counts.buttons, expected[page].buttons) << "page " << page;
        EXPECT_EQ (counts.labels, expected[page].labels) << "page " << page;

        // The top bar and the page buttons stay, and so do the tooltip window's and resizer's states.
        EXPECT_TRUE (Access::presetBox (*editor).isVisible());
        // All page buttons stay visible on every page.
        for (int k = 0; k < numPages; ++k)
            EXPECT_TRUE (Access::pageButton (*editor, k).isVisible());
        EXPECT_TRUE (Access::resizer (*editor)->isVisible());
    }
}

TEST_F (EditorTest, VisibleControlsStayOnTheCanvasWithoutOverlapping)
{
    for (int page = 0; page < numPages; ++page)
    {
        editor->setPage (page);
        std::vector<juce::Component*> shown;
        // The resizer and the tooltip window are kept out of the overlap check.
        for (auto* c : editor->getChildren())
            if (c->isVisible() && c != Access::resizer (*editor) && c != &Access::tooltipWindow (*editor))
                shown.push_back (c);

        for (size_t i = 0; i < shown.size(); ++i)
        {
            const auto bounds = shown[i]->getBounds();
            // Bounds are compared with the design canvas because layout stays in design
            // coordinates and scaling is applied by transform (see
            // ScaleTransformAtTheSmallestWindow).
            EXPECT_TRUE (juce::Rectangle<int> (0, 0, 1180, 820).contains (bounds))
                << "page " << page << " " << bounds.toString();
            // Each pair is compared once, j > i. Any intersection of two visible controls fails.
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE (bounds.intersects (shown[j]->getBounds()))
                    << "page " << page << ": " << bounds.toString() << " and " << shown[j]->getBounds().toString();
        }
    }
}

TEST_F (EditorTest, PageRequestsAreClamped)
{
    // 12 is clamped to 11, the last page, where the limit toggle is shown and the PERFORMANCE
    // knobs are hidden. −3 is clamped to 0.
    editor->setPage (12);
    EXPECT_EQ (editor->getCurrentPage(), 11);
    EXPECT_TRUE (Access::toggle (*editor, limitToggle).isVisible());
    EXPECT_FALSE (Access::fixedKnob (*editor, 0).isVisible());

    editor->setPage (-3);
    EXPECT_EQ (editor->getCurrentPage(), 0);
    EXPECT_TRUE (Access::fixedKnob (*editor, 0).isVisible());
    EXPECT_FALSE (Access::toggle (*editor, limitToggle).isVisible());
}

TEST_F (EditorTest, OnlyTheSelectedEnvelopeAndLfoAreShown)
{
    editor->setPage (envelopesPage);
    // All five select buttons stay visible, but only envelope 2's editing controls are shown.
    editor->selectEnvelope (2);
    for (int k = 0; k < 5; ++k)
    {
        auto& env = Access::envelope (*editor, k);
        EXPECT_TRUE (env.selectButton.isVisible());
        EXPECT_EQ (env.attack.isVisible(), k == 2) << k;
        EXPECT_EQ (env.routeAmounts[3].isVisible(), k == 2) << k;
        EXPECT_EQ (env.clearButton.isVisible(), k == 2) << k;
    }
    // The selected envelope takes the shared column position. Envelope 1 lands on the same
    // rectangle later.
    EXPECT_EQ (Access::envelope (*editor, 2).attack.getBounds(), juce::Rectangle<int> (324, 432, 72, 76));

    // 9 is clamped to 4, the last envelope.
    editor->selectEnvelope (9);
    EXPECT_EQ (editor->getSelectedEnvelope(), 4);
    EXPECT_TRUE (Access::envelope (*editor, 4).drawTime.isVisible());
    EXPECT_FALSE (Access::envelope (*editor, 2).drawTime.isVisible());
    EXPECT_EQ (Access::envelope (*editor, 4).selectButton.findColour (juce::TextButton::buttonColourId),
               juce::Colour (0xffff983d));

    // On the LFOs page an envelope selection shows nothing new but recolours its button.
    editor->setPage (lfosPage);
    editor->selectEnvelope (1);
    EXPECT_FALSE (Access::envelope (*editor, 1).attack.isVisible());
    EXPECT_EQ (Access::envelope (*editor, 1).selectButton.findColour (juce::TextButton::buttonColourId),
               juce::Colour (0xffff983d));
    // The LFO select buttons use a different selected colour from the envelope buttons.
    editor->selectLfo (3);
    EXPECT_TRUE (Access::lfo (*editor, 3).rate.isVisible());
    EXPECT_FALSE (Access::lfo (*editor, 0).rate.isVisible());
    EXPECT_EQ (Access::lfo (*editor, 3).selectButton.findColour (juce::TextButton::buttonColourId),
               juce::Colour (0xff55c8ff));

    // Back on ENVELOPES, envelope 2 sits in the columns.
    editor->setPage (envelopesPage);
    EXPECT_TRUE (Access::envelope (*editor, 1).attack.isVisible());
    EXPECT_EQ (Access::envelope (*editor, 1).attack.getBounds(), juce::Rectangle<int> (324, 432, 72, 76));
    EXPECT_FALSE (Access::envelope (*editor, 4).attack.isVisible());
}

TEST_F (EditorTest, FxCaptionsFollowTheEffectCategory)
{
    struct Case
    {
        int itemIndex;
        const char* captions[4];
    };
    // Every row here fits category = item index / 10 kept within 0..9. For example, 47 gives 4,
    // 150 gives 9 and −1 gives 0.
    const Case cases[] = {
        { 0, { "TIME", "FEEDBACK", "TONE", "STEREO" } },  { 9, { "TIME", "FEEDBACK", "TONE", "STEREO" } },
        { 10, { "TIME", "FEEDBACK", "AGE", "WOW" } },     { 23, { "SIZE", "DECAY", "DAMP", "WIDTH" } },
        { 47, { "RATE", "DEPTH", "FEEDBACK", "WIDTH" } }, { 99, { "WIDTH", "TIME", "TONE", "MOTION" } }
    };
    auto& fx = Access::fxSlot (*editor, 1);
    for (const auto& c : cases)
    {
        fx.typeBox.setSelectedItemIndex (c.itemIndex, juce::sendNotificationSync);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ (fx.captions[k].getText(), c.captions[k]) << c.itemIndex;
        // The fifth caption is "MIX" for every category.
        EXPECT_EQ (fx.captions[4].getText(), "MIX");
    }

    // Nothing selected counts as the first category.
    fx.typeBox.setSelectedId (0, juce::dontSendNotification);
    editor->updateFxSlotCaptions (1);
    EXPECT_EQ (fx.captions[0].getText(), "TIME");
    EXPECT_EQ (fx.captions[2].getText(), "TONE");

    struct IndexCase
    {
        int index, category;
    };
    for (auto c : { IndexCase{ -1, 0 }, { 0, 0 }, { 9, 0 }, { 10, 1 }, { 23, 2 }, { 47, 4 }, { 99, 9 }, { 150, 9 } })
        EXPECT_EQ (fxCategoryForItemIndex (c.index), c.category) << c.index;
}

TEST_F (EditorTest, FxCaptionsOfAReverbSlotShowOnOpening)
{
    // Slot 2's default program is a reverb (category 2).
    const int category = fxCategoryForItemIndex (Access::fxSlot (*editor, 1).typeBox.getSelectedItemIndex());
    EXPECT_EQ (Access::fxSlot (*editor, 1).captions[0].getText(), fxParameterCaptions[category][0]);
    EXPECT_NE (Access::fxSlot (*editor, 1).captions[0].getText(), "A");
}

//==============================================================================
TEST_F (EditorTest, ScaleTransformAtTheSmallestWindow)
{
    // The smallest window, 0.75 x design. The resizer is not scaled and sits 18 px square in the
    // window corner: 885 − 18 = 867 and 615 − 18 = 597.
    editor->setSize (885, 615);
    auto* resizer = Access::resizer (*editor);
    ASSERT_NE (resizer, nullptr);
    EXPECT_TRUE (resizer->getTransform().isIdentity());
    EXPECT_EQ (resizer->getBounds(), juce::Rectangle<int> (867, 597, 18, 18));
    EXPECT_TRUE (Access::tooltipWindow (*editor).getTransform().isIdentity());

    const float scale = 885.0f / 1180.0f; // the width decides: 615 / 820 is the same
    const auto expected = juce::AffineTransform::scale (scale);
    for (auto* c : editor->getChildren())
    {
        // Every other child shares the same scale transform. The resizer, the tooltip window and
        // the splash are left out.
        if (c != resizer && c != &Access::tooltipWindow (*editor) && c != Access::splash (*editor))
        {
            EXPECT_EQ (c->getTransform(), expected);
        }
    }

    // The PERFORMANCE knob row starts at design x 199, in the window at that times the scale.
    auto& masterTune = Access::fixedKnob (*editor, 0);
    // Bounds stay in design coordinates. Only the transform moves the knob, so 199 maps to 149.25
    // and 232 to 174.
    EXPECT_EQ (masterTune.getBounds(), juce::Rectangle<int> (199, 232, 82, 92));
    float x = 199.0f, y = 232.0f;
    masterTune.getTransform().transformPoint (x, y);
    EXPECT_FLOAT_EQ (x, 199.0f * scale);
    EXPECT_FLOAT_EQ (y, 232.0f * scale);

    // At 1180 x 900 the scale is 1, the smaller of 1180 / 1180 and 900 / 820. At the 1770 x 1230
    // limit it is 1.5.
    editor->setSize (1180, 900);
    EXPECT_EQ (masterTune.getTransform(), juce::AffineTransform::scale (1.0f));
    editor->setSize (1770, 1230);
    EXPECT_EQ (masterTune.getTransform(), juce::AffineTransform::scale (1.5f));
}

TEST_F (EditorTest, AnchorRectanglesOfThePages)
{
    struct Case
    {
        int page;
        juce::Component* control;
        juce::Rectangle<int> bounds;
    };
    auto& e = *editor;
    // Design-coordinate rectangles of one control per page. Each must also be visible once its
    // page is selected.
    const Case cases[] = {
        { performancePage, &Access::fixedKnob (e, 6), { 72, 548, 82, 92 } },                 // CONDITION
        { performancePage, &Access::fixedKnobCaption (e, 15), { 1026, 530, 82, 18 } },       // SPACE caption
        { osc12Page, &Access::fixedKnob (e, firstOscillatorKnob + 4), { 84, 440, 82, 92 } }, // LEVEL B
        { osc12Page, &Access::fixedKnob (e, firstTuningKnob + 5), { 643, 656, 82, 92 } },    // OSC 2 TUNE
        { osc34Page, &Access::toggle (e, firstTuningToggle + 11), { 927, 602, 86, 28 } },    // GLIDE ON of 4
        { dadorar2Page, &Access::dadorarLayer (e, 1).knobs[13], { 1062, 448, 70, 82 } },     // RELEASE
        { dadorar1Page, &Access::dadorarLayer (e, 0).knobs[18], { 780, 644, 92, 92 } },      // STEREO SPREAD
        { filtersPage, &Access::fixedKnob (e, firstFilterKnob + 8), { 708, 252, 82, 92 } },  // PRE DRIVE
        { filtersPage, &Access::fixedKnob (e, firstFilterKnob + 10), { 318, 606, 82, 92 } }, // F2 CUTOFF
        { filterModPage, &Access::fixedKnob (e, firstFilterModKnob + 1), { 189, 544, 82, 92 } },
        { lfosPage, &Access::lfo (e, 0).shapeBox, { 734, 442, 146, 28 } },
        { lfosPage, &Access::lfo (e, 0).routeAmounts[3], { 657, 672, 330, 22 } },
        { sequencerPage, &Access::seqOscButton (e, 3), { 758, 136, 150, 28 } },
        { multiFxPage, &Access::fxSlot (e, 3).knobs[4], { 1024, 518, 82, 92 } },
        { distMasterPage, &Access::fixedKnob (e, firstDistortionKnob + 3), { 550, 238, 82, 92 } },
    };
    for (const auto& c : cases)
    {
        editor->setPage (c.page);
        EXPECT_EQ (c.control->getBounds(), c.bounds) << "page " << c.page;
        EXPECT_TRUE (c.control->isVisible()) << "page " << c.page;
    }
}

TEST_F (EditorTest, PaintsBackgroundAndPanels)
{
    editor->setPage (distMasterPage);
    const auto image = tarnwell::testing::paintToImage (*editor);
    // Inside the SIGNAL FLOW panel, away from its text; and the background below it.
    EXPECT_TRUE (tarnwell::testing::colourNear (image.getPixelAt (60, 700), juce::Colour (0xff151b22)));
    EXPECT_TRUE (tarnwell::testing::colourNear (image.getPixelAt (600, 808), juce::Colour (0xff171c23)));
    EXPECT_TRUE (tarnwell::testing::colourNear (image.getPixelAt (5, 50), juce::Colour (0xff090c10)));

    // At half the canvas the same panel point lands scaled.
    editor->setSize (885, 615);
    const auto small = tarnwell::testing::paintToImage (*editor);
    EXPECT_TRUE (tarnwell::testing::colourNear (small.getPixelAt (45, 525), juce::Colour (0xff151b22)));
}

TEST (EditorLifetime, OpensAndClosesRepeatedlyOnOneProcessor)
{
    TarnwellAudioProcessor processor;
    for (int i = 0; i < 20; ++i)
    {
        // The previous editor was deleted at the end of the last pass, so each call creates a new
        // editor. getActiveEditor must point at the current one.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<TarnwellAudioProcessorEditor*> (editor.get()), nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
    }
}
