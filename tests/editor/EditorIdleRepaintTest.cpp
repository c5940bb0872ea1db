// The window at rest: a second of refresh ticks (and of the displays' own
// timers) over any page of a resting instrument asks for no repaint, or on the
// LFOs page only for the playhead's strips; what moves still repaints.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "editor/EditorControlCatalog.h"
#include "editor/EditorTestAccess.h"
#include "engine/ParameterIds.h"
#include "support/ProcessorHarness.h"
#include "tests/support/RepaintCounter.h"

using namespace tarnwell::catalog;
using Access = TarnwellEditorTestAccess;

namespace
{
constexpr int ticksPerSecond = 30;
constexpr int samplesPerTick = 48000 / ticksPerSecond;

class EditorIdleRepaint : public ::testing::Test
{
public:
    void SetUp() override
    {
        h.playing = false; // the host's transport is stopped
        editor = std::make_unique<TarnwellAudioProcessorEditor> (*h.processor);
        Access::dismissSplash (*editor);
        counter = std::make_unique<tarnwell::testing::RepaintCounter> (*editor);
    }

    void TearDown() override
    {
        counter.reset();
        editor.reset();
    }

    /** A thirtieth of a second of audio, then the window's tick and the displays' own timers. */
    void tick (const std::vector<std::pair<int, juce::MidiMessage>>& events = {})
    {
        h.render (samplesPerTick, 400, events);
        editor->timerCallback();
        for (auto* child : editor->getChildren())
            if (dynamic_cast<tarnwell::WavetableDisplay*> (child) != nullptr
                || dynamic_cast<tarnwell::DadorarDisplay*> (child) != nullptr)
                dynamic_cast<juce::Timer*> (child)->timerCallback();
    }

    /** Shows page and lets a second of ticks settle what it shows first. */
    void showPage (int page)
    {
        editor->setPage (page);
        for (int i = 0; i < ticksPerSecond; ++i)
            tick();
        counter->reset();
    }

    void tickASecond()
    {
        for (int i = 0; i < ticksPerSecond; ++i)
            tick();
    }

    tarnwell::test::ProcessorHarness h;
    std::unique_ptr<TarnwellAudioProcessorEditor> editor;
    std::unique_ptr<tarnwell::testing::RepaintCounter> counter;
};

/** A second's worth of a plain note on oscillator A, held. */
std::vector<std::pair<int, juce::MidiMessage>> noteOn() { return { { 0, juce::MidiMessage::noteOn (1, 48, 0.9f) } }; }
} // namespace

//==============================================================================
TEST_F (EditorIdleRepaint, RestingPagesAskForNoRepaint)
{
    for (int page = 0; page < numPages; ++page)
    {
        if (page == lfosPage)
            continue; // its preview's playhead runs on its own (below)

        showPage (page);
        tickASecond();
        EXPECT_EQ (counter->getRequests(), 0) << pageButtonTexts[page] << " " << counter->getArea().toString();
    }
}

TEST_F (EditorIdleRepaint, LfoPreviewRedrawsOnlyItsPlayhead)
{
    showPage (lfosPage);
    tickASecond();

    // It moves: two strips of 3 x 152 px (plus a pixel of rounding each way) on each tick, nothing else.
    EXPECT_GT (counter->getRequests(), 0);
    EXPECT_LE (counter->getRequests(), 2 * ticksPerSecond);
    EXPECT_LE (counter->getPixels(), (juce::int64) 2 * ticksPerSecond * 5 * 154);

    // A knob that the host moves redraws the whole preview once.
    counter->reset();
    h.set (tarnwell::ids::lfoPhase[0], 0.5f);
    tick();
    EXPECT_GT (counter->getPixels(), (juce::int64) 900 * 200);
}

TEST_F (EditorIdleRepaint, WhatMovesStillRepaints)
{
    struct Case
    {
        int page;
        const char* what;
        std::function<void (EditorIdleRepaint&)> change;
        int minRequests;
        juce::Rectangle<int> redrawn; // the view that shows the change, in design pixels
    };
    const Case cases[] = {
        { osc12Page,
          "a held note",
          [] (EditorIdleRepaint& t) { t.tick (noteOn()); },
          ticksPerSecond,
          { 576, 142, 558, 164 } },
        { sequencerPage,
          "another pattern chosen by the host",
          [] (EditorIdleRepaint& t) { t.h.set (tarnwell::ids::pattern[0], 3.0f); },
          1,
          { 42, 350, 1096, 408 } },
        { envelopesPage,
          "the attack automated",
          [] (EditorIdleRepaint& t) { t.h.set (tarnwell::ids::envAttack[0], 0.4f); },
          1,
          { 116, 190, 948, 210 } },
    };
    for (const auto& c : cases)
    {
        showPage (c.page);
        c.change (*this);
        tickASecond();
        EXPECT_GE (counter->getRequests(), c.minRequests) << pageButtonTexts[c.page] << ": " << c.what;
        EXPECT_TRUE (counter->getArea().contains (c.redrawn)) << pageButtonTexts[c.page] << ": " << c.what;
    }
}
