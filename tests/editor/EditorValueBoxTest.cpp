// The value boxes of the editor's sliders: what text typed into them does, and
// the colours they are painted in.

#include <gtest/gtest.h>

#include <functional>

#include "editor/EditorControlCatalog.h"
#include "editor/EditorTestAccess.h"
#include "editor/TarnwellAudioProcessorEditor.h"
#include "engine/ParameterIds.h"
#include "support/ViewTestSupport.h"

using namespace tarnwell::catalog;
using Access = TarnwellEditorTestAccess;

namespace
{
juce::Label* valueBoxOf (juce::Slider& slider)
{
    for (auto* c : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (c))
            return label;
    return nullptr;
}

/** Types text into the slider's value box as a user would: opens the box's
    editor, replaces its text and leaves the box, which commits the text (return
    does the same through a posted message). */
void typeInto (juce::Slider& slider, const juce::String& text)
{
    auto* box = valueBoxOf (slider);
    ASSERT_NE (box, nullptr);
    box->showEditor();
    auto* textEditor = box->getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);
    textEditor->setText (text, false);
    box->hideEditor (false);
}

/** The sequencer panel's step slider whose range starts at minimum (gate length 10, probability 0). */
juce::Slider& panelSlider (TarnwellAudioProcessorEditor& e, double minimum)
{
    for (auto* c : Access::sequencerPanel (e).getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (c); slider != nullptr && slider->getMinimum() == minimum)
            return *slider;
    ADD_FAILURE() << "no panel slider from " << minimum;
    return Access::fixedKnob (e, 0);
}

using SliderOf = std::function<juce::Slider&(TarnwellAudioProcessorEditor&)>;

SliderOf knob (int catalogIndex)
{
    return [catalogIndex] (TarnwellAudioProcessorEditor& e) -> juce::Slider&
    { return Access::fixedKnob (e, catalogIndex); };
}

class EditorValueBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = std::make_unique<TarnwellAudioProcessorEditor> (processor);
        Access::dismissSplash (*editor);
    }
    void TearDown() override { editor.reset(); }

    TarnwellAudioProcessor processor;
    std::unique_ptr<TarnwellAudioProcessorEditor> editor;
};

constexpr int masterTuneKnob = 0, cutoffKnob = 1, accentKnob = 5, slideTimeKnob = 10;
constexpr int tempoKnob = firstSequencerKnob;
} // namespace

//==============================================================================
// A typo must leave the knob where it was; text with a number is read as it is
// shown (with its unit or without) and clamped to the knob's range.
TEST_F (EditorValueBoxTest, TextWithoutANumberLeavesTheValueAndTheBoxShowsItAgain)
{
    using namespace tarnwell;
    struct Case
    {
        const char* control;
        SliderOf slider;
        const char* parameterId; // null: a sequencer step slider, read back from the slider
        double start;
        const char* text;
        double expected;
    };
    const auto envRoute1 = [] (TarnwellAudioProcessorEditor& e) -> juce::Slider&
    { return Access::envelope (e, 0).routeAmounts[0]; };
    const auto gateLength = [] (TarnwellAudioProcessorEditor& e) -> juce::Slider& { return panelSlider (e, 10.0); };
    const Case cases[] = {
        // ACCENT, 0..1: the parameter's own text and reader.
        { "ACCENT", knob (accentKnob), ids::accent, 0.65, "abc", 0.65 },
        { "ACCENT", knob (accentKnob), ids::accent, 0.65, "", 0.65 },
        { "ACCENT", knob (accentKnob), ids::accent, 0.65, " ", 0.65 },
        { "ACCENT", knob (accentKnob), ids::accent, 0.65, "--", 0.65 },
        { "ACCENT", knob (accentKnob), ids::accent, 0.65, "-", 0.65 },
        { "ACCENT", knob (accentKnob), ids::accent, 0.65, "0.3", 0.3 },
        { "ACCENT", knob (accentKnob), ids::accent, 0.65, " .25 amount", 0.25 },
        { "ACCENT", knob (accentKnob), ids::accent, 0.65, "7", 1.0 },
        { "ACCENT", knob (accentKnob), ids::accent, 0.65, "-2", 0.0 },
        // CUTOFF, 40 Hz..16 kHz, shown in Hz or kHz and read in the same unit.
        { "CUTOFF", knob (cutoffKnob), ids::cutoff, 850.0, "abc", 850.0 },
        { "CUTOFF", knob (cutoffKnob), ids::cutoff, 850.0, "kHz", 850.0 },
        { "CUTOFF", knob (cutoffKnob), ids::cutoff, 850.0, "", 850.0 },
        { "CUTOFF", knob (cutoffKnob), ids::cutoff, 850.0, "2.5 kHz", 2500.0 },
        { "CUTOFF", knob (cutoffKnob), ids::cutoff, 850.0, "440", 440.0 },
        { "CUTOFF", knob (cutoffKnob), ids::cutoff, 850.0, "99 kHz", 16000.0 },
        { "CUTOFF", knob (cutoffKnob), ids::cutoff, 850.0, "5 Hz", 40.0 },
        // MASTER TUNE, -100..100 cents: without the guard a typo reads as 0 cents.
        { "MASTER TUNE", knob (masterTuneKnob), ids::masterTune, 25.0, "abc", 25.0 },
        { "MASTER TUNE", knob (masterTuneKnob), ids::masterTune, 25.0, "cents", 25.0 },
        { "MASTER TUNE", knob (masterTuneKnob), ids::masterTune, 25.0, "-13 cents", -13.0 },
        { "MASTER TUNE", knob (masterTuneKnob), ids::masterTune, 25.0, "500", 100.0 },
        // Lane 1's TEMPO and SLIDE TIME, bound again whenever the lane changes.
        { "TEMPO", knob (tempoKnob), ids::manualTempo[0], 128.0, "abc", 128.0 },
        { "TEMPO", knob (tempoKnob), ids::manualTempo[0], 128.0, "140 bpm", 140.0 },
        { "SLIDE TIME", knob (slideTimeKnob), ids::slideTime[0], 0.06, "--", 0.06 },
        { "SLIDE TIME", knob (slideTimeKnob), ids::slideTime[0], 0.06, "0.1", 0.1 },
        // A route amount, -1..1.
        { "ENV 1 ROUTE 1", envRoute1, ids::envAmount[0][0], 0.5, "abc", 0.5 },
        { "ENV 1 ROUTE 1", envRoute1, ids::envAmount[0][0], 0.5, "-0.25", -0.25 },
        // The sequencer's gate length, 10..100, no parameter behind it.
        { "GATE LENGTH", gateLength, nullptr, 82.0, "abc", 82.0 },
        { "GATE LENGTH", gateLength, nullptr, 82.0, "", 82.0 },
        { "GATE LENGTH", gateLength, nullptr, 82.0, "50", 50.0 },
        { "GATE LENGTH", gateLength, nullptr, 82.0, "5", 10.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.control) + " <- \"" + c.text + "\"");
        auto& slider = c.slider (*editor);
        slider.setValue (c.start, juce::sendNotificationSync);
        auto* parameter = c.parameterId != nullptr ? processor.parameters.getParameter (c.parameterId) : nullptr;
        ASSERT_TRUE (c.parameterId == nullptr || parameter != nullptr);
        auto current = [&]
        { return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : slider.getValue(); };
        ASSERT_NEAR (current(), c.start, 1.0e-4);
        const auto shownBefore = valueBoxOf (slider)->getText();

        typeInto (slider, c.text);

        const auto tolerance = 1.0e-5 * (slider.getMaximum() - slider.getMinimum());
        EXPECT_NEAR (current(), c.expected, tolerance);
        EXPECT_NEAR (slider.getValue(), c.expected, tolerance);
        if (c.expected == c.start)
            EXPECT_EQ (valueBoxOf (slider)->getText(), shownBefore);
        else
            EXPECT_EQ (valueBoxOf (slider)->getText(), slider.getTextFromValue (slider.getValue()));
    }
}

TEST_F (EditorValueBoxTest, TheLaneKnobsKeepTheirValueOnATypoAfterAnotherLaneIsSelected)
{
    editor->setPage (sequencerPage);
    editor->selectSequencerLane (2);
    auto& tempo = Access::fixedKnob (*editor, tempoKnob);
    auto* parameter = processor.parameters.getParameter (tarnwell::ids::manualTempo[2]);
    tempo.setValue (150.0, juce::sendNotificationSync);
    ASSERT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 150.0, 1.0e-3);

    typeInto (tempo, "fast");
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 150.0, 1.0e-3);
    typeInto (tempo, "90");
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 90.0, 1.0e-3);
}

//==============================================================================
// Every value box is drawn in the window's look: text 0xffe5e7eb, no frame. The
// box is painted at 4x so that the text's strokes cover whole pixels; what the
// box itself adds is found by painting the area again with the box hidden.
TEST_F (EditorValueBoxTest, ValueBoxesShowLightGreyTextWithoutAFrame)
{
    struct Case
    {
        const char* name;
        int page;
        SliderOf slider;
    };
    const Case cases[] = {
        { "value_box_knob_accent", performancePage, knob (accentKnob) },
        { "value_box_knob_cutoff", filtersPage, knob (firstFilterKnob) },
        { "value_box_route_amount", envelopesPage,
          [] (TarnwellAudioProcessorEditor& e) -> juce::Slider& { return Access::envelope (e, 0).routeAmounts[0]; } },
        { "value_box_lfo_route_amount", lfosPage,
          [] (TarnwellAudioProcessorEditor& e) -> juce::Slider& { return Access::lfo (e, 0).routeAmounts[3]; } },
        { "value_box_sequencer_gate", sequencerPage,
          [] (TarnwellAudioProcessorEditor& e) -> juce::Slider& { return panelSlider (e, 10.0); } },
        { "value_box_sequencer_probability", sequencerPage,
          [] (TarnwellAudioProcessorEditor& e) -> juce::Slider& { return panelSlider (e, 0.0); } },
    };
    const juce::Colour textColour{ 0xffe5e7eb };
    constexpr float scale = 4.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->setPage (c.page);
        auto& slider = c.slider (*editor);
        auto* box = valueBoxOf (slider);
        ASSERT_NE (box, nullptr);
        ASSERT_TRUE (slider.isVisible() && box->isVisible());
        ASSERT_TRUE (valueBoxOf (slider)->getText().isNotEmpty());

        // The colours the box also gives its editor while the user types.
        EXPECT_EQ (box->findColour (juce::Label::textColourId), textColour);
        EXPECT_EQ (box->findColour (juce::TextEditor::textColourId), textColour);
        EXPECT_EQ (box->findColour (juce::Label::outlineColourId).getAlpha(), 0);
        EXPECT_EQ (box->findColour (juce::TextEditor::outlineColourId).getAlpha(), 0);

        const auto area = editor->getLocalArea (box, box->getLocalBounds());
        const auto shown = editor->createComponentSnapshot (area, true, scale);
        tarnwell::testing::writeSnapshot (shown, c.name);
        box->setVisible (false);
        const auto hidden = editor->createComponentSnapshot (area, true, scale);
        box->setVisible (true);
        ASSERT_EQ (shown.getBounds(), hidden.getBounds());

        // No frame: along the box's edge (the outline's band, 1 px at 1x) the box adds nothing.
        const int band = (int) scale;
        int framePixels = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
            {
                const bool onEdge =
                    x < band || y < band || x >= shown.getWidth() - band || y >= shown.getHeight() - band;
                if (onEdge && shown.getPixelAt (x, y) != hidden.getPixelAt (x, y))
                    ++framePixels;
            }
        EXPECT_EQ (framePixels, 0);

        // Text: the brightest pixel the box adds is the text colour, and none is brighter.
        juce::Colour brightest{ 0xff000000 };
        int textPixels = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
            {
                const auto pixel = shown.getPixelAt (x, y);
                if (pixel == hidden.getPixelAt (x, y))
                    continue;
                ++textPixels;
                if (pixel.getPerceivedBrightness() > brightest.getPerceivedBrightness())
                    brightest = pixel;
            }
        EXPECT_GT (textPixels, 20);
        EXPECT_TRUE (tarnwell::testing::colourNear (brightest, textColour, 3))
            << brightest.toDisplayString (true) << " instead of " << textColour.toDisplayString (true);
    }
}
