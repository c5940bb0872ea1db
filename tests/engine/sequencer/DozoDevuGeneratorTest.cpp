/*
 * Tests the pattern generator behind PatternStore::generateDozoDevu. The generate helper applies
 * style, scale and root key to a fresh store and then generates into one memory from a seeded
 * juce::Random, so each seed gives a repeatable pattern. Rule tests check every generated step
 * against fixed limits. Rate tests count outcomes over hundreds of seeds and compare each share
 * with a chance, within a tolerance. The draw-order tests replay the generator from a twin
 * juce::Random with the same seed, then require equal steps and an equal next draw, which pins
 * both the number and the order of random draws.
 */
#include "engine/sequencer/DozoDevuGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "engine/sequencer/PatternStore.h"
#include "engine/tables/DozoDevuTables.h"

namespace tarnwell
{
namespace
{
    // Fields are in the order style, scale, root key, which brace lists such as { 3, 7, 0 } rely
    // on.
    struct Settings
    {
        int style = 0, scale = 0, rootKey = 0;
    };

    /** A fresh store (on the heap: it is 16 KB) with memory 12 generated from seed. */
    std::unique_ptr<PatternStore> generate (Settings settings, int length, juce::int64 seed, int memory = 12)
    {
        auto store = std::make_unique<PatternStore>();
        // The settings must be on the store before generating, because the generator reads them
        // from the store and does not change them.
        store->setStyle (settings.style);
        store->setScale (settings.scale);
        store->setRootKey (settings.rootKey);
        juce::Random random (seed);
        store->generateDozoDevu (memory, length, random);
        return store;
    }

    // Lengths below 4 become 4 and lengths above 64 become 64: -5 gives 4, 16 gives 16, 100 gives
    // 64.
    int generatedSteps (int length) { return length < 4 ? 4 : std::min (length, 64); }

    /** Counts hits over trials and compares the rate with a chance. */
    struct Rate
    {
        int hits = 0, trials = 0;
        void add (bool hit)
        {
            hits += hit ? 1 : 0;
            ++trials;
        }
        // With no trials it returns -1, so an EXPECT_NEAR against a chance fails instead of
        // passing on an empty sample.
        double value() const { return trials > 0 ? (double) hits / trials : -1.0; }
    };
} // namespace

//==============================================================================
TEST (DozoDevuGenerator, EveryPatternKeepsTheStepRules)
{
    // -2 and 7 lie outside the styles 0 to 4, so the rules must also hold for out-of-range styles.
    const int styles[] = { -2, 0, 1, 2, 3, 4, 7 };
    const int lengths[] = { -5, 1, 3, 4, 8, 12, 16, 32, 64, 100 };

    for (const int style : styles)
        for (const int length : lengths)
            for (juce::int64 seed = 0; seed < 40; ++seed)
            {
                // Scale and root vary with the seed: seed 23 gives scale 3 and root 11.
                const auto store = generate ({ style, (int) seed % 10, (int) seed % 12 }, length, seed);
                const int n = generatedSteps (length);
                const auto context = ::testing::Message()
                                     << "style " << style << ", length " << length << ", seed " << seed;

                for (int j = 0; j < 64; ++j)
                {
                    const auto s = store->getStep (12, j);
                    // Steps past the generated count must hold the default word, not leftovers.
                    if (j >= n)
                    {
                        ASSERT_EQ (store->getStepWord (12, j), defaultStepWord) << context << ", step " << j;
                        continue;
                    }

                    ASSERT_TRUE (s.probability == 100 && s.ratchet == 1) << context << ", step " << j;
                    ASSERT_TRUE (s.note >= 24 && s.note <= 84) << context << ", step " << j;
                    // Only the raw styles 0 and 3 may lift an octave; a style such as -2 or 7
                    // never does.
                    ASSERT_TRUE (s.octave == 0 || (s.octave == 1 && (style == 0 || style == 3)))
                        << context << ", step " << j;
                    // Steps on quarter positions (0, 4, 8, …) are always active.
                    ASSERT_TRUE (s.active || j % 4 != 0) << context << ": quarter step " << j << " always plays";
                    ASSERT_TRUE (s.active || (! s.accent && ! s.slide && ! s.tie)) << context << ", step " << j;

                    if (s.slide || s.tie)
                    {
                        ASSERT_FALSE (s.slide && s.tie) << context << ", step " << j;
                        ASSERT_EQ (s.gate, 100) << context << ", step " << j;
                        ASSERT_LT (j + 1, n) << context << ": the last generated step has no slide or tie";
                        const auto next = store->getStep (12, j + 1);
                        ASSERT_TRUE (next.active) << context << ", step " << j;
                        // The interval counts the octave field as 12 semitones: note 48 octave 0
                        // to note 55 octave 1 gives |12 + 7| = 19, too wide for a slide.
                        const int interval = std::abs ((next.octave - s.octave) * 12 + next.note - s.note);
                        // Slides sit only on cell positions 2 and 6 within an octave; ties sit
                        // only on position 4 within 3 semitones.
                        if (s.slide)
                            ASSERT_TRUE ((j % 8 == 2 || j % 8 == 6) && interval <= 12) << context << ", step " << j;
                        else
                            ASSERT_TRUE (j % 8 == 4 && interval <= 3) << context << ", step " << j;
                    }
                    else if (j % 4 == 0)
                        ASSERT_TRUE (s.gate >= 72 && s.gate <= 96) << context << ", step " << j;
                    else
                        ASSERT_TRUE (s.gate >= 52 && s.gate <= 89) << context << ", step " << j;
                }
            }
}

TEST (DozoDevuGenerator, GatesSpanTheirWholeRanges)
{
    // The starting extremes lie outside every possible gate, so the first gate seen replaces them.
    int quarterLow = 1000, quarterHigh = 0, otherLow = 1000, otherHigh = 0;
    for (juce::int64 seed = 0; seed < 200; ++seed)
    {
        const auto store = generate ({ 1, 0, 0 }, 64, seed);
        for (int j = 0; j < 64; ++j)
        {
            const auto s = store->getStep (12, j);
            // Slid and tied steps are skipped because their gate is forced to 100.
            if (s.slide || s.tie)
                continue;
            auto& low = j % 4 == 0 ? quarterLow : otherLow;
            auto& high = j % 4 == 0 ? quarterHigh : otherHigh;
            low = std::min (low, s.gate);
            high = std::max (high, s.gate);
        }
    }
    // Both ends of each range must actually occur, which shows the bounds in
    // EveryPatternKeepsTheStepRules are tight.
    EXPECT_EQ (quarterLow, 72);
    EXPECT_EQ (quarterHigh, 96);
    EXPECT_EQ (otherLow, 52);
    EXPECT_EQ (otherHigh, 89);
}

TEST (DozoDevuGenerator, NotesAreScaleDegreesAboveTheRoot)
{
    struct Case
    {
        Settings settings;
        // Twelve offsets, one per scale degree 0 to 11 in that scale.
        std::set<int> offsets; // semitones above 48 + root that may occur
        const char* what;
    };
    const Case cases[] = {
        { { 0, 0, 0 }, { 0, 2, 3, 5, 7, 8, 10, 12, 14, 15, 17, 19 }, "NATURAL MINOR" },
        { { 3, 7, 0 }, { 0, 3, 5, 7, 10, 12, 15, 17, 19, 22, 24, 27 }, "MINOR PENTATONIC" },
        { { 1, 1, 5 }, { 0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19 }, "MAJOR on F" },
        { { 2, 42, 0 }, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, "a scale above 9 is CHROMATIC" },
        { { 4, -3, 0 }, { 0, 2, 3, 5, 7, 8, 10, 12, 14, 15, 17, 19 }, "a negative scale is NATURAL MINOR" },
    };

    for (const auto& c : cases)
        for (juce::int64 seed = 0; seed < 50; ++seed)
        {
            const auto store = generate (c.settings, 64, seed);
            for (int j = 0; j < 64; ++j)
            {
                // The octave is a separate field, so the note alone gives the degree offset.
                const int offset = store->getStep (12, j).note - 48 - c.settings.rootKey;
                ASSERT_EQ (c.offsets.count (offset), 1u) << c.what << ", seed " << seed << ", step " << j;
            }
        }
}

TEST (DozoDevuGenerator, NotesStopAtTheEndsOfTheRange)
{
    struct Case
    {
        int rootKey, expectedNote;
    };
    // Every note is clamped to 24..84: root 40 puts all notes above 84, root -40 puts them all
    // below 24.
    for (const auto& c : { Case{ 40, 84 }, Case{ 1000000, 84 }, Case{ -40, 24 }, Case{ -1000000, 24 } })
    {
        const auto store = generate ({ 3, 7, c.rootKey }, 64, 7);
        for (int j = 0; j < 64; ++j)
            ASSERT_EQ (store->getStep (12, j).note, c.expectedNote) << "root " << c.rootKey << ", step " << j;
    }

    // Root 30 in natural minor: 78 + degree; the higher degrees all stop at 84.
    bool reachedTop = false;
    // Root 30 gives notes from 78 upward, so degree offsets above 6 must stop at 84, and
    // reachedTop shows that the clamp was actually hit.
    for (juce::int64 seed = 0; seed < 20; ++seed)
    {
        const auto store = generate ({ 3, 0, 30 }, 64, seed);
        for (int j = 0; j < 64; ++j)
        {
            const int note = store->getStep (12, j).note;
            ASSERT_TRUE (note >= 78 && note <= 84) << note;
            reachedTop = reachedTop || note == 84;
        }
    }
    EXPECT_TRUE (reachedTop);
}

TEST (DozoDevuGenerator, LengthSetsHowManyStepsAreGenerated)
{
    struct Case
    {
        int length, generated;
    };
    // Length 0 generates 4 steps and length 100 generates 64, the same as generatedSteps.
    for (const auto& c : { Case{ 3, 4 }, Case{ 16, 16 }, Case{ 100, 64 }, Case{ 0, 4 } })
    {
        auto store = std::make_unique<PatternStore>();
        for (int s = 0; s < 64; ++s)
            store->setStep (12, s, SequencerStep{ 70, 1, true, true, true, true, 30, 30, 3 }); // an old pattern
        juce::Random random (99);
        store->generateDozoDevu (12, c.length, random);

        for (int s = 0; s < 64; ++s)
        {
            const auto step = store->getStep (12, s);
            if (s < c.generated)
                EXPECT_TRUE (step.probability == 100 && step.ratchet == 1) << "length " << c.length << ", step " << s;
            else
                EXPECT_EQ (store->getStepWord (12, s), defaultStepWord) << "length " << c.length << ", step " << s;
        }
    }
}

TEST (DozoDevuGenerator, TouchesOnlyItsMemory)
{
    auto store = std::make_unique<PatternStore>();
    // The factory patterns give memories 0 to 62 known contents that can be compared with the
    // reference store.
    store->loadFactoryPatterns();
    store->setStyle (2);
    store->setScale (4);
    store->setRootKey (9);
    auto reference = std::make_unique<PatternStore>();
    reference->loadFactoryPatterns();

    juce::Random random (5);
    // Memory 70 lands on memory 63, the last one.
    store->generateDozoDevu (70, 64, random); // memory clamped to 63
    for (int m = 0; m < 63; ++m)
        for (int s = 0; s < 64; ++s)
            ASSERT_EQ (store->getStepWord (m, s), reference->getStepWord (m, s)) << m << "/" << s;

    // Step 0 is a quarter step and is always active, while an untouched step is inactive.
    EXPECT_TRUE (store->getStep (63, 0).active) << "memory 63 was generated";
    // Generating leaves the style, scale and root key settings unchanged.
    EXPECT_EQ (store->getStyle(), 2);
    EXPECT_EQ (store->getScale(), 4);
    EXPECT_EQ (store->getRootKey(), 9);
}

TEST (DozoDevuGenerator, SameSeedSamePattern)
{
    for (juce::int64 seed : { 0, 1, 77, 123456789 })
    {
        const auto a = generate ({ 4, 3, 2 }, 64, seed);
        const auto b = generate ({ 4, 3, 2 }, 64, seed);
        for (int s = 0; s < 64; ++s)
            ASSERT_EQ (a->getStepWord (12, s), b->getStepWord (12, s)) << seed << "/" << s;
    }
}

TEST (DozoDevuGenerator, ClockSeededGeneratorMakesFreshValidPatterns)
{
    auto store = std::make_unique<PatternStore>();
    // The overload without a juce::Random is used here, so nothing pins its output; only the step
    // rules can be checked.
    store->generateDozoDevu (0, 64);
    std::array<StepWord, 64> first{};
    for (int s = 0; s < 64; ++s)
    {
        first[(size_t) s] = store->getStepWord (0, s);
        EXPECT_TRUE (store->getStep (0, s).active || s % 4 != 0) << s;
    }

    // The same generator runs on: the chance that 64 random steps repeat is nil.
    store->generateDozoDevu (0, 64);
    // Counts the words that differ from the first run; a single changed step is enough.
    int differing = 0;
    for (int s = 0; s < 64; ++s)
        differing += store->getStepWord (0, s) != first[(size_t) s] ? 1 : 0;
    EXPECT_GT (differing, 0);
}

//==============================================================================
TEST (DozoDevuGenerator, RaveLiftsPosition5AndTheBarEnds)
{
    struct Case
    {
        int length;
        std::set<int> extraLifts; // lifted steps besides those at cell position 5
    };
    // Blocks are min(length, 16) steps long, and style 3 lifts each block's second-to-last step
    // from step 16 on: length 64 gives 30, 46 and 62 (14 is too early), length 32 gives 30, and
    // lengths 16 and 8 give none.
    for (const auto& c : { Case{ 64, { 30, 46, 62 } }, Case{ 32, { 30 } }, Case{ 16, {} }, Case{ 8, {} } })
        for (juce::int64 seed = 0; seed < 30; ++seed)
        {
            const auto store = generate ({ 3, 0, 0 }, c.length, seed);
            for (int j = 0; j < c.length; ++j)
            {
                // Position 5 of each 8-step cell is lifted whatever the length.
                const bool lifted = j % 8 == 5 || c.extraLifts.count (j) == 1;
                ASSERT_EQ (store->getStep (12, j).octave, lifted ? 1 : 0)
                    << "length " << c.length << ", seed " << seed << ", step " << j;
            }
        }
}

TEST (DozoDevuGenerator, PeakTimeLiftsTheBarEndsFortyPercentOfTheTime)
{
    struct Case
    {
        int length;
        std::set<int> liftable;
    };
    // Style 0 lifts a block's second-to-last step with no step-16 limit: length 64 gives 14, 30,
    // 46 and 62, length 16 gives 14, and length 8 gives 6.
    for (const auto& c : { Case{ 64, { 14, 30, 46, 62 } }, Case{ 16, { 14 } }, Case{ 8, { 6 } } })
    {
        Rate lifts;
        for (juce::int64 seed = 0; seed < 1500; ++seed)
        {
            const auto store = generate ({ 0, 0, 0 }, c.length, seed);
            for (int j = 0; j < c.length; ++j)
            {
                const bool up = store->getStep (12, j).octave == 1;
                if (c.liftable.count (j) == 1)
                    lifts.add (up);
                else
                    ASSERT_FALSE (up) << "length " << c.length << ", seed " << seed << ", step " << j;
            }
        }
        // 1500 seeds give at least 1500 trials per length, enough to hold the 0.04 tolerance.
        EXPECT_NEAR (lifts.value(), 0.4, 0.04) << "length " << c.length;
    }
}

TEST (DozoDevuGenerator, StyleSetsHowBusyTheOffBeatsAre)
{
    // Chance that an off-quarter step plays: the style's base density on odd cell
    // positions 1, 5, 7; 0.1 more on positions 3 and 6; 0.04 more on position 2.
    struct Case
    {
        int style;
        double base;
    };
    // Styles -1 and 9 are clamped to styles 0 and 4, which both have a base of 0.72.
    for (const auto& c : { Case{ 0, 0.72 }, Case{ 1, 0.82 }, Case{ 2, 0.66 }, Case{ 3, 0.76 }, Case{ 4, 0.72 },
                           Case{ -1, 0.72 }, Case{ 9, 0.72 } })
    {
        // The three rates match the three density branches: plain odd positions, positions 3 and
        // 6, and position 2.
        Rate odd, lifted, position2;
        for (juce::int64 seed = 0; seed < 400; ++seed)
        {
            const auto store = generate ({ c.style, 0, 0 }, 64, seed);
            for (int j = 0; j < 64; ++j)
            {
                const int p = j % 8;
                const bool active = store->getStep (12, j).active;
                if (p == 1 || p == 5 || p == 7)
                    odd.add (active);
                else if (p == 3 || p == 6)
                    lifted.add (active);
                else if (p == 2)
                    position2.add (active);
            }
        }
        EXPECT_NEAR (odd.value(), c.base, 0.02) << "style " << c.style;
        EXPECT_NEAR (lifted.value(), c.base + 0.1, 0.02) << "style " << c.style;
        EXPECT_NEAR (position2.value(), c.base + 0.04, 0.025) << "style " << c.style;
    }
}

TEST (DozoDevuGenerator, AccentsFallMostOftenOnTheBarDownbeats)
{
    // Quarter steps: 0.48; cell position 0 from step 16 on adds a 0.25 chance:
    // 1 - 0.52 x 0.75 = 0.61; positions 3 and 6: 0.38 of the steps that play;
    // no other step is accented.
    std::array<Rate, 64> quarter;
    Rate offBeat, otherOffBeat;
    for (juce::int64 seed = 0; seed < 2500; ++seed)
    {
        const auto store = generate ({ 1, 0, 0 }, 64, seed);
        for (int j = 0; j < 64; ++j)
        {
            const auto s = store->getStep (12, j);
            const int p = j % 8;
            if (j % 4 == 0)
                quarter[(size_t) j].add (s.accent);
            else if (s.active && (p == 3 || p == 6))
                offBeat.add (s.accent);
            else if (s.active)
                otherOffBeat.add (s.accent);
        }
    }
    for (int j = 0; j < 64; j += 4)
        EXPECT_NEAR (quarter[(size_t) j].value(), (j % 8 == 0 && j >= 16) ? 0.61 : 0.48, 0.04) << "step " << j;
    EXPECT_NEAR (offBeat.value(), 0.38, 0.02);
    // Only quarter steps and positions 3 and 6 ever draw an accent.
    EXPECT_EQ (otherOffBeat.hits, 0);
}

TEST (DozoDevuGenerator, LaterBarsLiftTheCellDegrees)
{
    // In the CHROMATIC scale a note is its degree above 48 + root. The first cell
    // is one of the style's four degree rows; the second and fourth bars raise
    // positions 3 and 7 by one degree, and the second half raises position 6 by
    // two degrees (except in HYPNOTIC), at most to degree 11.
    for (const int style : { 0, 1, 2, 3, 4 })
        for (juce::int64 seed = 0; seed < 40; ++seed)
        {
            // Scale 9 is CHROMATIC and root 0, so note - 48 is the degree itself.
            const auto store = generate ({ style, 9, 0 }, 64, seed);
            int cell[8];
            for (int p = 0; p < 8; ++p)
                cell[p] = store->getStep (12, p).note - 48;

            bool knownRow = false;
            // Each style has four degree rows, and the first cell must equal one of them.
            for (const auto& row : dozoDevuDegreePatterns[style])
                knownRow = knownRow || std::equal (std::begin (row), std::end (row), std::begin (cell));
            ASSERT_TRUE (knownRow) << "style " << style << ", seed " << seed;

            for (int j = 8; j < 64; ++j)
            {
                const int p = j % 8;
                int degree = cell[p];
                // j / 16 is odd for steps 16 to 31 and 48 to 63, the second and fourth bars.
                if ((j / 16) % 2 == 1 && (p == 3 || p == 7))
                    degree += 1;
                // Style 2 is the exception named in the comment above.
                if (j >= 32 && p == 6 && style != 2)
                    degree += 2;
                // A degree 10 at position 6 from step 32 on becomes 12 and is capped at 11.
                ASSERT_EQ (store->getStep (12, j).note - 48, std::min (degree, 11))
                    << "style " << style << ", seed " << seed << ", step " << j;
            }
        }
}

TEST (DozoDevuGenerator, SlideAndTieChancesFollowTheStyle)
{
    struct Case
    {
        int style;
        double slideChance;
    };
    for (const auto& c : { Case{ 3, 0.58 }, Case{ 2, 0.3 }, Case{ 0, 0.44 }, Case{ 1, 0.44 }, Case{ -1, 0.44 } })
    {
        Rate slides, ties;
        for (juce::int64 seed = 0; seed < 500; ++seed)
        {
            const auto store = generate ({ c.style, 0, 0 }, 64, seed);
            for (int j = 0; j + 1 < 64; ++j)
            {
                const auto s = store->getStep (12, j);
                const auto next = store->getStep (12, j + 1);
                // A slide or tie needs both steps active, so only such pairs count as trials.
                if (! s.active || ! next.active)
                    continue;
                const int interval = std::abs ((next.octave - s.octave) * 12 + next.note - s.note);
                // The pair must also fit the slide or tie window; otherwise no chance is drawn at
                // all.
                if ((j % 8 == 2 || j % 8 == 6) && interval <= 12)
                    slides.add (s.slide);
                else if (j % 8 == 4 && interval <= 3)
                    ties.add (s.tie);
            }
        }
        EXPECT_NEAR (slides.value(), c.slideChance, 0.03) << "style " << c.style;
        // The tie rate is checked only when more than 300 candidate pairs make the estimate
        // meaningful.
        if (ties.trials > 300)
        {
            EXPECT_NEAR (ties.value(), 0.18, 0.04) << "style " << c.style;
        }
    }
}

//==============================================================================
TEST (DozoDevuGenerator, DrawsInTheFixedOrder)
{
    // A four-step pattern replayed draw by draw from a twin generator, for the
    // PEAK-TIME style (its octave draw comes at step 2, before the step's
    // activity draw) and ROLLING (no octave draw). Root 0, NATURAL MINOR.
    const int minor[] = { 0, 2, 3, 5, 7, 8, 10, 12 };
    // Degree indexes into minor for the first four cell positions of each of the four row
    // variants, for style 0 and then style 1.
    const int cells[2][4][4] = { { { 0, 0, 2, 0 }, { 0, 0, 3, 0 }, { 0, 2, 0, 3 }, { 0, 0, 4, 2 } },
                                 { { 0, 1, 0, 2 }, { 0, 2, 1, 0 }, { 0, 1, 2, 0 }, { 0, 2, 0, 1 } } };

    for (const int style : { 0, 1 })
        for (juce::int64 seed = 0; seed < 300; ++seed)
        {
            juce::Random twin (seed);
            // The generator's first draw picks the row variant.
            const int variant = twin.nextInt (4);
            const double base = style == 1 ? 0.82 : 0.72;

            SequencerStep expected[4];
            for (int j = 0; j < 4; ++j)
            {
                auto& e = expected[j];
                e.note = 48 + minor[cells[style][variant][j]];
                // With 4 steps the block is 4 long, so style 0's lift spot is step 2; nextFloat()
                // > 0.6 lifts with chance 0.4.
                e.octave = (style == 0 && j == 2 && twin.nextFloat() > 0.6) ? 1 : 0;
                // Step 3 is position 3 (base + 0.1), step 1 is odd (base), step 2 gets base +
                // 0.04.
                const double chance = j == 3 ? base + 0.1 : (j % 2 == 1 ? base : base + 0.04);
                // Short-circuit: step 0 is a quarter step and draws nothing for its activity.
                e.active = j == 0 || twin.nextFloat() < chance;
                // Step 0 draws the 0.48 quarter accent; the extra downbeat accent applies only
                // from step 16, so it is never drawn here.
                if (e.active && j == 0)
                    e.accent = twin.nextFloat() < 0.48;
                if (e.active && j == 3)
                    e.accent = twin.nextFloat() < 0.38;
                // nextInt (25) gives 0..24, so gate 72..96; nextInt (38) gives 52..89. The gate is
                // drawn even for inactive steps.
                e.gate = j == 0 ? 72 + twin.nextInt (25) : 52 + twin.nextInt (38);
                e.probability = 100;
                e.ratchet = 1;
            }
            // Step 2 is the only slide spot; no tie spot in four steps.
            if (expected[2].active && expected[3].active)
            {
                const int interval =
                    std::abs ((expected[3].octave - expected[2].octave) * 12 + expected[3].note - expected[2].note);
                // The chance is drawn only when the interval fits, matching the generator's
                // short-circuit.
                if (interval <= 12 && twin.nextFloat() < 0.44)
                {
                    expected[2].slide = true;
                    expected[2].gate = 100;
                }
            }

            auto store = std::make_unique<PatternStore>();
            store->setStyle (style);
            juce::Random random (seed);
            store->generateDozoDevu (0, 4, random);

            for (int j = 0; j < 4; ++j)
                ASSERT_EQ (store->getStep (0, j), expected[j])
                    << "style " << style << ", seed " << seed << ", step " << j;
            // Equal next draws show that the store used exactly as many draws as the twin.
            ASSERT_EQ (random.nextInt(), twin.nextInt())
                << "style " << style << ", seed " << seed << ": the same number of draws";
        }
}

namespace
{
    /** The generator written out once more, step by step as its rules read, to pin
        the number and order of draws on long patterns. */
    std::array<SequencerStep, 64> referencePattern (Settings settings, int length, juce::Random& r)
    {
        std::array<SequencerStep, 64> steps{};
        const int n = length < 4 ? 4 : std::min (length, 64);
        // h clamps the style for the degree tables and the density, but the octave, position-6 and
        // slide rules test the raw style: style 6 uses h 4 yet never lifts, and style -1 uses h 0
        // yet draws no PEAK-TIME lift.
        const int h = std::clamp (settings.style, 0, 4);
        const int variant = r.nextInt (4);
        // The base off-beat density per clamped style.
        const double l = h == 1 ? 0.82 : h == 2 ? 0.66 : h == 3 ? 0.76 : 0.72;
        const int row = std::clamp (settings.scale, 0, 9);

        for (int j = 0; j < n; ++j)
        {
            // o is the block length and t the step's place in its block: with n 24, o is 16 and
            // step 22 has t 6.
            const int p = j % 8, o = std::min (n, 16), t = j % o;
            int d = dozoDevuDegreePatterns[h][variant][p];
            // Bit 4 of j is set in the second and fourth 16-step bars.
            if (((j >> 4) & 1) == 1 && (p == 3 || p == 7))
                d = std::clamp (d + 1, 0, 11);
            if (j >= 32 && p == 6 && settings.style != 2)
                d = std::min (d + 2, 11);

            auto& s = steps[(size_t) j];
            // The degree picks a semitone offset from the clamped scale row, and the resulting
            // note is clamped to 24..84.
            s.note = std::clamp (settings.rootKey + 48 + dozoDevuScales[row][std::clamp (d, 0, 11)], 24, 84);
            bool up = false;
            // Style 3 lifts without a draw; style 0 draws only on a block's second-to-last step,
            // and this draw comes before the step's activity draw.
            if (settings.style == 3)
                up = p == 5 || (t == o - 2 && j >= 16);
            else if (settings.style == 0 && t == o - 2)
                up = r.nextFloat() > 0.6;
            s.octave = up ? 1 : 0;

            const bool onQuarter = j % 4 == 0, q = p == 3 || p == 6;
            // Positions 3 and 6 are never quarter steps, so q and onQuarter never both hold.
            const double b = onQuarter ? 0.98 : q ? l + 0.1 : j % 2 == 1 ? l : l + 0.04;
            // Quarter steps make no activity draw.
            s.active = onQuarter ? true : r.nextFloat() < std::clamp (b, 0.35, 0.98);
            if (s.active)
            {
                // Accent draws come in this order, each only when its condition holds; a downbeat
                // from step 16 draws twice, giving 1 - 0.52 x 0.75 = 0.61.
                if (onQuarter && r.nextFloat() < 0.48)
                    s.accent = true;
                if (q && r.nextFloat() < 0.38)
                    s.accent = true;
                if (p == 0 && j >= 16 && r.nextFloat() < 0.25)
                    s.accent = true;
            }
            s.gate = onQuarter ? 72 + r.nextInt (25) : 52 + r.nextInt (38);
        }

        // Slides and ties are drawn in a second pass, after every step's pitch and all its other
        // draws, because each needs the next step's note and octave.
        for (int j = 0; j + 1 < n; ++j)
        {
            auto& a = steps[(size_t) j];
            const auto& b = steps[(size_t) j + 1];
            if (! a.active || ! b.active)
                continue;
            const int interval = std::abs ((b.octave - a.octave) * 12 + b.note - a.note);
            const double slideChance = settings.style == 3 ? 0.58 : settings.style == 2 ? 0.3 : 0.44;
            // Short-circuit: the slide chance is drawn only at positions 2 and 6 within 12
            // semitones, and the tie chance only at position 4 within 3.
            if ((j % 8 == 2 || j % 8 == 6) && interval <= 12 && r.nextFloat() < slideChance)
                a.slide = true;
            else if (interval <= 3 && j % 8 == 4 && r.nextFloat() < 0.18)
                a.tie = true;
            if (a.slide || a.tie)
                a.gate = 100;
        }

        // Steps past the generated count are reset to the default step.
        for (int j = n; j < 64; ++j)
            steps[(size_t) j] = SequencerStep{};
        return steps;
    }
} // namespace

TEST (DozoDevuGenerator, LongPatternsDrawInTheFixedOrder)
{
    // Style -1 and style 6, scale 42-free but scale 9 and root 11, cover clamping and the
    // CHROMATIC row.
    const Settings settings[] = { { 0, 0, 0 }, { 1, 3, 7 },  { 2, 8, 11 }, { 3, 7, 2 },
                                  { 4, 5, 4 }, { -1, 1, 9 }, { 6, 9, 0 } };
    for (const auto& set : settings)
        for (const int length : { 3, 8, 16, 24, 64 })
            for (juce::int64 seed = 0; seed < 30; ++seed)
            {
                juce::Random twin (seed);
                const auto expected = referencePattern (set, length, twin);

                auto store = std::make_unique<PatternStore>();
                store->setStyle (set.style);
                store->setScale (set.scale);
                store->setRootKey (set.rootKey);
                juce::Random random (seed);
                store->generateDozoDevu (0, length, random);

                for (int j = 0; j < 64; ++j)
                    ASSERT_EQ (store->getStep (0, j), expected[(size_t) j])
                        << "style " << set.style << ", length " << length << ", seed " << seed << ", step " << j;
                ASSERT_EQ (random.nextInt(), twin.nextInt()) << "style " << set.style << ", length " << length;
            }
}

} // namespace tarnwell
