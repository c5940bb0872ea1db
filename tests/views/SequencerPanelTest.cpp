/*
 * Drives a SequencerPanel built on a PatternStore that holds the factory patterns, and checks the
 * store words and painted pixels that result. Input comes through the panel's own child controls,
 * direct mouseDown calls and its setters. The fixture finds each control among the panel's direct
 * children by its first item, its button text or the start of its tooltip. It then fires the
 * control synchronously, so the handler has written the store before the test reads it. Most tests
 * first select a step by clicking its grid column, because the step controls show and edit only
 * the selected step.
 */
#include "views/SequencerPanel.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/ViewTestSupport.h"

namespace tarnwell
{
namespace
{
    namespace vt = tarnwell::testing;

    // The click coordinates and expected control bounds below hold for this size; tests that
    // resize the panel give their own numbers.
    constexpr int editorWidth = 1096, editorHeight = 408;

    /** A word with one field replaced by a raw value the store's setStep would
        never write (shift and width as the step word packs them). */
    StepWord withRawField (StepWord word, int shift, StepWord mask, StepWord value)
    {
        // Clears the field's bits, then ORs in the value cut to the mask. Example: shift 7, mask
        // 0x7 and value 7 set bits 7 to 9 and leave every other bit of the word as it was.
        return (word & ~(mask << shift)) | ((value & mask) << shift);
    }

    SequencerStep makeStep (int note, int octave, bool active, bool accent, bool slide, bool tie, int gate,
                            int probability, int ratchet)
    {
        return { note, octave, active, accent, slide, tie, gate, probability, ratchet };
    }

    std::array<StepWord, 64> wordsOf (const PatternStore& store, int memory)
    {
        // Reads all 64 steps, not only those inside the pattern length, so a comparison also
        // catches writes past the length.
        std::array<StepWord, 64> words{};
        for (int s = 0; s < 64; ++s)
            words[(size_t) s] = store.getStepWord (memory, s);
        return words;
    }

    template <typename Control>
    Control& findControl (juce::Component& panel, const std::function<bool (Control&)>& matches)
    {
        // Only direct children are searched, and the first match wins. A missing control throws,
        // so the test errors out instead of using a bad reference.
        for (auto* child : panel.getChildren())
            if (auto* c = dynamic_cast<Control*> (child); c != nullptr && matches (*c))
                return *c;
        throw std::runtime_error ("control not found");
    }

    juce::ComboBox& boxListing (juce::Component& panel, const juce::String& firstItem)
    {
        // Boxes are told apart by the text of their first item, so that text has to differ between
        // the panel's combo boxes.
        return findControl<juce::ComboBox> (panel, [&] (juce::ComboBox& b) { return b.getItemText (0) == firstItem; });
    }

    juce::Button& buttonNamed (juce::Component& panel, const juce::String& text)
    {
        // Matches the button's text exactly, so "ROTATE >" and "ROTATE <" are found as two
        // different buttons.
        return findControl<juce::Button> (panel, [&] (juce::Button& b) { return b.getButtonText() == text; });
    }

    juce::Slider& sliderWithTooltip (juce::Component& panel, const juce::String& start)
    {
        // A slider is named by the opening words of its tooltip; the first slider whose tooltip
        // starts that way is returned.
        return findControl<juce::Slider> (panel, [&] (juce::Slider& s) { return s.getTooltip().startsWith (start); });
    }

    /** The look the editor window installs: the framework's default look with its
        combo-box and slider text-box colours changed. */
    struct WindowLikeLook : juce::LookAndFeel_V4
    {
        WindowLikeLook()
        {
            setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffe5e7eb));
            setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
            setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff161a20));
            setColour (juce::ComboBox::textColourId, juce::Colour (0xffe5e7eb));
        }
    };

    /** A panel at the editor's size on a store holding the factory patterns. */
    class SequencerPanelTest : public ::testing::Test
    {
    public: // the write-through table drives the controls from lambdas
        SequencerPanelTest()
        {
            // Factory patterns are loaded before the panel exists, so the panel's first refresh
            // already shows factory pattern 0.
            store->loadFactoryPatterns();
            panel = std::make_unique<SequencerPanel> (*store);
            // Sizing lays out the grid and the control rows that the click and bounds checks
            // depend on.
            panel->setSize (editorWidth, editorHeight);
        }

        // Calls mouseDown directly with an event at panel-local coordinates, so selection is
        // tested without a message loop or a real mouse.
        void click (float x, float y) { panel->mouseDown (vt::mouseEventAt (*panel, { x, y })); }

        /** Clicks the middle of the cell in grid column (0..15). */
        void clickColumn (int column) { click (12.0f + 67.25f * (float) column + 30.0f, 80.0f); }

        juce::ComboBox& bankBox() { return boxListing (*panel, "STEPS 1-16"); }
        // The note box's ids are the note minus 23. Its first item, C0, is note 24, and with 73
        // items its last, C6, is note 96.
        juce::ComboBox& noteBox() { return boxListing (*panel, "C0"); }
        // Octave ids 1 to 5 list -2 to +2, so id 4 is +1 and id 3 is 0.
        juce::ComboBox& octaveBox() { return boxListing (*panel, "-2"); }
        juce::ComboBox& ratchetBox() { return boxListing (*panel, "1x"); }
        // The key box's id is the root key plus one: id 3 is D, which is root key 2.
        juce::ComboBox& keyBox() { return boxListing (*panel, "C"); }
        juce::ComboBox& scaleBox() { return boxListing (*panel, "NATURAL MINOR"); }
        juce::ComboBox& styleBox() { return boxListing (*panel, "PEAK-TIME"); }
        juce::Slider& gateSlider() { return sliderWithTooltip (*panel, "Length of the selected step gate"); }
        juce::Slider& probabilitySlider() { return sliderWithTooltip (*panel, "Chance that"); }
        // Calls the button's onClick directly, which skips the button's own click handling. An
        // empty onClick would throw std::bad_function_call.
        void press (const juce::String& tool) { buttonNamed (*panel, tool).onClick(); }
        void toggle (const juce::String& name, bool on)
        {
            // With sendNotificationSync the button's change handler runs before this returns, so
            // the store is already written.
            buttonNamed (*panel, name).setToggleState (on, juce::sendNotificationSync);
        }

        juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

        // The store is declared before the panel, so the panel is destroyed first and never
        // outlives the store it was built on.
        std::unique_ptr<PatternStore> store = std::make_unique<PatternStore>();
        std::unique_ptr<SequencerPanel> panel;
    };
} // namespace

//==============================================================================
TEST_F (SequencerPanelTest, StartsOnMemory0Step0OfTheStore)
{
    // A new panel shows memory 0 at length 16, with bank 0 and step 0 selected.
    EXPECT_EQ (panel->getPatternMemory(), 0);
    EXPECT_EQ (panel->getPatternLength(), 16);
    EXPECT_EQ (panel->getVisibleBank(), 0);
    EXPECT_EQ (panel->getSelectedStep(), 0);

    // Factory pattern 0 opens with note 58 (A#2) at 75 % on every step.
    EXPECT_EQ (noteBox().getSelectedId(), 58 - 23);
    EXPECT_EQ (noteBox().getText(), "A#2");
    EXPECT_EQ (octaveBox().getText(), "0");
    EXPECT_TRUE (buttonNamed (*panel, "GATE").getToggleState());
    EXPECT_FALSE (buttonNamed (*panel, "ACCENT").getToggleState());
    EXPECT_EQ (gateSlider().getValue(), 75.0);
    EXPECT_EQ (probabilitySlider().getValue(), 100.0);
    EXPECT_EQ (ratchetBox().getText(), "1x");
    EXPECT_EQ (keyBox().getText(), "C");
    EXPECT_EQ (scaleBox().getText(), "NATURAL MINOR");
    EXPECT_EQ (styleBox().getText(), "PEAK-TIME");
    EXPECT_EQ (bankBox().getText(), "STEPS 1-16");
    // The 73 items are one per semitone from note 24 to note 96.
    EXPECT_EQ (noteBox().getNumItems(), 73);
    EXPECT_EQ (noteBox().getItemText (72), "C6");
}

//==============================================================================
TEST_F (SequencerPanelTest, EachControlWritesOnlyItsOwnField)
{
    // Each case stores a word at the selected step, drives one control, and gives the whole step
    // that should be read back.
    struct Case
    {
        const char* what;
        StepWord stored;
        std::function<void (SequencerPanelTest&)> edit;
        SequencerStep expected;
    };
    // Note 10 lies below the note box's first item, note 24. A control that rewrote the note from
    // the box would change it, so each case also checks that the note stays 10.
    const auto base = makeStep (10, -1, true, false, false, true, 40, 60, 2);
    // Copies base and applies one change, so each expected step differs from base in exactly one
    // field.
    const auto basePlus = [&base] (const std::function<void (SequencerStep&)>& change)
    {
        auto s = base;
        change (s);
        return s;
    };
    // The packed base word is what every non-raw case writes into the step before editing it.
    const auto baseWord = packStepWord (base);
    const Case cases[] = {
        { "ACCENT on a step with note 10 keeps note 10", baseWord,
          [] (SequencerPanelTest& t) { t.toggle ("ACCENT", true); },
          basePlus ([] (SequencerStep& s) { s.accent = true; }) },
        { "GATE off", baseWord, [] (SequencerPanelTest& t) { t.toggle ("GATE", false); },
          basePlus ([] (SequencerStep& s) { s.active = false; }) },
        { "SLIDE on", baseWord, [] (SequencerPanelTest& t) { t.toggle ("SLIDE", true); },
          basePlus ([] (SequencerStep& s) { s.slide = true; }) },
        { "TIE off", baseWord, [] (SequencerPanelTest& t) { t.toggle ("TIE", false); },
          basePlus ([] (SequencerStep& s) { s.tie = false; }) },
        { "note box C3 writes note 60", baseWord,
          [] (SequencerPanelTest& t) { t.noteBox().setSelectedId (60 - 23, juce::sendNotificationSync); },
          basePlus ([] (SequencerStep& s) { s.note = 60; }) },
        { "octave box +1", baseWord,
          [] (SequencerPanelTest& t) { t.octaveBox().setSelectedId (4, juce::sendNotificationSync); },
          basePlus ([] (SequencerStep& s) { s.octave = 1; }) },
        { "ratchet box 3x", baseWord,
          [] (SequencerPanelTest& t) { t.ratchetBox().setSelectedId (3, juce::sendNotificationSync); },
          basePlus ([] (SequencerStep& s) { s.ratchet = 3; }) },
        { "gate length 90", baseWord,
          [] (SequencerPanelTest& t) { t.gateSlider().setValue (90.0, juce::sendNotificationSync); },
          basePlus ([] (SequencerStep& s) { s.gate = 90; }) },
        { "probability 0", baseWord,
          [] (SequencerPanelTest& t) { t.probabilitySlider().setValue (0.0, juce::sendNotificationSync); },
          basePlus ([] (SequencerStep& s) { s.probability = 0; }) },
        // Raw words that setStep would never write come back inside the step's ranges.
        { "raw gate 127 is stored as 100 when ACCENT changes", withRawField (defaultStepWord, 14, 0x7Fu, 127),
          [] (SequencerPanelTest& t) { t.toggle ("ACCENT", true); },
          makeStep (36, 0, false, true, false, false, 100, 100, 1) },
        { "raw octave code 7 is stored as +2 when GATE changes", withRawField (defaultStepWord, 7, 0x7u, 7),
          [] (SequencerPanelTest& t) { t.toggle ("GATE", true); },
          makeStep (36, 2, true, false, false, false, 82, 100, 1) },
    };

    // Step 5 lies in bank 0 and inside length 16, so clickColumn (5) selects it.
    constexpr int step = 5;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Writes the word directly, which lets a case store raw fields that setStep would not
        // produce.
        store->setStepWord (0, step, c.stored);
        clickColumn (step);
        ASSERT_EQ (panel->getSelectedStep(), step);
        // Selecting a step only shows it; the word, raw fields included, must still be the one
        // written.
        ASSERT_EQ (store->getStepWord (0, step), c.stored) << "showing a step must not write it";

        // Snapshot of all 64 words of memory 0, taken after selection and before the edit.
        auto before = wordsOf (*store, 0);
        c.edit (*this);
        EXPECT_EQ (store->getStep (0, step), c.expected);
        // Puts the edited step's new word into the snapshot, so the comparison that follows checks
        // only the other 63 steps.
        before[(size_t) step] = store->getStepWord (0, step);
        EXPECT_EQ (wordsOf (*store, 0), before) << "no other step changes";
    }
}

TEST_F (SequencerPanelTest, ControlsShowStoredValuesTheyCannotHold)
{
    // Note 10 is below C0 (note 24), so the note box has no item for step 2's note.
    store->setStep (0, 2, makeStep (10, 0, true, false, false, false, 82, 100, 1));
    // Step 3 gets the default word with its gate field set to 127 and its octave code set to 7,
    // nesting two withRawField calls.
    store->setStepWord (0, 3, withRawField (withRawField (defaultStepWord, 14, 0x7Fu, 127), 7, 0x7u, 7));

    clickColumn (2);
    // Selected id 0 means no item is chosen, yet the box still shows the note's name as its text.
    EXPECT_EQ (noteBox().getSelectedId(), 0) << "note 10 is not an item of the box";
    EXPECT_EQ (noteBox().getText(), "A#-2");

    clickColumn (3);
    // Id 36 - 23 = 13 is C1, the default word's note.
    EXPECT_EQ (noteBox().getSelectedId(), 36 - 23);
    EXPECT_EQ (gateSlider().getValue(), 100.0) << "a raw gate of 127 shows 100";
    EXPECT_EQ (octaveBox().getText(), "+2") << "octave code 7 shows +2";
    // Showing clamped values must leave the raw word in the store exactly as it was written.
    EXPECT_EQ (store->getStepWord (0, 3), withRawField (withRawField (defaultStepWord, 14, 0x7Fu, 127), 7, 0x7u, 7));
}

//==============================================================================
TEST_F (SequencerPanelTest, MouseSelectsStepsInsideTheGridOnly)
{
    // y 11.5 is just above the cells' top edge at 12, and y 155 is below the cells, so neither
    // click moves the selection off step 0.
    click (100.0f, 11.5f);
    click (100.0f, 155.0f);
    EXPECT_EQ (panel->getSelectedStep(), 0) << "clicks above and below the cells";

    // x 100 gives (100 - 12) / 67.25 ≈ 1.3, which is column 1 and so step 1.
    click (100.0f, 12.0f);
    EXPECT_EQ (panel->getSelectedStep(), 1);
    EXPECT_EQ (noteBox().getText(), "A#2") << "factory pattern 0, step 1: note 58";

    // Clicks in the side margins take the nearest column. x 1094 gives (1094 - 12) / 67.25 ≈ 16.1,
    // which is held to column 15.
    click (1094.0f, 80.0f);
    EXPECT_EQ (panel->getSelectedStep(), 15) << "right margin";
    click (2.0f, 80.0f);
    EXPECT_EQ (panel->getSelectedStep(), 0) << "left margin";

    // With length 4, column 6 holds no step in use, so that click is ignored.
    panel->setPatternLength (4);
    clickColumn (6);
    EXPECT_EQ (panel->getSelectedStep(), 0) << "a step past the length";
    clickColumn (3);
    EXPECT_EQ (panel->getSelectedStep(), 3);

    for (const auto width : { 20, 10, 0 })
    {
        // At these widths there is no room for cells, so the click at x 5 leaves step 3 selected.
        // Width 0 is not painted.
        panel->setSize (width, editorHeight);
        click (5.0f, 80.0f);
        EXPECT_EQ (panel->getSelectedStep(), 3) << "panel " << width << " px wide";
        if (width > 0)
        {
            EXPECT_FALSE (vt::paintToImage (*panel).isNull()) << "a panel without room for cells still paints";
        }
    }
}

//==============================================================================
TEST_F (SequencerPanelTest, BankBoxMovesTheGridAndTheSelection)
{
    // Selects step 3 in bank 0, then shows bank 3, which covers steps 48 to 63.
    clickColumn (3);
    bankBox().setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (panel->getVisibleBank(), 3);
    EXPECT_EQ (panel->getSelectedStep(), 48) << "a bank past length 16 takes the selection to its first step";

    // The next refresh tick pulls the grid back to the last bank with steps,
    // without running the bank handler.
    panel->setPatternLength (16);
    // Bank box id 1 is bank 0.
    EXPECT_EQ (panel->getVisibleBank(), 0);
    EXPECT_EQ (bankBox().getSelectedId(), 1);
    // Selection 48 lies past length 16, so it is pulled back to step 15, the last step in use.
    EXPECT_EQ (panel->getSelectedStep(), 15);

    panel->setPatternLength (24);
    // With length 24, column 5 of bank 0 is step 5. Bank 1 covers steps 16 to 31, so the selection
    // moves up to 16.
    clickColumn (5);
    bankBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (panel->getSelectedStep(), 16) << "a selection below the bank moves to its first step";
    // The step controls reload for step 16, so the gate slider shows that step's stored gate.
    EXPECT_EQ (gateSlider().getValue(), (double) store->getStep (0, 16).gate);
}

TEST_F (SequencerPanelTest, LengthAndMemorySetters)
{
    // Lengths below 4 are raised to 4, and lengths above 64 are lowered to 64.
    panel->setPatternLength (3);
    EXPECT_EQ (panel->getPatternLength(), 4);
    panel->setPatternLength (100);
    EXPECT_EQ (panel->getPatternLength(), 64);

    bankBox().setSelectedItemIndex (2, juce::sendNotificationSync);
    // Bank 2 starts at step 32, so column 10 selects 32 + 10 = 42.
    clickColumn (10);
    EXPECT_EQ (panel->getSelectedStep(), 42);
    // Length 16 leaves bank 2 empty, so the view falls back to bank 0 and the selection drops from
    // 42 to step 15.
    panel->setPatternLength (16);
    EXPECT_EQ (panel->getVisibleBank(), 0);
    EXPECT_EQ (bankBox().getText(), "STEPS 1-16");
    EXPECT_EQ (panel->getSelectedStep(), 15);

    clickColumn (0);
    store->setStep (63, 0, makeStep (70, 0, true, false, false, false, 50, 100, 1));
    // Memory 70 is held to 63, and that memory's step 0, note 70, shows as A#3.
    panel->setPatternMemory (70);
    EXPECT_EQ (panel->getPatternMemory(), 63);
    EXPECT_EQ (noteBox().getText(), "A#3");

    // The same memory again changes nothing, so the controls keep what they show.
    store->setStep (63, 0, makeStep (72, 0, true, false, false, false, 50, 100, 1));
    // Setting the memory already shown does not reload anything, so the box still shows A#3
    // although the store now holds note 72.
    panel->setPatternMemory (63);
    EXPECT_EQ (noteBox().getText(), "A#3");
    // The per-tick length call refreshes.
    panel->setPatternLength (16);
    // setPatternLength reloads the step controls even when the length stays 16, so note 72 now
    // shows as C4.
    EXPECT_EQ (noteBox().getText(), "C4");
}

TEST_F (SequencerPanelTest, AnotherLanesStoreReceivesTheEdits)
{
    // A second store with note 48 at step 0 and root key 9, for checking which store the panel
    // writes.
    auto other = std::make_unique<PatternStore>();
    other->setStep (0, 0, makeStep (48, 0, true, false, false, false, 30, 100, 1));
    other->setRootKey (9);
    const auto firstBefore = wordsOf (*store, 0);

    // Pointing the panel at the other store reloads the controls from it: note 48 shows as C2 and
    // root key 9 as A.
    panel->setPatternStore (*other);
    EXPECT_EQ (noteBox().getText(), "C2");
    EXPECT_EQ (keyBox().getText(), "A");

    toggle ("ACCENT", true);
    EXPECT_TRUE (other->getStep (0, 0).accent);
    // The first store's memory 0 is untouched by the edit.
    EXPECT_EQ (wordsOf (*store, 0), firstBefore);
}

//==============================================================================
TEST_F (SequencerPanelTest, ClearResetsAllSixtyFourSteps)
{
    // Memory 1 is snapshotted to show that CLEAR writes only the memory on show.
    const auto memory1 = wordsOf (*store, 1);
    panel->setPatternLength (8);
    // The length is set to 8, yet the loop below expects all 64 steps to be reset, so CLEAR
    // ignores the length.
    press ("CLEAR");

    for (int s = 0; s < 64; ++s)
        ASSERT_EQ (store->getStepWord (0, s), 0x0C948124u) << "step " << s;
    EXPECT_EQ (wordsOf (*store, 1), memory1);
    EXPECT_FALSE (buttonNamed (*panel, "GATE").getToggleState());
    // C1 is note 36 under the note box's id rule. GATE off shows the cleared step 0 as inactive.
    EXPECT_EQ (noteBox().getText(), "C1");
}

TEST_F (SequencerPanelTest, GeneratorSettingsFeedDozoDevu)
{
    const auto memory0 = wordsOf (*store, 0);
    // Each box's id is its value plus one: key id 3 gives root key 2, scale id 8 gives scale 7,
    // and style id 4 gives style 3.
    keyBox().setSelectedId (3, juce::sendNotificationSync);   // D
    scaleBox().setSelectedId (8, juce::sendNotificationSync); // MINOR PENTATONIC
    styleBox().setSelectedId (4, juce::sendNotificationSync); // RAVE
    EXPECT_EQ (store->getRootKey(), 2);
    EXPECT_EQ (store->getScale(), 7);
    EXPECT_EQ (store->getStyle(), 3);
    EXPECT_EQ (wordsOf (*store, 0), memory0) << "generator settings write no step";

    // Generation targets memory 30, not 0, so memory 0 must still match its snapshot afterwards.
    panel->setPatternMemory (30);
    press ("DOZO DEVU");

    // Root D (48 + 2) plus a minor-pentatonic degree; RAVE lifts position 5 of
    // every 8-step cell an octave; quarter steps always play.
    const int pentatonic[] = { 0, 3, 5, 7, 10, 12, 15, 17, 19, 22, 24, 27 };
    for (int s = 0; s < 16; ++s)
    {
        const auto step = store->getStep (30, s);
        // With root D the base note is 50, so each generated note minus 50 must be one of the
        // listed scale offsets.
        EXPECT_TRUE (std::find (std::begin (pentatonic), std::end (pentatonic), step.note - 50)
                     != std::end (pentatonic))
            << "step " << s << " note " << step.note;
        if (s % 4 == 0)
        {
            EXPECT_TRUE (step.active) << s;
        }
        EXPECT_EQ (step.octave, s % 8 == 5 ? 1 : 0) << s;
    }
    // At length 16, steps 16 to 63 of memory 30 are left holding the default word.
    for (int s = 16; s < 64; ++s)
        ASSERT_EQ (store->getStepWord (30, s), defaultStepWord) << "step " << s;
    EXPECT_EQ (wordsOf (*store, 0), memory0);
}

TEST_F (SequencerPanelTest, RotateAndTransposeActOnTheStepsInUse)
{
    // Mark memory 40 so that moved steps can be traced: note 40 + step.
    panel->setPatternMemory (40);
    // Each step gets note 40 plus its index, so after a move each note shows which step it came
    // from.
    for (int s = 0; s < 64; ++s)
        store->setStep (40, s, makeStep (40 + s, 0, true, false, false, false, 50, 100, 1));

    // The rotation covers the 16 steps in use: step 15 wraps to step 0 and the others move up one,
    // while step 16, outside the length, keeps note 56.
    press ("ROTATE >");
    EXPECT_EQ (store->getStep (40, 0).note, 40 + 15);
    EXPECT_EQ (store->getStep (40, 1).note, 40);
    EXPECT_EQ (store->getStep (40, 16).note, 40 + 16);
    // Step 0 is still selected and now holds note 55, which the note box shows as G2.
    EXPECT_EQ (noteBox().getText(), "G2") << "controls follow the tool";
    press ("ROTATE <");
    // ROTATE < undoes the right rotation.
    EXPECT_EQ (store->getStep (40, 0).note, 40);

    // +12 raises only steps 0 to 15, so step 16 keeps note 56.
    press ("+12");
    EXPECT_EQ (store->getStep (40, 15).note, 40 + 15 + 12);
    EXPECT_EQ (store->getStep (40, 16).note, 40 + 16);

    // Down from 24 the -12 tool reaches a note the box does not list; editing
    // another field of the step keeps it.
    panel->setPatternLength (4);
    // Note 24 is C0, the lowest item in the note box.
    store->setStep (40, 0, makeStep (24, 0, true, false, false, false, 50, 100, 1));
    press ("-12");
    // 24 - 12 = 12 lies below the box's range, and the box shows it only as the text C-1.
    EXPECT_EQ (store->getStep (40, 0).note, 12);
    EXPECT_EQ (noteBox().getText(), "C-1");
    toggle ("ACCENT", true);
    // The accent edit rewrites the step but keeps note 12 and every other field.
    EXPECT_EQ (store->getStep (40, 0), makeStep (12, 0, true, true, false, false, 50, 100, 1));
}

//==============================================================================
TEST_F (SequencerPanelTest, ControlRowsFollowTheWidth)
{
    // Expected bounds of five controls at one panel width.
    struct Case
    {
        int width;
        juce::Rectangle<int> bank, clear, gateLength, transposeUp, help;
    };
    // First row at max ((W - 1038) / 2, 8), second at max ((W - 814) / 2, 8).
    const Case cases[] = {
        { 1096,
          { 29, 204, 112, 28 },
          { 29 + 986, 214, 52, 28 },
          { 141, 272, 214, 28 },
          { 141 + 770, 272, 44, 28 },
          { 24, 312, 1048, 38 } },
        { 1000,
          { 8, 204, 112, 28 },
          { 8 + 986, 214, 52, 28 },
          { 93, 272, 214, 28 },
          { 93 + 770, 272, 44, 28 },
          { 24, 312, 952, 38 } },
        { 40,
          { 8, 204, 112, 28 },
          { 8 + 986, 214, 52, 28 },
          { 8, 272, 214, 28 },
          { 8 + 770, 272, 44, 28 },
          { 24, 312, 0, 38 } },
    };
    // Worked cases: at 1096 the first row starts at (1096 - 1038) / 2 = 29 and the second at (1096
    // - 814) / 2 = 141. At 1000 these are -19, raised to 8, and 93. CLEAR sits 986 px and +12 sits
    // 770 px right of their row's start. The help label's width is W - 48, held at 0, so 40 px
    // gives 0.
    for (const auto& c : cases)
    {
        panel->setSize (c.width, editorHeight);
        EXPECT_EQ (bankBox().getBounds(), c.bank) << c.width;
        EXPECT_EQ (buttonNamed (*panel, "CLEAR").getBounds(), c.clear) << c.width;
        EXPECT_EQ (gateSlider().getBounds(), c.gateLength) << c.width;
        EXPECT_EQ (buttonNamed (*panel, "+12").getBounds(), c.transposeUp) << c.width;
        // The help label is found by text that starts with "DOZO".
        EXPECT_EQ (findControl<juce::Label> (*panel, [] (juce::Label& l) { return l.getText().startsWith ("DOZO"); })
                       .getBounds(),
                   c.help)
            << c.width;
    }
}

//==============================================================================
TEST_F (SequencerPanelTest, CellFillsAndSelectionOutline)
{
    // Memory 20 holds default (inactive) steps; make step 2 active.
    panel->setPatternMemory (20);
    // Makes step 2 active while step 0 keeps the inactive default.
    store->setStep (20, 2, makeStep (48, 0, true, false, false, false, 80, 100, 1));
    // Length 8 puts column 9 past the length.
    panel->setPatternLength (8);
    // Column 1 gets the selected fill.
    clickColumn (1);

    const auto image = vt::paintToImage (*panel);
    // Samples near the middle of a cell: column 1 gives (int) (12 + 67.25 + 31.6) = 110.
    const auto cellCentre = [] (int column) { return (int) (12.0f + 67.25f * (float) column + 31.6f); };
    constexpr int fillY = 130; // below the cell texts, above the rounded corners

    // x 4 lies in the left margin, before the grid starts at 12.
    EXPECT_TRUE (vt::colourNear (pixel (image, 4, 100), juce::Colour (0xff0c1015))) << "background";
    EXPECT_TRUE (vt::colourNear (pixel (image, cellCentre (0), fillY), juce::Colour (0xff121820))) << "inactive";
    EXPECT_TRUE (vt::colourNear (pixel (image, cellCentre (1), fillY), juce::Colour (0xff283746))) << "selected";
    EXPECT_TRUE (vt::colourNear (pixel (image, cellCentre (2), fillY), juce::Colour (0xff1a2530))) << "active";
    EXPECT_TRUE (vt::colourNear (pixel (image, cellCentre (9), fillY), juce::Colour (0xff0f1318))) << "past length";

    // The selected cell's 2 px outline straddles its left edge at x = 12 + 67.25.
    EXPECT_TRUE (vt::colourNear (pixel (image, 79, 100), juce::Colour (0xffff983d), 20));
}

TEST_F (SequencerPanelTest, SelectedStepPastTheLengthKeepsItsOutline)
{
    bankBox().setSelectedItemIndex (3, juce::sendNotificationSync); // step 48, past length 16
    const auto image = vt::paintToImage (*panel);
    // x 40 lies in column 0, which shows step 48, so it takes the past-length fill.
    EXPECT_TRUE (vt::colourNear (pixel (image, 40, 130), juce::Colour (0xff0f1318)));
    // x 12 is column 0's left edge, where the selected step's outline is drawn.
    EXPECT_TRUE (vt::colourNear (pixel (image, 12, 100), juce::Colour (0xffff983d), 20));
}

TEST_F (SequencerPanelTest, WritesSnapshots)
{
    WindowLikeLook look;
    // Snapshots are painted with the window's colours.
    panel->setLookAndFeel (&look);

    // Factory pattern 3 has accents and ties; add a slide and a ratchet to show every flag.
    panel->setPatternMemory (3);
    // Reads the step and writes it back, so the fields not changed here keep their factory values.
    auto s = store->getStep (3, 5);
    s.slide = true;
    s.ratchet = 3;
    store->setStep (3, 5, s);
    // Step 9 gets octave +1, so the snapshot shows an octave shift as well.
    store->setStep (3, 9, makeStep (36, 1, true, false, false, false, 82, 100, 1));
    // Selecting step 2 puts a selection outline in the first snapshot.
    clickColumn (2);

    EXPECT_TRUE (vt::writeSnapshot (vt::paintToImage (*panel), "sequencer_panel"));

    // The second snapshot shows bank 1 at width 1000 and length 20, so only part of the bank is in
    // use.
    panel->setSize (1000, editorHeight);
    panel->setPatternLength (20);
    bankBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_TRUE (vt::writeSnapshot (vt::paintToImage (*panel), "sequencer_panel_1000_bank2"));

    // The look is a local destroyed at the end of this test while the panel lives on in the
    // fixture, so the panel must let go of it first.
    panel->setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (SequencerPanelTest, ReportsItsOwnEditsOfTheStoreOnly)
{
    int edits = 0;
    // Counts each onPatternEdited call.
    panel->onPatternEdited = [&] { ++edits; };

    // Showing other steps, memories or lengths changes nothing in the store.
    clickColumn (3);
    panel->setPatternMemory (5);
    panel->setPatternLength (64);
    bankBox().setSelectedItemIndex (2, juce::sendNotificationSync);
    // An explicit refresh reloads the controls without writing the store.
    panel->refreshStepControls();
    EXPECT_EQ (edits, 0);

    // One step write gives one report.
    toggle ("ACCENT", true);
    EXPECT_EQ (edits, 1) << "a step control";
    press ("ROTATE >");
    EXPECT_EQ (edits, 2) << "a pattern tool";
    keyBox().setSelectedItemIndex (4, juce::sendNotificationSync);
    styleBox().setSelectedItemIndex (2, juce::sendNotificationSync);
    // The key and the style are each stored, so each adds one report.
    EXPECT_EQ (edits, 4) << "generator settings are saved with the lane";
}

} // namespace tarnwell
