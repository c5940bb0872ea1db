/*
 * Drives a SequencerLane one sample at a time against a PatternStore built in memory, then checks
 * what the ticks and the lane's getters report. Every test goes through advance, which calls
 * SequencerLane::advance once per sample with fixed accent and level arguments, so a loop index is
 * a sample count and a step lasts stepBase samples. makeStore fills memory 0 of the store and
 * running supplies settings for a running lane. Each test then changes only the step fields or
 * settings it is about. Step starts come from Tick::stepStarted and the position from getIndex,
 * which reads -1 after a stop or a restart.
 */
#include "engine/sequencer/SequencerLane.h"

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwell
{
namespace
{
    /** Memory 0 of a store on the heap: length active steps, note 36 + i % 12,
        gate 50, probability 100, ratchet 1, no accent/slide/tie, unless fn
        changes a step. */
    std::unique_ptr<PatternStore> makeStore (int length, const std::function<void (int, SequencerStep&)>& fn = nullptr)
    {
        auto store = std::make_unique<PatternStore>();
        for (int i = 0; i < PatternStore::numSteps; ++i)
        {
            SequencerStep step;
            // Notes cycle through one octave from 36, so step i below 12 plays 36 + i.
            step.note = 36 + i % 12;
            step.active = i < length;
            step.gate = 50;
            // All numSteps steps are written, not just the first length, so steps past the length
            // are inactive but still hold notes. fn runs last, so it can override active, note and
            // gate too.
            if (fn)
                fn (i, step);
            store->setStep (0, i, step);
        }
        return store;
    }

    /** A running lane at 120 BPM, 1/16 at 48 kHz: 60 / 120 x 0.25 x 48000 samples. */
    SequencerLane::Settings running (int length = 16)
    {
        SequencerLane::Settings s;
        s.on = true;
        s.length = length;
        // Half a second per beat, times a quarter beat, times 48000 samples per second, gives 6000
        // samples per step.
        s.stepBase = 60.0 / 120.0 * 0.25 * 48000.0;
        return s;
    }

    const SequencerLane::LevelCoefficients levels{ 0.01f, 0.001f, 0.0005f };

    SequencerLane::Tick advance (SequencerLane& lane, const SequencerLane::Settings& s, const PatternStore& store,
                                 bool run = true)
    {
        // The first float is the accent level a tick reports for an accented step; the slide test
        // expects exactly 0.65 there.
        return lane.advance (s, run, store, 0.65f, 0.62f, levels);
    }

    /** The step indices in the order they start (every step of the store plays). */
    std::vector<int> order (SequencerLane& lane, const SequencerLane::Settings& s, const PatternStore& store,
                            size_t count)
    {
        std::vector<int> indices;
        // The 100000-sample cap ends the loop with fewer than count indices if the lane stops
        // starting steps, so a wrong order fails the comparison instead of hanging.
        for (int i = 0; i < 100000 && indices.size() < count; ++i)
            if (advance (lane, s, store).stepStarted)
                indices.push_back (lane.getIndex());
        return indices;
    }
} // namespace

TEST (SequencerLane, StepLengthsAndSwing)
{
    const auto store = makeStore (16);
    for (float swing : { 0.0f, 0.6f })
    {
        // A fresh lane for each swing value, so both runs start on sample 0.
        SequencerLane lane (1u);
        auto s = running();
        s.swing = swing;
        std::vector<int> starts;
        for (int i = 0; i < 40000; ++i)
            if (advance (lane, s, *store).stepStarted)
                starts.push_back (i);
        // At 6000 samples a step, 40000 samples hold seven starts with either swing value: 0 to
        // 36000 without swing, and 0, 4200, 12000, up to 36000 with swing 0.6.
        ASSERT_GE (starts.size(), 5u);
        EXPECT_EQ (starts[0], 0) << "the lane starts on its first sample";
        // Odd steps are longer by swing / 2 of a step, even ones shorter.
        for (size_t i = 0; i + 1 < starts.size(); ++i)
        {
            // Interval i is the length of step i. With swing 0.6, step 0 lasts 6000 x 0.7 = 4200
            // samples and step 1 lasts 6000 x 1.3 = 7800, so each pair still spans 12000.
            const double factor = i % 2 == 1 ? 1.0 + swing * 0.5 : 1.0 - swing * 0.5;
            EXPECT_NEAR (starts[i + 1] - starts[i], 6000.0 * factor, 1.0) << "swing " << swing << " step " << i;
        }
    }
}

TEST (SequencerLane, PlayModeOrders)
{
    struct Case
    {
        PlayMode mode;
        int length;
        std::vector<int> expected;
    };
    // forwardAndReverse turns without repeating its end steps, and a length of 1 stays on step 0.
    // invert alternates inward from both ends: 0, n-1, 1, n-2 and so on.
    const Case cases[] = {
        { PlayMode::forward, 4, { 0, 1, 2, 3, 0 } },
        { PlayMode::reverse, 4, { 3, 2, 1, 0, 3 } },
        { PlayMode::forwardAndReverse, 4, { 0, 1, 2, 3, 2, 1, 0, 1 } },
        { PlayMode::forwardAndReverse, 5, { 0, 1, 2, 3, 4, 3, 2, 1, 0, 1 } },
        { PlayMode::forwardAndReverse, 1, { 0, 0, 0 } },
        { PlayMode::invert, 4, { 0, 3, 1, 2, 0, 3, 1, 2 } },
        { PlayMode::invert, 8, { 0, 7, 1, 6, 2, 5, 3, 4, 0 } },
    };
    // All 64 steps are active, so every length under test plays each step inside it.
    const auto store = makeStore (64);
    for (const auto& c : cases)
    {
        SequencerLane lane (1u);
        auto s = running (c.length);
        s.playMode = c.mode;
        // Four samples a step keeps each case to a few dozen samples.
        s.stepBase = 4.0;
        EXPECT_EQ (order (lane, s, *store, c.expected.size()), c.expected)
            << "mode " << (int) c.mode << " length " << c.length;
    }
}

TEST (SequencerLane, RandomModeVisitsEveryStepOfTheLength)
{
    SequencerLane lane (0x9E3779B9u);
    const auto store = makeStore (64);
    auto s = running (8);
    s.playMode = PlayMode::random;
    // Two samples a step gives about 1000 random steps in 2000 samples, so each of the 8 steps
    // should turn up.
    s.stepBase = 2.0;
    std::vector<int> seen (8, 0);
    for (int i = 0; i < 2000; ++i)
    {
        advance (lane, s, *store);
        // The index is checked on every sample, so it must be in range from the first advance on
        // and never read -1 while running.
        ASSERT_GE (lane.getIndex(), 0);
        ASSERT_LT (lane.getIndex(), 8);
        ++seen[(size_t) lane.getIndex()];
    }
    for (int k = 0; k < 8; ++k)
        EXPECT_GT (seen[(size_t) k], 0) << "step " << k;
}

TEST (SequencerLane, ProbabilityZeroNeverPlays)
{
    const auto store = makeStore (64,
                                  [] (int, SequencerStep& step)
                                  {
                                      step.probability = 0;
                                      // Tie is set as well, so not even a held step may open the
                                      // gate when its probability is 0.
                                      step.tie = true;
                                  });
    SequencerLane lane (1u);
    const auto s = running();
    // 48000 samples cover eight 6000-sample steps.
    for (int i = 0; i < 48000; ++i)
    {
        const auto tick = advance (lane, s, *store);
        ASSERT_FALSE (tick.stepStarted || tick.ratchetHit) << "sample " << i;
        ASSERT_FALSE (lane.isGateOpen());
    }
    // No gate ever opened, so the level must stay exactly 0, not merely small.
    EXPECT_EQ (lane.getLevel(), 0.0f);
}

TEST (SequencerLane, RatchetRetriggersAtThirdsUnlessHeld)
{
    for (bool tie : { false, true })
    {
        const auto store = makeStore (64,
                                      [tie] (int, SequencerStep& step)
                                      {
                                          step.ratchet = 3;
                                          step.gate = 100;
                                          step.tie = tie;
                                      });
        SequencerLane lane (1u);
        auto s = running();
        s.stepBase = 3000.0; // 1/16 at 240 BPM and 48 kHz
        std::vector<int> hits;
        // The loop stops at sample 2999, before the next step starts at 3000, so only the first
        // step's ratchets are counted.
        for (int i = 0; i < 3000; ++i)
            if (advance (lane, s, *store).ratchetHit)
                hits.push_back (i);
        // The step starts at sample 0 (phase 1 after it); the hits land when the
        // phase reaches 1000 and 2000. A tied step holds its one note.
        EXPECT_EQ (hits, tie ? std::vector<int>{} : (std::vector<int>{ 999, 1999 })) << "tie " << tie;
    }
}

TEST (SequencerLane, SlidesGlideAndTiesHoldIntoTheNextStep)
{
    const auto store = makeStore (8,
                                  [] (int i, SequencerStep& step)
                                  {
                                      // Step 1 slides into step 2, step 3 ties into step 4, step 4
                                      // is accented and step 6 plays an octave up.
                                      step.slide = i == 1;
                                      step.tie = i == 3;
                                      step.accent = i == 4;
                                      step.octave = i == 6 ? 1 : 0;
                                  });
    SequencerLane lane (1u);
    auto s = running (8);
    s.transpose = -2;
    s.stepBase = 10.0;
    std::vector<SequencerLane::Tick> starts;
    // Ten samples a step puts all eight starts in the first 80 samples.
    for (int i = 0; i < 80 && starts.size() < 8; ++i)
        if (const auto tick = advance (lane, s, *store); tick.stepStarted)
            starts.push_back (tick);
    ASSERT_EQ (starts.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ (starts[i].glide, i == 2) << "step " << i << " follows a slide";
        // A slide marks the next step as both glide and legato, while a tie gives legato alone.
        EXPECT_EQ (starts[i].legato, i == 2 || i == 4) << "step " << i;
        EXPECT_EQ (starts[i].accentLevel, i == 4 ? 0.65f : 0.0f) << "step " << i;
        // Step i plays 36 + i, moved by the transpose of -2 and by 12 for its octave: step 6 plays
        // 36 + 6 - 2 + 12 = 52.
        EXPECT_EQ (starts[i].note, 36 + (int) i - 2 + (i == 6 ? 12 : 0)) << "step " << i;
    }
}

TEST (SequencerLane, GateClosesAtItsLengthAndAStoppedLaneFalls)
{
    const auto store = makeStore (16); // gate 50 %
    SequencerLane lane (1u);
    const auto s = running();
    // Gate 50 of a 6000-sample step is 3000 samples. After 2999 advances the gate is still open,
    // and the 3000th advance closes it.
    for (int i = 0; i < 2999; ++i)
        advance (lane, s, *store);
    EXPECT_TRUE (lane.isGateOpen()) << "open for the first half of the step";
    advance (lane, s, *store);
    EXPECT_FALSE (lane.isGateOpen()) << "closed once half the step has passed";
    EXPECT_GT (lane.getLevel(), 0.3f);

    // Advancing with run false for another step's worth of samples stops the lane.
    for (int i = 0; i < 3000; ++i)
        advance (lane, s, *store, false);
    EXPECT_EQ (lane.getIndex(), -1) << "a lane that stops forgets its step";
    const float falling = lane.getLevel();
    // After the stop the level falls, but it has not reached 0 within 3000 samples.
    EXPECT_LT (falling, 0.3f);
    EXPECT_GT (falling, 0.0f);
}

TEST (SequencerLane, ChangingTheMemoryOrLengthRestartsFromTheFirstStep)
{
    const auto store = makeStore (16);
    SequencerLane lane (1u);
    auto s = running();
    s.stepBase = 10.0;
    // The lane is given these settings before it plays, so the next call with the same settings
    // tests the no-change case.
    lane.restartIfChanged (s);
    for (int i = 0; i < 55; ++i)
        advance (lane, s, *store);
    // Starts at samples 0, 10, ... 50 put the lane on step 5 after 55 samples.
    EXPECT_EQ (lane.getIndex(), 5);

    lane.restartIfChanged (s);
    EXPECT_EQ (lane.getIndex(), 5) << "nothing changed";

    s.length = 32;
    lane.restartIfChanged (s);
    EXPECT_EQ (lane.getIndex(), -1);
    EXPECT_FALSE (lane.isGateOpen());
    // The first advance after a restart plays step 0 again.
    advance (lane, s, *store);
    EXPECT_EQ (lane.getIndex(), 0);

    s.memory = 3;
    lane.restartIfChanged (s);
    EXPECT_EQ (lane.getIndex(), -1);
}

} // namespace tarnwell
