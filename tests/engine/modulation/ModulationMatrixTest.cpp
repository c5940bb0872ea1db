/*
 * Exercises ModulationMatrix through a parameter tree of the real layout: classic and drawn
 * envelopes, LFO shapes and rates, the routing of sources into clamped destination offsets, and
 * the drawn curve tables. A Rig bundles a test ParameterTreeHost with a matrix prepared on it.
 * Tests write parameters through the host, call noteOn or releaseAll, advance time with
 * updateSources, and then read back envelope state, LFO state and destination offsets. A parameter
 * written between calls takes effect on the next updateSources call, so each test sets its
 * parameters before running. ReferenceRandom rebuilds the sequence the sample-and-hold LFO must
 * replay, and many tests step one sample at a time to pin exact timings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "engine/ParameterIds.h"
#include "engine/modulation/ModulationMatrix.h"
#include "tests/engine/modulation/ModulationTestTree.h"

namespace tarnwell
{
namespace
{
    // Default sample rate. The sample counts the tests expect, such as 45, 2205 and 8820, are
    // derived from it.
    constexpr double rate44k = 44100.0;
    // Non-finite values are fed in through setRaw, direct calls and tempos to check that the
    // matrix absorbs them.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    using Stage = ModulationMatrix::Stage;

    /** A parameter tree of the real layout and a matrix prepared on it. */
    struct Rig
    {
        // The default argument lets a test build a rig at another rate, as the 20 Hz rig in the
        // draw-loop test does. prepare runs in the constructor, so every rig starts ready and
        // reset.
        explicit Rig (double sampleRate = rate44k) { matrix.prepare (sampleRate); }

        // host is declared before matrix, so C++ constructs it first, and its tree exists when the
        // matrix takes its address below.
        testing::ParameterTreeHost host;
        ModulationMatrix matrix{ &host.tree };

        // Tests use set for ordinary plain values. They use setRaw where they need a stored value
        // outside a parameter's range or not a number, such as a 0 s attack, a route of 150 or
        // NaN.
        void set (const char* id, float plainValue) { host.set (id, plainValue); }
        void setRaw (const char* id, float value) { host.setRaw (id, value); }

        /** Runs total samples in blocks of blockSize. */
        void run (int total, int blockSize = 64, double bpm = 120.0)
        {
            // The last block takes the remainder. For example, 200 samples in blocks of 64 run as
            // 64, 64, 64 and 8. A total of zero or less runs nothing.
            while (total > 0)
            {
                const auto n = std::min (total, blockSize);
                matrix.updateSources (n, bpm);
                total -= n;
            }
        }

        /** Cycles LFO index runs through in the given time, counted from its phase wraps and end phase. */
        double measureLfoCycles (int index, double seconds, double bpm)
        {
            // Whole cycles are counted as phase wraps, seen when a phase is lower than the one
            // before. The fractional distance from the start phase to the end phase is then added.
            // This only holds while the phase moves less than one cycle per 32-sample step. At the
            // 30 Hz maximum that step is about 0.022 of a cycle.
            auto previous = matrix.getLfoState (index).phase;
            const auto start = previous;
            int wraps = 0;

            // The total is seconds times the matrix's own rate, rounded. For example, 2.0 s at
            // 44100 is 88200 samples, run as 32-sample blocks with a shorter last block.
            for (int done = 0, total = (int) std::lround (seconds * matrix.getSampleRate()); done < total; done += 32)
            {
                matrix.updateSources (std::min (32, total - done), bpm);
                const auto phase = matrix.getLfoState (index).phase;
                wraps += phase < previous ? 1 : 0;
                previous = phase;
            }

            // Example: start phase 0.1, three wraps and end phase 0.3 give 3 + 0.3 - 0.1 = 3.2
            // cycles.
            return wraps + (double) previous - (double) start;
        }

        /** Envelope 1 (and others listed) held at sustain level: 1 ms attack and decay, then 256 samples. */
        void holdEnvelopes (std::initializer_list<int> envelopes, float sustainLevel)
        {
            // A 1 ms attack and a 1 ms decay take about 45 samples each at 44.1 kHz, so the 256
            // samples that follow leave each listed envelope in sustain. Only the listed envelopes
            // get these settings.
            for (const auto e : envelopes)
            {
                set (ids::envAttack[e], 0.001f);
                set (ids::envDecay[e], 0.001f);
                set (ids::envSustain[e], sustainLevel);
            }

            // The note-on comes after the settings, and the run after the note-on. Routes set
            // before this call are therefore already summed into the offsets when it returns.
            matrix.noteOn (false);
            run (256);
        }
    };

    // Idle needs both the stage and a value of exactly 0, so a release that stopped with a small
    // residue would not count.
    bool isStateIdle (const ModulationMatrix::EnvelopeState& s) { return s.stage == Stage::idle && s.value == 0.0f; }

    /** The random values an LFO must produce: xorshift32 (13, 17, 5) from 0x6D2B79F5 XOR (k + 1) x 0x9E3779B9,
        low 24 bits scaled to -1..1. */
    struct ReferenceRandom
    {
        // Multiplying lfo + 1 by an odd constant gives each LFO index a different product, and so
        // a different starting state after the XOR. The S&H test relies on LFO 2 having its own
        // seed.
        explicit ReferenceRandom (int lfo) : state (0x6D2B79F5u ^ ((std::uint32_t) (lfo + 1) * 0x9E3779B9u)) {}

        float next()
        {
            // The three shift-XOR steps run in this order on unsigned 32-bit state, so bits
            // shifted past the top are dropped. The output keeps the low 24 bits. These fit
            // exactly in a float's significand, so 0 maps to -1 and 16777215 maps to +1.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return (float) (state & 0xFFFFFFu) / 16777215.0f * 2.0f - 1.0f;
        }

        // The state persists between calls. Each next() is one draw, and the S&H test expects one
        // draw per LFO phase wrap.
        std::uint32_t state;
    };
} // namespace

//==============================================================================
TEST (ModulationEnvelope, AttackReachesOneOnTheSampleItsTimeGives)
{
    // attack seconds x 44100 samples, rounded up: 0.001 s -> 44.1 -> the 45th sample (times on the
    // parameter's 1 ms grid)
    struct Case
    {
        float attackSeconds;
        int expectedSample;
    };
    // More examples: 0.002 s x 44100 = 88.2, rounded up to 89; 0.011 s x 44100 = 485.1, rounded up
    // to 486. Each of the five envelopes gets its own attack, so one run checks all five.
    const Case cases[ModulationMatrix::numEnvelopes] = {
        { 0.001f, 45 }, { 0.002f, 89 }, { 0.004f, 177 }, { 0.008f, 353 }, { 0.011f, 486 }
    };
    Rig rig;
    for (int e = 0; e < ModulationMatrix::numEnvelopes; ++e)
    {
        rig.set (ids::envAttack[e], cases[e].attackSeconds);
        // A long decay keeps every envelope near its peak while the loop is still watching for the
        // others.
        rig.set (ids::envDecay[e], 8.0f);
    }

    rig.matrix.noteOn (false);
    int reachedAt[ModulationMatrix::numEnvelopes] = {};
    // Stepping one sample per call records the exact sample on which each envelope first reaches
    // 1. The 600-sample bound covers the largest expected value, 486.
    for (int sample = 1; sample <= 600; ++sample)
    {
        rig.matrix.updateSources (1, 120.0);
        for (int e = 0; e < ModulationMatrix::numEnvelopes; ++e)
            if (reachedAt[e] == 0 && rig.matrix.getEnvelopeState (e).value >= 1.0f)
                reachedAt[e] = sample;
    }

    for (int e = 0; e < ModulationMatrix::numEnvelopes; ++e)
        EXPECT_EQ (reachedAt[e], cases[e].expectedSample) << "envelope " << e + 1;
}

TEST (ModulationEnvelope, ZeroAttackIsTakenAsOneMillisecondAndDecayStartsInTheSameBlock)
{
    Rig rig;
    rig.setRaw ("env1Attack", 0.0f); // below the parameter's range: the envelope still clamps it
    rig.set ("env1Decay", 1.0f);
    rig.set ("env1Sustain", 0.5f);
    rig.matrix.noteOn (false);

    // A 1 ms attack spans 44.1 samples, so after 44 samples the value is 44 / 44.1, still just
    // below 1, and the stage is still attack.
    rig.matrix.updateSources (44, 120.0);
    EXPECT_EQ (rig.matrix.getEnvelopeState (0).stage, Stage::attack);
    EXPECT_NEAR (rig.matrix.getEnvelopeState (0).value, 44.0f / 44.1f, 1.0e-4f);

    // A second rig makes the 50-sample run start from the note-on instead of continuing after the
    // first rig's 44 samples.
    Rig fresh;
    fresh.setRaw ("env1Attack", 0.0f);
    fresh.set ("env1Decay", 1.0f);
    fresh.set ("env1Sustain", 0.5f);
    fresh.matrix.noteOn (false);
    fresh.matrix.updateSources (50, 120.0); // 45 samples of attack, then 5 of decay at 0.5 per second
    const auto state = fresh.matrix.getEnvelopeState (0);
    EXPECT_EQ (state.stage, Stage::decay);
    EXPECT_NEAR (state.value, 1.0f - 5.0f * 0.5f / 44100.0f, 1.0e-6f);
}

TEST (ModulationEnvelope, DecayTakesItsTimeToReachSustain)
{
    Rig rig;
    rig.set ("env1Attack", 0.001f);
    rig.set ("env1Decay", 0.2f);
    rig.set ("env1Sustain", 0.25f);
    rig.matrix.noteOn (false);

    int sample = 0;
    // The 20000-sample cap stops a stalled envelope from hanging the test. sample counts the steps
    // taken until sustain begins.
    while (rig.matrix.getEnvelopeState (0).stage != Stage::sustain && sample < 20000)
    {
        rig.matrix.updateSources (1, 120.0);
        ++sample;
    }

    // 45 samples of attack, then 0.2 s = 8820 samples of linear decay
    EXPECT_NEAR (sample, 45 + 8820, 2);
    // Sustain is reached exactly, not approached, so the value equals the sustain level.
    EXPECT_FLOAT_EQ (rig.matrix.getEnvelopeState (0).value, 0.25f);
}

TEST (ModulationEnvelope, ReleaseIsExponentialThenLinearAndEndsIdle)
{
    // From 1 with time constant R: e^-1 after R; 0.02 after R ln 50 = 3.912 R; then linear at 0.02 per R down
    // to 1e-5, another 0.9995 R: idle after 4.9115 R.
    constexpr float releaseSeconds = 0.05f;
    Rig rig;
    rig.set ("env1Release", releaseSeconds);
    // The release time is written before holdEnvelopes. Sustain 1 makes the release start from 1,
    // which matches the formula above.
    rig.holdEnvelopes ({ 0 }, 1.0f);
    ASSERT_EQ (rig.matrix.getEnvelopeState (0).stage, Stage::sustain);

    rig.matrix.releaseAll();
    EXPECT_EQ (rig.matrix.getEnvelopeState (0).stage, Stage::release);
    EXPECT_FALSE (rig.matrix.getEnvelopeState (0).gate);

    // 0.05 s x 44100 = 2205 samples, one time constant.
    const auto samplesPerR = (int) std::lround (releaseSeconds * rate44k);
    rig.matrix.updateSources (samplesPerR, 120.0);
    // After one time constant the exponential part should stand at e^-1, about 0.368.
    EXPECT_NEAR (rig.matrix.getEnvelopeState (0).value, std::exp (-1.0f), 0.003f);

    int sample = samplesPerR;
    while (rig.matrix.getEnvelopeState (0).stage != Stage::idle && sample < 100000)
    {
        rig.matrix.updateSources (1, 120.0);
        ++sample;
    }

    // 4.9115 x 0.05 s is about 0.2456 s, or about 10830 samples. The tolerance is 1 % of that.
    EXPECT_NEAR (sample / rate44k, 4.9115 * releaseSeconds, 0.01 * 4.9115 * releaseSeconds);
    EXPECT_TRUE (isStateIdle (rig.matrix.getEnvelopeState (0)));
}

TEST (ModulationEnvelope, NoteOnRestartsByRetriggerLegatoAndStage)
{
    struct Case
    {
        bool retrigger;
        bool legato;
        Stage from;
        bool restarts;
    };
    // Restart when the retrigger switch is on, or the note is not legato, or the envelope is idle or releasing.
    const Case cases[] = {
        { false, false, Stage::idle, true },    { false, false, Stage::attack, true },
        { false, false, Stage::decay, true },   { false, false, Stage::sustain, true },
        { false, false, Stage::release, true }, { false, true, Stage::idle, true },
        { false, true, Stage::attack, false },  { false, true, Stage::decay, false },
        { false, true, Stage::sustain, false }, { false, true, Stage::release, true },
        { true, true, Stage::idle, true },      { true, true, Stage::attack, true },
        { true, true, Stage::decay, true },     { true, true, Stage::sustain, true },
        { true, true, Stage::release, true },   { true, false, Stage::sustain, true },
        { true, false, Stage::release, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message()
                      << "retrigger " << c.retrigger << ", legato " << c.legato << ", from stage " << (int) c.from);
        Rig rig;
        // Retrigger is on while the envelope is brought to its starting stage. Each case then sets
        // its own switch just before the note-on, so the restart decision must read the switch at
        // note-on time.
        rig.set ("env1Retrig", 1.0f);
        // An 8 s attack or decay keeps the envelope in that stage through the 200 samples. Other
        // stages use 1 ms, so 200 samples reach sustain. The 1 s release keeps a releasing
        // envelope in release.
        rig.set ("env1Attack", c.from == Stage::attack ? 8.0f : 0.001f);
        rig.set ("env1Decay", c.from == Stage::decay ? 8.0f : 0.001f);
        rig.set ("env1Sustain", 0.6f);
        rig.set ("env1Release", 1.0f);

        if (c.from != Stage::idle)
        {
            rig.matrix.noteOn (false);
            rig.run (200);
            if (c.from == Stage::release)
            {
                rig.matrix.releaseAll();
                rig.run (200);
            }
        }
        // The guard confirms the setup actually reached the stage the case names before the
        // note-on is judged.
        ASSERT_EQ (rig.matrix.getEnvelopeState (0).stage, c.from);

        rig.set ("env1Retrig", c.retrigger ? 1.0f : 0.0f);
        const auto before = rig.matrix.getEnvelopeState (0);
        rig.matrix.noteOn (c.legato);
        const auto after = rig.matrix.getEnvelopeState (0);

        EXPECT_TRUE (after.gate);
        EXPECT_EQ (after.value, before.value) << "a note-on never jumps the value";
        EXPECT_EQ (after.stage, c.restarts ? Stage::attack : c.from);

        // A restarted attack rises from where the envelope stood.
        rig.matrix.updateSources (1, 120.0);
        // Only a restarted envelope is expected to rise. One that was left alone may be decaying
        // or holding.
        if (c.restarts)
        {
            EXPECT_GT (rig.matrix.getEnvelopeState (0).value, before.value);
        }
    }
}

TEST (ModulationEnvelope, EachEnvelopeReadsItsOwnRetriggerSwitch)
{
    Rig rig;
    rig.holdEnvelopes ({ 0, 1 }, 0.6f);
    rig.set ("env1Retrig", 0.0f);
    rig.set ("env2Retrig", 1.0f);

    // A legato note-on: envelope 1 has its switch off and stays in sustain, while envelope 2 has
    // its switch on and restarts.
    rig.matrix.noteOn (true);
    EXPECT_EQ (rig.matrix.getEnvelopeState (0).stage, Stage::sustain);
    EXPECT_EQ (rig.matrix.getEnvelopeState (1).stage, Stage::attack);
}

TEST (ModulationEnvelope, ZeroSamplesMoveNoEnvelope)
{
    Rig rig;
    rig.set ("env1Attack", 1.0f);
    rig.matrix.noteOn (false);
    rig.run (100);
    const auto before = rig.matrix.getEnvelopeState (0);

    // A 1 s attack is still rising after 100 samples, so any advance from a zero or negative
    // sample count would show in the value.
    rig.matrix.updateSources (0, 120.0);
    rig.matrix.updateSources (-5, 120.0);
    EXPECT_EQ (rig.matrix.getEnvelopeState (0).value, before.value);
    EXPECT_EQ (rig.matrix.getEnvelopeState (0).stage, before.stage);
}

//==============================================================================
TEST (ModulationDrawEnvelope, HoldsPointThirtyOneAndReleasesFromIt)
{
    Rig rig;
    rig.set ("env1DrawMode", 1.0f);
    rig.set ("env1DrawLoop", 0.0f);
    rig.set ("env1DrawTime", 0.05f); // 2205 samples over the curve
    rig.set ("env1Release", 0.1f);
    // Only the last two points change. The held value must be point 31's 0.3, not point 30's 0.9.
    rig.matrix.setEnvelopeCurvePoint (0, 30, 0.9f);
    rig.matrix.setEnvelopeCurvePoint (0, 31, 0.3f);

    rig.matrix.noteOn (false);
    // 3000 samples exceed the 2205-sample draw time. With looping off, the position stops at
    // exactly 1 and the stage becomes sustain.
    rig.run (3000);
    auto state = rig.matrix.getEnvelopeState (0);
    EXPECT_EQ (state.stage, Stage::sustain);
    EXPECT_EQ (state.drawPosition, 1.0f);
    EXPECT_FLOAT_EQ (state.value, 0.3f);

    rig.run (20000); // the note is still held: the last point holds
    EXPECT_FLOAT_EQ (rig.matrix.getEnvelopeState (0).value, 0.3f);

    rig.matrix.releaseAll();
    rig.matrix.updateSources (1, 120.0);
    // The first release step starts from the held 0.3: 0.3 x (1 - dt / 0.1 s).
    EXPECT_NEAR (rig.matrix.getEnvelopeState (0).value, 0.3f * (1.0f - 1.0f / 4410.0f), 1.0e-6f);

    // Idle after 0.1 s x (ln (0.3 / 0.02) + 0.9995) = 0.371 s
    int sample = 1;
    while (rig.matrix.getEnvelopeState (0).stage != Stage::idle && sample < 100000)
    {
        rig.matrix.updateSources (1, 120.0);
        ++sample;
    }
    // log 15 is about 2.708. Adding 0.9995 and multiplying by 0.1 s gives 0.371 s, allowed within
    // 5 ms.
    EXPECT_NEAR (sample / rate44k, 0.1 * (std::log (15.0) + 0.9995), 0.005);
    EXPECT_TRUE (isStateIdle (rig.matrix.getEnvelopeState (0)));
}

TEST (ModulationDrawEnvelope, WalksTheCurveOverTheDrawTimeAndLoops)
{
    Rig rig;
    rig.set ("env1DrawMode", 1.0f);
    rig.set ("env1DrawLoop", 1.0f);
    rig.set ("env1DrawTime", 0.1f);
    // Points 0 to 19 are 0 and points 20 to 31 are 1. The step lies between positions 19/31 (about
    // 0.613) and 20/31 (about 0.645). Position 0.5 therefore reads 0 and position 0.9 reads 1.
    for (int j = 0; j < ModulationMatrix::numCurvePoints; ++j)
        rig.matrix.setEnvelopeCurvePoint (0, j, j < 20 ? 0.0f : 1.0f);

    // Nothing plays before a note.
    rig.run (1000);
    EXPECT_TRUE (isStateIdle (rig.matrix.getEnvelopeState (0)));

    rig.matrix.noteOn (false);
    // A 0.1 s draw time is 4410 samples at 44.1 kHz, so 2205 samples are half of it.
    rig.run (2205); // half the draw time: position 0.5, still on the low part
    EXPECT_NEAR (rig.matrix.getEnvelopeState (0).drawPosition, 0.5f, 1.0e-3f);
    EXPECT_EQ (rig.matrix.getEnvelopeState (0).value, 0.0f);

    // 2205 + 1764 = 3969 samples, which is 0.9 x 4410.
    rig.run (1764); // position 0.9: on the high part
    EXPECT_FLOAT_EQ (rig.matrix.getEnvelopeState (0).value, 1.0f);

    // 3969 + 1323 = 5292 samples, which is 1.2 x 4410. The loop wraps the position to 0.2, and the
    // stage stays sustain while the note is held.
    rig.run (1323); // 1.2 draw times: wrapped to 0.2, back on the low part
    EXPECT_NEAR (rig.matrix.getEnvelopeState (0).drawPosition, 0.2f, 1.0e-3f);
    EXPECT_FLOAT_EQ (rig.matrix.getEnvelopeState (0).value, 0.0f);
    EXPECT_EQ (rig.matrix.getEnvelopeState (0).stage, Stage::sustain);

    // A step past the end keeps its overshoot: at 20 Hz with 0.07 s the walk moves 5/7 per sample, so after
    // 5 samples it stands at the fractional part of 25/7.
    Rig coarse (20.0);
    coarse.set ("env1DrawMode", 1.0f);
    coarse.set ("env1DrawLoop", 1.0f);
    coarse.set ("env1DrawTime", 0.07f);
    coarse.matrix.noteOn (false);
    coarse.matrix.updateSources (5, 120.0);
    EXPECT_NEAR (coarse.matrix.getEnvelopeState (0).drawPosition, 25.0f / 7.0f - 3.0f, 1.0e-4f);
}

//==============================================================================
TEST (ModulationLfo, ShapesFollowTheirFormulas)
{
    Rig rig;
    // The S&H case reads -0.4 from this state as its held value. Smooth random at phase 0.5 gives
    // 0.1, the mean of -0.4 and 0.6.
    const ModulationMatrix::LfoState state{ 0.0f, 0.0f, 1.0f, -0.4f, 0.6f, 1u };
    struct Case
    {
        int shape;
        float phase;
        float expected;
        const char* what;
    };
    // Saw up is 2p - 1 and saw down is 1 - 2p. At p = 0.25 they give -0.5 and 0.5. Phases 1.25 and
    // -0.75 both wrap to 0.25, and a NaN phase becomes 0, which gives saw up -1.
    const Case cases[] = {
        { 0, 0.25f, 1.0f, "sine peaks a quarter in" },
        { 0, 0.75f, -1.0f, "sine trough" },
        { 1, 0.0f, -1.0f, "triangle starts at -1" },
        { 1, 0.5f, 1.0f, "triangle peaks mid-cycle" },
        { 1, 0.25f, 0.0f, "triangle crosses 0 a quarter in" },
        { 2, 0.25f, -0.5f, "saw up" },
        { 3, 0.25f, 0.5f, "saw down" },
        { 4, 0.25f, 1.0f, "square high half" },
        { 4, 0.5f, -1.0f, "square low half" },
        { 5, 0.7f, -0.4f, "S&H holds its current value" },
        { 6, 0.5f, 0.1f, "smooth random halfway to its target" },
        { 9, 0.25f, 1.0f, "unknown shape is a sine" },
        { 2, 1.25f, -0.5f, "phase wraps" },
        { 2, -0.75f, -0.5f, "negative phase wraps" },
        { 2, nan, -1.0f, "a phase that is not a number counts as 0" },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (rig.matrix.evaluateLfoShape (0, c.shape, c.phase, state), c.expected, 1.0e-5f) << c.what;
}

TEST (ModulationLfo, SyncedSawAt120BpmOnAQuarterRunsAtTwoHertz)
{
    Rig rig;
    rig.set ("lfo1Shape", 2.0f); // "Saw Up"
    rig.set ("lfo1Sync", 1.0f);
    rig.set ("lfo1Division", 4.0f); // "1/4": one beat

    // Watch the output: it drops once per cycle and rises 2 per cycle in between.
    rig.matrix.updateSources (0, 120.0);
    int drops = 0;
    auto previous = rig.matrix.getLfoState (0).value;
    double maxRisePerBlock = 0.0;
    // (5.25 x 44100) / 16 gives 14470 blocks of 16 samples, just over 5.25 s.
    for (int block = 0; block < (int) (5.25 * rate44k) / 16; ++block)
    {
        rig.matrix.updateSources (16, 120.0);
        const auto value = rig.matrix.getLfoState (0).value;
        if (value < previous)
            ++drops;
        else
            maxRisePerBlock = std::max (maxRisePerBlock, (double) (value - previous));
        previous = value;
    }

    EXPECT_EQ (drops, 10); // 5.25 s at 2 Hz: wraps at 0.5, 1.0, .. 5.0 s
    // A 2 Hz saw spanning -1 to 1 rises 2 per cycle. Per 16-sample block that is 2 x 2 x 16 /
    // 44100, about 0.00145.
    EXPECT_NEAR (maxRisePerBlock, 2.0 * 2.0 * 16.0 / rate44k, 1.0e-4);
}

TEST (ModulationLfo, SyncDivisionsSetTheRateFromTheTempo)
{
    struct Case
    {
        int division;
        double expectedHz;
        const char* what;
    };
    // At 120 BPM a beat lasts 0.5 s.
    const Case cases[] = { { 0, 0.125, "4/1: 16 beats" },       { 3, 1.0, "1/2: 2 beats" },
                           { 4, 2.0, "1/4: 1 beat" },           { 7, 16.0, "1/32: 1/8 beat" },
                           { 8, 4.0 / 3.0, "1/4D: 1.5 beats" }, { 11, 3.0, "1/4T: 2/3 beat" },
                           { 13, 12.0, "1/16T: 1/6 beat" } };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.set ("lfo1Sync", 1.0f);
        rig.set ("lfo1Division", (float) c.division);
        // Measuring over 2 s means the expected cycle count is twice the rate.
        EXPECT_NEAR (rig.measureLfoCycles (0, 2.0, 120.0), 2.0 * c.expectedHz, 0.01) << c.what;
    }
}

TEST (ModulationLfo, HostTempoIsClampedTo20To400And120WhenMissing)
{
    struct Case
    {
        double hostBpm;
        double expectedBpm;
    };
    // 0, 1, negative values and NaN read as a missing tempo, so 1 BPM becomes 120 rather than 20.
    // A value of 10 clamps up to 20, and 999 and +inf clamp down to 400.
    const Case cases[] = { { 0.0, 120.0 },   { 1.0, 120.0 },   { 10.0, 20.0 },          { 150.0, 150.0 },
                           { 999.0, 400.0 }, { -50.0, 120.0 }, { (double) nan, 120.0 }, { (double) inf, 400.0 } };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.set ("lfo1Sync", 1.0f);
        rig.set ("lfo1Division", 4.0f); // one beat: Hz = BPM / 60
        EXPECT_NEAR (rig.measureLfoCycles (0, 1.0, c.hostBpm), c.expectedBpm / 60.0, 0.01) << "host " << c.hostBpm;
        // The tempo function is checked directly as well as through the running LFO, so both paths
        // must agree.
        EXPECT_DOUBLE_EQ (syncedLfoTempo (c.hostBpm), c.expectedBpm) << "host " << c.hostBpm;
    }

    // Negative infinity reads as missing, unlike positive infinity.
    EXPECT_DOUBLE_EQ (syncedLfoTempo (-(double) inf), 120.0);
}

TEST (ModulationLfo, FreeRateIsClampedAndEachLfoReadsItsOwn)
{
    Rig rig;
    // The five LFOs get five different rates, so an LFO that read another LFO's parameter would
    // measure wrong.
    const float rates[ModulationMatrix::numLfos] = { 0.5f, 1.0f, 5.0f, 11.0f, 30.0f };
    for (int l = 0; l < ModulationMatrix::numLfos; ++l)
    {
        rig.set (ids::lfoSync[l], 0.0f);
        rig.set (ids::lfoRate[l], rates[l]);
    }

    for (int l = 0; l < ModulationMatrix::numLfos; ++l)
        EXPECT_NEAR (rig.measureLfoCycles (l, 2.0, 120.0), 2.0 * rates[l], 0.01) << "LFO " << l + 1;

    Rig faulty;
    faulty.set ("lfo1Sync", 0.0f);
    faulty.setRaw ("lfo1Rate", nan); // absent: 0.02 Hz
    // The same rig is reused. Each measurement counts from the phase it finds, so earlier running
    // does not disturb the count.
    EXPECT_NEAR (faulty.measureLfoCycles (0, 10.0, 120.0), 0.2, 0.005);
    faulty.setRaw ("lfo1Rate", 100.0f); // above the range: 30 Hz
    EXPECT_NEAR (faulty.measureLfoCycles (0, 1.0, 120.0), 30.0, 0.01);
}

TEST (ModulationLfo, SampleAndHoldReplaysTheSeededSequenceAfterEveryReset)
{
    Rig rig;
    rig.set ("lfo1Shape", 5.0f); // "S&H"
    rig.set ("lfo1Sync", 0.0f);
    // At 30 Hz a wrap comes every 1470 samples. Seven wraps need about 10290 samples, well inside
    // 2000 blocks of 32.
    rig.set ("lfo1Rate", 30.0f);
    rig.set ("lfo2Shape", 5.0f);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "after prepare" : "after a second reset");
        // After the reset the seed must be restored, so each round compares against a fresh
        // ReferenceRandom.
        rig.matrix.reset();
        ReferenceRandom reference (0);

        // Before the first wrap the output is the first draw from the seed.
        rig.matrix.updateSources (0, 120.0);
        // The comparison uses exact equality, so the matrix must produce the same float as the
        // reference formula.
        EXPECT_EQ (rig.matrix.getLfoState (0).value, reference.next());
        EXPECT_NE (rig.matrix.getLfoState (1).value, rig.matrix.getLfoState (0).value) << "LFO 2 has its own seed";

        // Every wrap moves on by one draw; collect the held values as they change.
        std::vector<float> held{ rig.matrix.getLfoState (0).value };
        for (int block = 0; block < 2000 && held.size() < 8; ++block)
        {
            rig.matrix.updateSources (32, 120.0);
            // A held value is collected each time the output changes, giving one entry per wrap.
            if (rig.matrix.getLfoState (0).value != held.back())
                held.push_back (rig.matrix.getLfoState (0).value);
        }

        ASSERT_EQ (held.size(), 8u);
        for (size_t k = 1; k < held.size(); ++k)
            EXPECT_EQ (held[k], reference.next()) << "draw " << k + 1;
    }
}

TEST (ModulationLfo, SmoothRandomRampsIntoEachNewValueWithoutJumps)
{
    Rig rig;
    rig.set ("lfo1Shape", 6.0f); // "Smooth Random"
    rig.set ("lfo1Sync", 0.0f);
    rig.set ("lfo1Rate", 10.0f);

    // A ramp over a cycle moves at most 2 per cycle: 2 x 10 Hz / 44100 per sample.
    rig.matrix.updateSources (0, 120.0);
    auto previous = rig.matrix.getLfoState (0).value;
    float largestStep = 0.0f;
    for (int s = 0; s < 44100; ++s)
    {
        rig.matrix.updateSources (1, 120.0);
        const auto value = rig.matrix.getLfoState (0).value;
        largestStep = std::max (largestStep, std::abs (value - previous));
        previous = value;
    }
    // 2 x 10 / 44100 is about 0.000454 per sample, with a 1 % margin. A jump to a new random
    // target would exceed it. The lower check proves the output moves at all.
    EXPECT_LT (largestStep, 2.0f * 10.0f / 44100.0f * 1.01f);
    EXPECT_GT (largestStep, 0.0f);
}

TEST (ModulationLfo, RetriggerRestartsPhaseAndFadeInRisesOverTheFadeTime)
{
    Rig rig;
    rig.set ("lfo1Shape", 4.0f); // square, +1 on the first half cycle
    rig.set ("lfo1Sync", 0.0f);
    // At 0.1 Hz the square stays on its +1 half for 5 s, longer than the test runs after the
    // note-on. Any change in value then comes from the fade gain alone.
    rig.set ("lfo1Rate", 0.1f);
    rig.set ("lfo1Fade", 2.0f);
    rig.set ("lfo1Retrig", 1.0f);
    rig.set ("lfo2Retrig", 0.0f);

    // The run moves LFO 2's phase, so an unchanged phase after the note-on shows that its
    // retrigger switch kept it.
    rig.run (10000);
    const auto lfo2Phase = rig.matrix.getLfoState (1).phase;
    rig.matrix.noteOn (false);
    EXPECT_EQ (rig.matrix.getLfoState (0).phase, 0.0f);
    EXPECT_EQ (rig.matrix.getLfoState (0).fadeGain, 0.0f);
    EXPECT_EQ (rig.matrix.getLfoState (1).phase, lfo2Phase) << "LFO 2's retrigger is off";

    rig.run (44100);
    // After 1 s of a 2 s fade, the gain of 0.5 times the square's +1 gives 0.5.
    EXPECT_NEAR (rig.matrix.getLfoState (0).value, 0.5f, 0.01f) << "halfway through a 2 s fade";

    int sample = 44100;
    while (rig.matrix.getLfoState (0).fadeGain < 1.0f && sample < 4 * 44100)
    {
        rig.matrix.updateSources (1, 120.0);
        ++sample;
    }
    EXPECT_NEAR (sample / rate44k, 2.0, 0.005); // single-precision steps of dt / 2 s drift by a few samples
    // The fade gain stops at 1, so the output is the bare square value.
    EXPECT_EQ (rig.matrix.getLfoState (0).value, 1.0f);
}

TEST (ModulationLfo, ZeroSamplesRecomputeTheValueFromTheUnchangedPhase)
{
    Rig rig;
    rig.set ("lfo1Sync", 0.0f);
    rig.set ("lfo1Rate", 1.0f);
    // 11025 samples are a quarter of a 1 Hz cycle, where the default shape reads 1.
    rig.run (11025); // a quarter cycle
    const auto phase = rig.matrix.getLfoState (0).phase;
    EXPECT_NEAR (rig.matrix.getLfoState (0).value, 1.0f, 1.0e-3f);

    rig.set ("lfo1Shape", 3.0f); // "Saw Down"
    rig.matrix.updateSources (0, 120.0);
    EXPECT_EQ (rig.matrix.getLfoState (0).phase, phase);
    // Saw down at phase 0.25 is 1 - 0.5 = 0.5. This is recomputed without any sample elapsing.
    EXPECT_NEAR (rig.matrix.getLfoState (0).value, 0.5f, 1.0e-3f);

    rig.set ("lfo1Phase", 0.5f); // the phase offset shifts the waveform
    rig.matrix.updateSources (0, 120.0);
    // An offset of 0.5 moves the read phase to 0.75, and 1 - 2 x 0.75 = -0.5.
    EXPECT_NEAR (rig.matrix.getLfoState (0).value, -0.5f, 1.0e-3f);
}

TEST (ModulationLfo, DrawShapeInterpolatesAcrossTheCycleEnd)
{
    Rig rig;
    // Curve point j sits at phase j/31. Point 31 is at phase 1, while phase 1 itself wraps back to
    // point 0.
    rig.matrix.setLfoCurvePoint (0, 0, 1.0f);
    rig.matrix.setLfoCurvePoint (0, 30, -0.4f);
    rig.matrix.setLfoCurvePoint (0, 31, 0.6f);

    // 0.999 x 31 is about 30.97, almost at point 31. The smoothstep value lies just below 0.6.
    const auto late = rig.matrix.evaluateLfoCurve (0, 0.999f);
    EXPECT_GT (late, 0.5f) << "phase 0.999 lies between points 30 and 31, near 31";
    EXPECT_LE (late, 0.6f);
    EXPECT_FLOAT_EQ (rig.matrix.evaluateLfoCurve (0, 0.0f), 1.0f) << "point 0 begins the next cycle";
    EXPECT_NEAR (rig.matrix.evaluateLfoCurve (0, 30.5f / 31.0f), 0.1f, 1.0e-5f) << "smoothstep halfway is the mean";
    // Shape 7 reads the drawn curve, and a default state is enough because the curve needs no held
    // values.
    EXPECT_EQ (rig.matrix.evaluateLfoShape (0, 7, 0.999f, {}), late);
}

//==============================================================================
TEST (ModulationSources, BlockSizeDoesNotChangeTheResult)
{
    // One shared setup makes the three rigs differ only in how their 6000 samples are split into
    // blocks.
    const auto configure = [] (Rig& rig)
    {
        rig.set ("env1Attack", 0.01f);
        rig.set ("env1Decay", 0.02f);
        rig.set ("env1Sustain", 0.4f);
        rig.set ("env1Release", 0.03f);
        rig.set ("env2DrawMode", 1.0f);
        rig.set ("env2DrawLoop", 1.0f);
        rig.set ("env2DrawTime", 0.05f);
        rig.set ("lfo1Shape", 5.0f);
        rig.set ("lfo1Sync", 0.0f);
        rig.set ("lfo1Rate", 23.0f);
        rig.set ("lfo2Shape", 6.0f);
        rig.set ("lfo3Fade", 0.04f);
        rig.set ("lfo3Retrig", 1.0f);
        // Both the envelope route and the LFO route use value 3, so destination index 2 sums them.
        rig.set ("env1Dest1", 3.0f);
        rig.set ("env1Amount1", 0.7f);
        rig.set ("lfo1Dest1", 3.0f);
        rig.set ("lfo1Amount1", -0.6f);
        rig.matrix.noteOn (false);
    };

    Rig whole, single, random;
    configure (whole);
    configure (single);
    configure (random);

    constexpr int total = 6000;
    // A single call of 6000 samples is compared against 1-sample calls and against random splits
    // of 1 to 700 samples.
    whole.matrix.updateSources (total, 133.0);
    single.run (total, 1, 133.0);
    juce::Random splits (1234);
    for (int done = 0; done < total;)
    {
        const auto n = std::min (total - done, 1 + splits.nextInt (700));
        random.matrix.updateSources (n, 133.0);
        done += n;
    }

    for (const auto* other : { &single, &random })
    {
        for (int k = 0; k < ModulationMatrix::numEnvelopes; ++k)
        {
            // Exact equality: envelopes, LFOs and offsets must be identical however the samples
            // are split.
            EXPECT_EQ (other->matrix.getEnvelopeState (k).value, whole.matrix.getEnvelopeState (k).value);
            EXPECT_EQ (other->matrix.getEnvelopeState (k).stage, whole.matrix.getEnvelopeState (k).stage);
            EXPECT_EQ (other->matrix.getLfoState (k).value, whole.matrix.getLfoState (k).value);
        }
        EXPECT_EQ (other->matrix.getDestinationOffset (2), whole.matrix.getDestinationOffset (2));
    }
}

TEST (ModulationSources, NonFiniteSettingsNeverReachTheOutputOrHoldAnEnvelope)
{
    Rig rig;
    juce::Random random (99);
    const float specials[] = { nan, inf, -inf, 1.0e30f, -1.0e30f, 0.0f, -1.0f };
    // Half the picks are special values and half are uniform in 0 to 4.
    const auto pick = [&] { return random.nextBool() ? specials[random.nextInt (7)] : random.nextFloat() * 4.0f; };

    // These are pointers to the tree's raw values, so stores go straight in, including NaN and
    // infinities.
    std::vector<std::atomic<float>*> sourceParameters;
    for (int k = 0; k < 5; ++k)
    {
        for (const auto* id : { ids::envAttack[k], ids::envDecay[k], ids::envSustain[k], ids::envRelease[k],
                                ids::envCurve[k], ids::envRetrig[k], ids::envDrawMode[k], ids::envDrawTime[k],
                                ids::envDrawLoop[k], ids::lfoRate[k], ids::lfoSync[k], ids::lfoDivision[k],
                                ids::lfoShape[k], ids::lfoPhase[k], ids::lfoFade[k], ids::lfoRetrig[k] })
            sourceParameters.push_back (rig.host.tree.getRawParameterValue (id));
        // Each source has four routes, each with a destination and an amount.
        for (int r = 0; r < 4; ++r)
            for (const auto* id :
                 { ids::envDest[k][r], ids::envAmount[k][r], ids::lfoDest[k][r], ids::lfoAmount[k][r] })
                sourceParameters.push_back (rig.host.tree.getRawParameterValue (id));
    }

    for (int block = 0; block < 400; ++block)
    {
        for (auto* p : sourceParameters)
            if (random.nextInt (4) == 0)
                p->store (pick());

        rig.matrix.setEnvelopeCurvePoint (random.nextInt (5), random.nextInt (32), pick());
        rig.matrix.setLfoCurvePoint (random.nextInt (5), random.nextInt (32), pick());
        if (random.nextInt (8) == 0)
            rig.matrix.noteOn (random.nextBool());
        if (random.nextInt (8) == 0)
            rig.matrix.releaseAll();

        // Random sample counts of 0 to 599 are used, including zero, and tempos that may be
        // non-finite or extreme.
        rig.matrix.updateSources (random.nextInt (600), random.nextBool() ? (double) pick() : 120.0);

        for (int k = 0; k < numModulationDestinations; ++k)
        {
            const auto offset = rig.matrix.getDestinationOffset (k);
            // Whatever mix is stored, every offset must stay finite and within plus or minus 1,
            // envelopes within 0 to 1, and LFOs within -1 to 1.
            ASSERT_TRUE (std::isfinite (offset) && std::abs (offset) <= 1.0f) << "block " << block << " index " << k;
        }
        for (int k = 0; k < 5; ++k)
        {
            const auto envelope = rig.matrix.getEnvelopeState (k).value;
            const auto lfo = rig.matrix.getLfoState (k).value;
            ASSERT_TRUE (envelope >= 0.0f && envelope <= 1.0f) << "block " << block;
            ASSERT_TRUE (lfo >= -1.0f && lfo <= 1.0f) << "block " << block;
        }
    }

    // Settings that are not numbers read as absent: shortest release, no draw mode. Every envelope settles.
    for (auto* p : sourceParameters)
        p->store (nan);
    rig.matrix.releaseAll();
    // 4410 samples are 0.1 s, which must be enough for every envelope to reach idle.
    rig.run (4410);
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE (isStateIdle (rig.matrix.getEnvelopeState (k))) << "envelope " << k + 1;
}

TEST (ModulationSources, PrepareKeepsTheRateAtLeastOneAndResetsTheSources)
{
    Rig rig;
    rig.holdEnvelopes ({ 0 }, 1.0f);
    // A rate of 0 becomes 1. prepare also resets, so the envelope held in sustain is idle
    // afterwards.
    rig.matrix.prepare (0.0);
    EXPECT_EQ (rig.matrix.getSampleRate(), 1.0);
    EXPECT_TRUE (isStateIdle (rig.matrix.getEnvelopeState (0)));
    // A NaN rate also becomes 1, rather than keeping a bad value.
    rig.matrix.prepare ((double) nan);
    EXPECT_EQ (rig.matrix.getSampleRate(), 1.0);
    rig.matrix.prepare (48000.0);
    EXPECT_EQ (rig.matrix.getSampleRate(), 48000.0);
}

//==============================================================================
TEST (ModulationRouting, SumsRoutesIntoClampedOffsetsAndFlags)
{
    // Envelopes 1 and 2 sit at 1 (sustain 1); LFO 1 is a square read at phase 0.5, so it stands at -1.
    struct Case
    {
        const char* what;
        std::function<void (Rig&)> setup;
        int index;      // destination table index checked
        float expected; // its offset
        bool flagged;
    };
    // Route value v lands on table index v - 1: 3 gives 2, 4 gives 3, and 111 gives 110, the last
    // index. An LFO contributes half its value times the amount, so 0.8 x 1 + 1 x (-1) x 0.5 =
    // 0.3.
    const Case cases[] = {
        { "OFF adds nothing", [] (Rig& r) { r.set ("env1Dest1", 0.0f), r.set ("env1Amount1", 1.0f); }, 2, 0.0f, false },
        { "a route value beyond 111 adds nothing",
          [] (Rig& r) { r.setRaw ("env1Dest1", 150.0f), r.set ("env1Amount1", 1.0f); }, 110, 0.0f, false },
        { "one full envelope route", [] (Rig& r) { r.set ("env1Dest1", 3.0f), r.set ("env1Amount1", 1.0f); }, 2, 1.0f,
          true },
        { "two full envelope routes clamp to 1",
          [] (Rig& r)
          {
              r.set ("env1Dest1", 3.0f), r.set ("env1Amount1", 1.0f);
              r.set ("env2Dest4", 3.0f), r.set ("env2Amount4", 1.0f);
          },
          2, 1.0f, true },
        { "a negative amount", [] (Rig& r) { r.set ("env1Dest2", 3.0f), r.set ("env1Amount2", -0.75f); }, 2, -0.75f,
          true },
        { "an LFO at -1 with amount 1 gives -0.5",
          [] (Rig& r) { r.set ("lfo1Dest1", 3.0f), r.set ("lfo1Amount1", 1.0f); }, 2, -0.5f, true },
        { "envelope and LFO add before the clamp",
          [] (Rig& r)
          {
              r.set ("env1Dest3", 111.0f), r.set ("env1Amount3", 0.8f);
              r.set ("lfo1Dest2", 111.0f), r.set ("lfo1Amount2", 1.0f);
          },
          110, 0.3f, true },
        { "amount 0.0004 adds but does not flag",
          [] (Rig& r) { r.set ("env1Dest1", 3.0f), r.setRaw ("env1Amount1", 0.0004f); }, 2, 0.0004f, false },
        { "an amount that is not a number counts as 0",
          [] (Rig& r) { r.set ("env1Dest1", 3.0f), r.setRaw ("env1Amount1", nan); }, 2, 0.0f, false },
        { "a destination that is not a number is OFF",
          [] (Rig& r) { r.setRaw ("env1Dest1", nan), r.set ("env1Amount1", 1.0f); }, 0, 0.0f, false },
        { "a silent source still flags its destination",
          [] (Rig& r)
          {
              r.matrix.clearLfoCurve (1);
              r.set ("lfo2Shape", 7.0f), r.set ("lfo2Dest1", 4.0f), r.set ("lfo2Amount1", 0.5f);
          },
          3, 0.0f, true },
        { "an amount beyond 1 counts as 1", [] (Rig& r) { r.set ("env1Dest1", 3.0f), r.setRaw ("env1Amount1", 5.0f); },
          2, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto rig = std::make_unique<Rig>();
        rig->set ("lfo1Shape", 4.0f);
        rig->set ("lfo1Phase", 0.5f);
        // 16 beats at 120 BPM take 8 s. With the 0.5 phase offset the square therefore reads -1
        // throughout.
        rig->set ("lfo1Division", 0.0f); // 16 beats: stays on the low half for the whole test
        c.setup (*rig);
        // Routes are set before holdEnvelopes, so its run computes the offsets being checked.
        rig->holdEnvelopes ({ 0, 1 }, 1.0f);

        EXPECT_NEAR (rig->matrix.getDestinationOffset (c.index), c.expected, 1.0e-6f);
        // In every case the display offset equals the destination offset.
        EXPECT_EQ (rig->matrix.getDisplayOffset (c.index), rig->matrix.getDestinationOffset (c.index));
        EXPECT_EQ (rig->matrix.isDestinationModulated (modulationDestinations[c.index].parameterId), c.flagged);

        // No other destination moves.
        for (int k = 0; k < numModulationDestinations; ++k)
        {
            if (k != c.index)
            {
                EXPECT_EQ (rig->matrix.getDestinationOffset (k), 0.0f) << "index " << k;
            }
        }
    }
}

TEST (ModulationRouting, SwitchingTheLastRouteOffReturnsEveryOffsetAndFlagToZero)
{
    // With no route on the offsets are left alone from block to block; the block
    // that switches the last route off must still clear what it left.
    Rig rig;
    rig.set ("lfo1Shape", 4.0f);
    rig.set ("lfo1Phase", 0.5f);
    rig.set ("lfo1Division", 0.0f);
    rig.set ("env1Dest1", 3.0f);
    rig.set ("env1Amount1", 0.6f);
    rig.set ("lfo1Dest2", 111.0f);
    rig.set ("lfo1Amount2", 1.0f);
    rig.holdEnvelopes ({ 0 }, 1.0f);
    // The envelope at 1 times 0.6 gives 0.6. The LFO at -1 times amount 1, halved, gives -0.5.
    ASSERT_NEAR (rig.matrix.getDestinationOffset (2), 0.6f, 1.0e-6f);
    ASSERT_NEAR (rig.matrix.getDestinationOffset (110), -0.5f, 1.0e-6f);

    rig.set ("env1Dest1", 0.0f);
    rig.run (64);
    EXPECT_EQ (rig.matrix.getDestinationOffset (2), 0.0f) << "one route still on";
    EXPECT_NEAR (rig.matrix.getDestinationOffset (110), -0.5f, 1.0e-6f);

    rig.set ("lfo1Dest2", 0.0f);
    // Three blocks are checked, so the cleared offsets must stay cleared and not only clear on the
    // first block.
    for (int block = 0; block < 3; ++block)
    {
        rig.run (64);
        for (int k = 0; k < numModulationDestinations; ++k)
        {
            EXPECT_EQ (rig.matrix.getDestinationOffset (k), 0.0f) << "index " << k;
            EXPECT_EQ (rig.matrix.getDisplayOffset (k), 0.0f) << "index " << k;
        }
        EXPECT_FALSE (rig.matrix.isDestinationModulated (modulationDestinations[110].parameterId));
    }

    rig.set ("lfo1Dest2", 111.0f);
    rig.run (64);
    EXPECT_NEAR (rig.matrix.getDestinationOffset (110), -0.5f, 1.0e-6f) << "and a route switched on again counts";
}

TEST (ModulationRouting, ClassicEnvelopesRouteThroughTheirCurveDrawnOnesRaw)
{
    struct Case
    {
        bool drawMode;
        float curve;
        float expected;
        const char* what;
    };
    // The envelope stands at 0.5.
    const Case cases[] = {
        { false, 0.0f, 0.5f, "straight" },
        { false, 1.0f, 0.03125f, "curve +1: 0.5^5" },
        { false, 0.5f, 0.125f, "curve +0.5: 0.5^3" },
        { false, -1.0f, 0.96875f, "curve -1: 1 - 0.5^5" },
        { true, 1.0f, 0.5f, "drawn: raw, whatever the curve" },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.set ("env1Dest1", 3.0f);
        rig.set ("env1Amount1", 1.0f);
        rig.set ("env1Curve", c.curve);
        if (c.drawMode)
        {
            rig.set ("env1DrawMode", 1.0f);
            // A flat curve of 0.5 holds the drawn envelope at 0.5, the same level as the classic
            // sustain. The curve setting must then leave it untouched.
            rig.matrix.clearEnvelopeCurve (0);
            for (int j = 0; j < ModulationMatrix::numCurvePoints; ++j)
                rig.matrix.setEnvelopeCurvePoint (0, j, 0.5f);
        }

        rig.holdEnvelopes ({ 0 }, 0.5f);
        EXPECT_NEAR (rig.matrix.getDestinationOffset (2), c.expected, 1.0e-6f) << c.what;
    }
}

TEST (ModulationRouting, ApplyEnvelopeCurveBoundsAndShape)
{
    // Levels are clamped to 0 to 1 and the curve to -1 to 1. A NaN level reads as 0 and a NaN
    // curve as no curve.
    EXPECT_FLOAT_EQ (applyEnvelopeCurve (0.25f, 0.00005f), 0.25f) << "below 1e-4 the curve is off";
    EXPECT_FLOAT_EQ (applyEnvelopeCurve (1.5f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (applyEnvelopeCurve (-0.5f, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ (applyEnvelopeCurve (0.5f, 3.0f), 0.03125f) << "curve clamps to 1";
    EXPECT_FLOAT_EQ (applyEnvelopeCurve (nan, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ (applyEnvelopeCurve (0.5f, nan), 0.5f);
}

TEST (ModulationRouting, ModulatedProportionAddsTheDisplayOffset)
{
    Rig rig;
    rig.set ("env1Dest1", 3.0f); // "cutoff", 40..16000 Hz
    rig.set ("env1Amount1", 0.3f);
    rig.set ("env1Dest2", 19.0f); // "oscASemitone", -24..24
    rig.set ("env1Amount2", 0.3f);
    rig.holdEnvelopes ({ 0 }, 1.0f);

    // A full envelope times 0.3 adds 0.3 to each proportion. Cutoff at 16000 is already 1 and
    // clamps there, and 40 Hz is 0, which gives 0.3. Semitone 0 on -24 to 24 is 0.5, which gives
    // 0.8.
    EXPECT_FLOAT_EQ (rig.matrix.getModulatedProportion ("cutoff", 16000.0f), 1.0f);
    EXPECT_NEAR (rig.matrix.getModulatedProportion ("cutoff", 40.0f), 0.3f, 1.0e-6f);
    EXPECT_NEAR (rig.matrix.getModulatedProportion ("oscASemitone", 0.0f), 0.8f, 1.0e-6f);
    EXPECT_NEAR (rig.matrix.getModulatedProportion ("oscASemitone", 0.4f), 0.8f, 1.0e-6f) << "snapped to 0 first";
    // An unmodulated destination returns its own proportion, 0.25, and a parameter that is not a
    // destination returns 0.
    EXPECT_NEAR (rig.matrix.getModulatedProportion ("resonance", 0.25f), 0.25f, 1.0e-6f) << "not modulated";
    EXPECT_EQ (rig.matrix.getModulatedProportion ("filterMode", 1.0f), 0.0f) << "no destination";
    EXPECT_EQ (rig.matrix.getModulatedProportion (nullptr, 1.0f), 0.0f);

    EXPECT_TRUE (rig.matrix.isDestinationModulated ("cutoff"));
    EXPECT_TRUE (rig.matrix.isDestinationModulated ("oscASemitone"));
    EXPECT_FALSE (rig.matrix.isDestinationModulated ("resonance"));
    EXPECT_FALSE (rig.matrix.isDestinationModulated ("filterMode"));
    EXPECT_FALSE (rig.matrix.isDestinationModulated (nullptr));

    // Destination 2 is the cutoff, 40..16000 Hz.
    ASSERT_NE (rig.matrix.getDestinationRange (2), nullptr);
    EXPECT_EQ (rig.matrix.getDestinationRange (2)->start, 40.0f);
    EXPECT_EQ (rig.matrix.getDestinationRange (2)->end, 16000.0f);
    // Indexes run from 0 to 110, so 111 and -1 are outside the table.
    EXPECT_EQ (rig.matrix.getDestinationRange (111), nullptr);
    EXPECT_EQ (rig.matrix.getDestinationOffset (-1), 0.0f);

    // reset clears both the modulation flags and the display offsets.
    rig.matrix.reset();
    EXPECT_FALSE (rig.matrix.isDestinationModulated ("cutoff"));
    EXPECT_EQ (rig.matrix.getDisplayOffset (2), 0.0f);
}

TEST (ModulationRouting, EveryEnvelopeAndLfoRouteReachesItsDestination)
{
    // Each of the 40 routes points at its own destination with its own amount; all sources stand still at a
    // known value, so every offset names the route that produced it.
    Rig rig;
    for (int k = 0; k < 5; ++k)
    {
        rig.set (ids::lfoShape[k], 4.0f); // square at phase 0: +1
        rig.set (ids::lfoDivision[k], 0.0f);
        for (int r = 0; r < 4; ++r)
        {
            // Envelope routes use values 1 to 20, which are indexes 0 to 19, and LFO routes use 21
            // to 40, which are indexes 20 to 39. Amounts grow with the route number, so every
            // offset is distinct.
            rig.set (ids::envDest[k][r], (float) (1 + k * 4 + r));
            rig.set (ids::envAmount[k][r], 0.01f * (float) (1 + k * 4 + r));
            rig.set (ids::lfoDest[k][r], (float) (21 + k * 4 + r));
            rig.set (ids::lfoAmount[k][r], 0.02f * (float) (1 + k * 4 + r));
        }
    }
    rig.holdEnvelopes ({ 0, 1, 2, 3, 4 }, 1.0f);

    for (int k = 0; k < 20; ++k)
    {
        EXPECT_NEAR (rig.matrix.getDestinationOffset (k), 0.01f * (float) (k + 1), 1.0e-5f) << "envelope route " << k;
        // The square LFO reads +1 and contributes half, so the offset is 0.5 x 0.02 x (k + 1).
        EXPECT_NEAR (rig.matrix.getDestinationOffset (20 + k), 0.5f * 0.02f * (float) (k + 1), 1.0e-5f)
            << "LFO route " << k;
    }
}

//==============================================================================
TEST (ModulationCurves, DefaultsClearAndPointAccess)
{
    Rig rig;
    auto& m = rig.matrix;

    // Envelope default: 0 -> 1 at 16 %, down to 0.58 by 42 %, held to 76 %, down to 0.
    EXPECT_FLOAT_EQ (m.getEnvelopeCurvePoint (0, 0), 0.0f);
    // Every envelope starts from the same default, so the checks sample different envelopes and
    // points.
    EXPECT_NEAR (m.getEnvelopeCurvePoint (2, 5), 1.0f, 0.01f);
    EXPECT_FLOAT_EQ (m.getEnvelopeCurvePoint (4, 16), 0.58f);
    EXPECT_FLOAT_EQ (m.getEnvelopeCurvePoint (4, 23), 0.58f);
    EXPECT_NEAR (m.getEnvelopeCurvePoint (1, 31), 0.0f, 1.0e-6f);
    // LFO default: one sine cycle.
    EXPECT_NEAR (m.getLfoCurvePoint (0, 0), 0.0f, 1.0e-6f);
    // LFO point j holds sin(2 pi j / 31), so point 31 returns to 0.
    EXPECT_NEAR (m.getLfoCurvePoint (3, 8), std::sin (2.0 * juce::MathConstants<double>::pi * 8.0 / 31.0), 1.0e-6);
    EXPECT_NEAR (m.getLfoCurvePoint (3, 23), std::sin (2.0 * juce::MathConstants<double>::pi * 23.0 / 31.0), 1.0e-6);
    EXPECT_NEAR (m.getLfoCurvePoint (4, 31), 0.0f, 1.0e-6f);

    // Envelope points clamp to 0 to 1 and LFO points to -1 to 1, while NaN writes are dropped.
    m.setEnvelopeCurvePoint (1, 3, 1.7f);
    EXPECT_EQ (m.getEnvelopeCurvePoint (1, 3), 1.0f);
    m.setEnvelopeCurvePoint (1, 3, -0.2f);
    EXPECT_EQ (m.getEnvelopeCurvePoint (1, 3), 0.0f);
    m.setLfoCurvePoint (1, 3, -3.0f);
    EXPECT_EQ (m.getLfoCurvePoint (1, 3), -1.0f);
    m.setLfoCurvePoint (1, 3, 0.25f);
    m.setLfoCurvePoint (1, 3, nan);
    EXPECT_EQ (m.getLfoCurvePoint (1, 3), 0.25f) << "a point that is not a number is ignored";
    m.setEnvelopeCurvePoint (1, 4, 0.75f);
    m.setEnvelopeCurvePoint (1, 4, nan);
    EXPECT_EQ (m.getEnvelopeCurvePoint (1, 4), 0.75f);

    // Indexes clamp: envelope 9 is 4, point -3 is 0, point 40 is 31.
    m.setEnvelopeCurvePoint (9, -3, 0.4f);
    EXPECT_EQ (m.getEnvelopeCurvePoint (4, 0), 0.4f);
    m.setLfoCurvePoint (-1, 40, -0.6f);
    EXPECT_EQ (m.getLfoCurvePoint (0, 31), -0.6f);

    m.clearEnvelopeCurve (2);
    m.clearLfoCurve (3);
    for (int j = 0; j < 32; ++j)
    {
        EXPECT_EQ (m.getEnvelopeCurvePoint (2, j), 0.0f);
        EXPECT_EQ (m.getLfoCurvePoint (3, j), 0.0f);
    }
    EXPECT_FLOAT_EQ (m.getEnvelopeCurvePoint (3, 16), 0.58f) << "other curves untouched";

    // resetAllCurves restores every table. Envelope 1's point 3 then matches envelope 0's again,
    // which undoes the earlier edits.
    m.resetAllCurves();
    EXPECT_FLOAT_EQ (m.getEnvelopeCurvePoint (2, 16), 0.58f);
    EXPECT_NEAR (m.getLfoCurvePoint (3, 8), std::sin (2.0 * juce::MathConstants<double>::pi * 8.0 / 31.0), 1.0e-6);
    EXPECT_FLOAT_EQ (m.getEnvelopeCurvePoint (1, 3), rig.matrix.getEnvelopeCurvePoint (0, 3));
}

TEST (ModulationCurves, EnvelopeCurveEvaluationHoldsItsEnds)
{
    Rig rig;
    rig.matrix.setEnvelopeCurvePoint (0, 0, 0.2f);
    rig.matrix.setEnvelopeCurvePoint (0, 1, 0.6f);
    rig.matrix.setEnvelopeCurvePoint (0, 31, 0.9f);

    // The ends hold: positions at or below 0, or NaN, read point 0, and positions at or above 1
    // read point 31.
    EXPECT_FLOAT_EQ (rig.matrix.evaluateEnvelopeCurve (0, 0.0f), 0.2f);
    EXPECT_FLOAT_EQ (rig.matrix.evaluateEnvelopeCurve (0, -3.0f), 0.2f);
    EXPECT_FLOAT_EQ (rig.matrix.evaluateEnvelopeCurve (0, nan), 0.2f);
    EXPECT_FLOAT_EQ (rig.matrix.evaluateEnvelopeCurve (0, 1.0f), 0.9f);
    EXPECT_FLOAT_EQ (rig.matrix.evaluateEnvelopeCurve (0, 2.0f), 0.9f);
    EXPECT_NEAR (rig.matrix.evaluateEnvelopeCurve (0, 0.5f / 31.0f), 0.4f, 1.0e-5f) << "smoothstep halfway is the mean";
    // Smoothstep is flat at the points: a quarter of the way covers 15.625 % of the step.
    EXPECT_NEAR (rig.matrix.evaluateEnvelopeCurve (0, 0.25f / 31.0f), 0.2f + 0.4f * 0.15625f, 1.0e-5f);
}

} // namespace tarnwell
