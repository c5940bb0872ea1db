// The views repaint only when what they draw has changed: a second of refresh
// ticks over a resting view asks for no repaint, and each thing a view shows
// still brings a repaint on the tick after it moves.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/ParameterIds.h"
#include "support/ParameterTreeHost.h"
#include "tests/support/RepaintCounter.h"
#include "views/DadorarDisplay.h"
#include "views/LfoWaveEditor.h"
#include "views/SequencerPanel.h"
#include "views/WavetableDisplay.h"

namespace tarnwell
{
namespace
{
    // Thirty ticks make the one second that the resting checks measure.
    constexpr int ticksPerSecond = 30;

    /** Runs a second of ticks and returns the repaint requests they made. */
    int requestsOverASecond (testing::RepaintCounter& counter, const std::function<void()>& tick)
    {
        // Reset first, so requests from set-up or an earlier check are not counted.
        counter.reset();
        for (int i = 0; i < ticksPerSecond; ++i)
            tick();
        return counter.getRequests();
    }

    /** A change between two ticks and whether the view must show it. */
    template <typename View>
    struct ChangeCase
    {
        const char* what;
        // Runs between two ticks; the case then checks whether the second tick asked for a
        // repaint.
        std::function<void (View&)> change;
        bool repaints;
    };

    DadorarSampler::SamplePointer silentSample (const juce::String& name)
    {
        // Two channels of 48000 cleared samples, which is one second at the rate set below.
        auto data = std::make_shared<DadorarSampler::SampleData>();
        data->buffer.setSize (2, 48000);
        data->buffer.clear();
        data->sampleRate = 48000.0;
        data->fileName = name;
        data->path = "/tmp/" + name;
        return data;
    }

    struct DadorarRepaint : ::testing::Test
    {
        DadorarRepaint()
        {
            display.setSize (1084, 220);
            sampler.publishSampleData (silentSample ("loop.wav"));
            // Every grain marker starts at the same value, so a later marker change is the only
            // change a case makes.
            for (size_t k = 0; k < DadorarSampler::numGrains; ++k)
                feed().setGrainMarker (k, -1.0f);
            feed().setPosition (0.25f);
            // Fills the scope before the first tick, so the resting layer has scope data to show.
            push (300, 0.0f);
            display.timerCallback(); // shows the resting layer once
        }

        DadorarDisplayFeed& feed() { return sampler.getDisplayFeed(); }
        void push (int count, float value)
        {
            for (int i = 0; i < count; ++i)
                feed().getScopeFifo().push (value);
        }

        // Members are built in declaration order: the sampler before the display that takes it,
        // and the display before the counter that watches it.
        DadorarSampler sampler;
        DadorarDisplay display{ sampler, juce::Colour (0xffbb7cff) };
        testing::RepaintCounter counter{ display };
    };

    struct WavetableRepaint : ::testing::Test
    {
        WavetableRepaint()
        {
            matrix.prepare (48000.0);
            display.setSize (558, 164);
            // Source, table and morph are set before the first tick, so the cases compare against
            // a state the display has already shown.
            host.set (ids::oscSource[0], 2.0f);
            host.set (ids::oscWavetable[0], 402.0f);
            host.set (ids::oscMorph[0], 0.5f);
            push (300, 0.0f);
            display.timerCallback();
        }

        void push (int count, float value)
        {
            for (int i = 0; i < count; ++i)
                fifo.push (value);
        }

        testing::ParameterTreeHost host;
        // The matrix takes the host's source, so the host is declared before it.
        ModulationMatrix matrix{ &host.source };
        DisplayFifo fifo;
        WavetableDisplay display{ host.tree,
                                  fifo,
                                  matrix,
                                  ids::oscSource[0],
                                  ids::oscWavetable[0],
                                  ids::oscMorph[0],
                                  juce::Colour (0xffff983d) };
        testing::RepaintCounter counter{ display };
    };

    struct SequencerRepaint : ::testing::Test
    {
        SequencerRepaint()
        {
            panel.setSize (1096, 408);
            // One tick at set-up shows memory 0 at length 16, so later ticks start from a state
            // already shown.
            tick();
        }

        // What the editor's refresh tick does to the panel.
        void tick()
        {
            // The same calls on every tick: memory 0 and length 16.
            panel.setPatternMemory (0);
            panel.setPatternLength (16);
        }

        // otherStore is never given to the panel; it only shows that edits to another store go
        // unseen.
        PatternStore store, otherStore;
        SequencerPanel panel{ store };
        testing::RepaintCounter counter{ panel };
    };
} // namespace

//==============================================================================
TEST_F (DadorarRepaint, RestingLayerAsksForNoRepaint)
{
    EXPECT_EQ (requestsOverASecond (counter,
                                    [this]
                                    {
                                        push (400, 0.0f); // a silent layer keeps feeding its scope
                                        display.timerCallback();
                                    }),
               0);
}

TEST_F (DadorarRepaint, EachThingItDrawsRepaintsWhenItMoves)
{
    using Case = ChangeCase<DadorarRepaint>;
    const Case cases[] = {
        { "nothing", [] (DadorarRepaint&) {}, false },
        { "the same silence again", [] (DadorarRepaint& t) { t.push (64, 0.0f); }, false },
        { "new scope values", [] (DadorarRepaint& t) { t.push (64, 0.5f); }, true },
        { "play position", [] (DadorarRepaint& t) { t.feed().setPosition (0.3f); }, true },
        { "a grain starts", [] (DadorarRepaint& t) { t.feed().setGrainMarker (5, 0.7f); }, true },
        { "another sample", [] (DadorarRepaint& t) { t.sampler.publishSampleData (silentSample ("loop.wav")); }, true },
        { "sample cleared", [] (DadorarRepaint& t) { t.sampler.clearSample(); }, true },
    };
    for (const auto& c : cases)
    {
        // A settle tick before the reset absorbs anything the previous case left, because all
        // cases share one fixture.
        display.timerCallback();
        counter.reset();
        c.change (*this);
        display.timerCallback();
        // The request count and the requested area must agree: some requests and a non-empty area,
        // or neither.
        EXPECT_EQ (counter.getRequests() > 0, c.repaints) << c.what;
        EXPECT_EQ (counter.getArea().isEmpty(), ! c.repaints) << c.what;
    }
}

TEST_F (DadorarRepaint, PlayingLayerRepaintsOnEveryTick)
{
    // Each tick moves the position by 0.01 and flips the level's sign while growing it by 1 %, so
    // every tick differs from the last and must repaint once.
    float position = 0.0f, level = 0.1f;
    EXPECT_EQ (requestsOverASecond (counter,
                                    [&]
                                    {
                                        feed().setPosition (position += 0.01f);
                                        push (400, level = -level * 1.01f);
                                        display.timerCallback();
                                    }),
               ticksPerSecond);
}

//==============================================================================
TEST_F (WavetableRepaint, RestingOscillatorAsksForNoRepaint)
{
    EXPECT_EQ (requestsOverASecond (counter,
                                    [this]
                                    {
                                        push (400, 0.0f);
                                        display.timerCallback();
                                    }),
               0);
}

TEST_F (WavetableRepaint, SourceAndScopeRepaintWhenTheyChange)
{
    using Case = ChangeCase<WavetableRepaint>;
    const Case cases[] = {
        { "nothing", [] (WavetableRepaint&) {}, false },
        { "morph automated", [] (WavetableRepaint& t) { t.host.set (ids::oscMorph[0], 0.75f); }, true },
        { "another table", [] (WavetableRepaint& t) { t.host.set (ids::oscWavetable[0], 403.0f); }, true },
        { "saw chosen", [] (WavetableRepaint& t) { t.host.set (ids::oscSource[0], 0.0f); }, true },
        { "new scope values", [] (WavetableRepaint& t) { t.push (10, 0.25f); }, true },
        { "silence that is already shown", [] (WavetableRepaint& t) { t.push (256, 0.0f); }, true },
        { "the same silence again", [] (WavetableRepaint& t) { t.push (256, 0.0f); }, false },
    };
    // No settle tick runs here, so each case is measured against the state the previous case left.
    // The first 256 zeros replace the 0.25 values and repaint; the second push repeats silence
    // already shown and does not.
    for (const auto& c : cases)
    {
        counter.reset();
        c.change (*this);
        display.timerCallback();
        EXPECT_EQ (counter.getRequests() > 0, c.repaints) << c.what;
    }
}

//==============================================================================
TEST_F (SequencerRepaint, RefreshTicksOverAnUnchangedLaneAskForNoRepaint)
{
    EXPECT_EQ (requestsOverASecond (counter, [this] { tick(); }), 0);
}

TEST_F (SequencerRepaint, WhatThePanelShowsRepaintsOnTheNextTick)
{
    using Case = ChangeCase<SequencerRepaint>;
    // Flips the accent rather than setting it, so every call changes the step word.
    auto accentOn = [] (PatternStore& s, int memory, int step)
    {
        auto st = s.getStep (memory, step);
        st.accent = ! st.accent;
        s.setStep (memory, step, st);
    };
    const Case cases[] = {
        { "nothing", [] (SequencerRepaint&) {}, false },
        { "a visible step written from outside", [&] (SequencerRepaint& t) { accentOn (t.store, 0, 7); }, true },
        { "a step past the visible bank", [&] (SequencerRepaint& t) { accentOn (t.store, 0, 40); }, false },
        { "a step of another memory", [&] (SequencerRepaint& t) { accentOn (t.store, 9, 3); }, false },
        { "another lane's store", [&] (SequencerRepaint& t) { accentOn (t.otherStore, 0, 3); }, false },
        { "the generator's key", [] (SequencerRepaint& t) { t.store.setRootKey (5); }, true },
    };
    for (const auto& c : cases)
    {
        counter.reset();
        c.change (*this);
        // The panel picks up the change only on the refresh tick that follows.
        tick();
        EXPECT_EQ (counter.getRequests() > 0, c.repaints) << c.what;
    }
}

TEST_F (SequencerRepaint, ANewMemoryOrLengthRepaintsOnce)
{
    counter.reset();
    // A new memory and a new length must repaint at once.
    panel.setPatternMemory (12);
    panel.setPatternLength (32);
    EXPECT_GT (counter.getRequests(), 0);
    // Repeating the same memory and length for a second asks for nothing more.
    EXPECT_EQ (requestsOverASecond (counter,
                                    [this]
                                    {
                                        panel.setPatternMemory (12);
                                        panel.setPatternLength (32);
                                    }),
               0);
}

//==============================================================================
TEST (LfoPlayheadRepaint, OnlyTheStripsOfTheOldAndNewPlayheadAreRedrawn)
{
    LfoWaveEditor editor;
    editor.setSize (948, 210); // plot (18, 30, 912, 150)
    // The first repaint happens before the counter exists, so set-up is not counted.
    editor.repaintIfChanged();
    testing::RepaintCounter counter{ editor };

    editor.setPlayheadPhase (0.5f);
    // Phase 0.5 puts the new playhead at 18 + 0.5 × 912 = 474. The strips around 18 and 474 join
    // into a box from x 17 to 476, 459 wide, with one pixel above and below the 150 px plot.
    EXPECT_EQ (counter.getRequests(), 2);
    // Old playhead at x 18, new at 18 + 456: the two 3 px strips span 455 px, over the plot's height.
    EXPECT_EQ (counter.getArea(), juce::Rectangle<int> (17, 29, 459, 152));

    counter.reset();
    // 0.1 / 912 of phase is a tenth of a pixel, so the playhead stays in the same column and
    // nothing is asked.
    editor.setPlayheadPhase (0.5f + 0.1f / 912.0f); // the same pixel column
    EXPECT_EQ (counter.getRequests(), 0);

    // 0.01 × 912 ≈ 9 px right of 474, so the two strips together span at most 13 px.
    editor.setPlayheadPhase (0.51f);
    EXPECT_LE (counter.getArea().getWidth(), 13);

    counter.reset();
    editor.setHostBpm (120.0); // the tempo it already has
    // Nothing changed, so repaintIfChanged returns false and asks for no repaint.
    EXPECT_FALSE (editor.repaintIfChanged());
    EXPECT_EQ (counter.getRequests(), 0);

    editor.setHostBpm (140.0);
    // A new tempo repaints the whole editor, not a strip.
    EXPECT_EQ (counter.getArea(), editor.getLocalBounds());
}

} // namespace tarnwell
