// Each unit's answer to whether it stands still, as the engine's rest check asks it.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/effects/Distortion.h"
#include "engine/filters/MultimodeFilter.h"
#include "engine/voice/AccentEnvelope.h"
#include "engine/voice/AccentSweep.h"
#include "engine/voice/BodyFilter.h"
#include "engine/voice/CutoffFollowers.h"
#include "engine/voice/FilterMotion.h"
#include "engine/voice/PitchGlide.h"

namespace tarnwell
{
namespace
{
    constexpr double rate = 48000.0;

    /** Marks unit's rest point, runs it, and returns whether it stood still. */
    template <typename Unit, typename Run>
    bool stillAfter (Unit& unit, Run&& run)
    {
        // markRestPoint records the unit's state into a fresh point, and standsStill compares the
        // state after run against it.
        auto point = std::make_unique<typename Unit::RestPoint>();
        unit.markRestPoint (*point);
        run();
        return unit.standsStill (*point);
    }
} // namespace

TEST (StandsStill, FilterMovesWithSignalAndCutoffNotWithSilence)
{
    MultimodeFilter filter;
    filter.prepare (rate);
    // Returns a run of 256 samples at a fixed cutoff and input, setting the parameters on every
    // sample.
    const auto block = [&] (float cutoffHz, float input)
    {
        return [&filter, cutoffHz, input]
        {
            for (int j = 0; j < 256; ++j)
            {
                filter.setParameters (cutoffHz, 0.5f);
                filter.processChannel (input);
            }
        };
    };
    // Its stages' bias leaves a small offset that its DC blocker takes seconds to settle.
    for (int b = 0; b < 2000; ++b)
        block (800.0f, 0.0f)();
    // After 2000 blocks of 256 samples, about 10.7 s at 48 kHz, the offset has settled, so one
    // more silent block leaves the state as it was.
    EXPECT_TRUE (stillAfter (filter, block (800.0f, 0.0f))) << "silence at a set cutoff changes nothing";
    EXPECT_FALSE (stillAfter (filter, block (800.0f, 0.3f))) << "a signal moves the state";
    EXPECT_FALSE (stillAfter (filter, block (1200.0f, 0.0f))) << "a new cutoff moves the coefficients";
}

TEST (StandsStill, DistortionChannelStatesMoveWithSignal)
{
    Distortion distortion;
    distortion.prepare (rate);
    distortion.setDrive (0.6f);
    distortion.setMix (1.0f);
    const auto block = [&] (float input)
    {
        return [&distortion, input]
        {
            for (int j = 0; j < 256; ++j)
            {
                float l = input, r = input;
                distortion.processStereo (l, r);
            }
        };
    };
    // Straight after prepare, silence leaves the channel states unchanged.
    EXPECT_TRUE (stillAfter (distortion, block (0.0f))) << "silence through a reset stage";
    EXPECT_FALSE (stillAfter (distortion, block (0.4f))) << "a signal moves the tone and DC states";
}

TEST (StandsStill, AccentCircuitMovesUntilItHasDecayedAndFlushed)
{
    AccentEnvelope accent;
    accent.prepare (rate);
    const auto steps = [&] (int n)
    {
        return [&accent, n]
        {
            for (int j = 0; j < n; ++j)
                accent.step();
        };
    };
    EXPECT_TRUE (stillAfter (accent, steps (256))) << "at rest";
    // noteOn counts as movement by itself, before any step runs.
    EXPECT_FALSE (stillAfter (accent, [&] { accent.noteOn (true, 1.0f, false); })) << "a note moves it";
    EXPECT_FALSE (stillAfter (accent, steps (256))) << "decaying";
    // Ten seconds of steps, 480000 at 48 kHz, followed by flushBelow (1e-6): the test needs both
    // before the unit counts as still.
    steps ((int) (10.0 * rate))();
    accent.flushBelow (1.0e-6f);
    EXPECT_TRUE (stillAfter (accent, steps (256))) << "decayed and flushed";
}

TEST (StandsStill, VoiceFollowersMoveUntilTheyReachTheirTargets)
{
    CutoffFollowers cutoffs;
    cutoffs.prepare (rate);
    const auto follow = [&] (float target, int n)
    {
        return [&cutoffs, target, n]
        {
            for (int j = 0; j < n; ++j)
            {
                cutoffs.follow1 (target, 0.01f, 0.02f);
                cutoffs.follow2 (target, 0.01f);
            }
        };
    };
    // Each run calls both follow1 and follow2, so a still result means both followers sat on their
    // targets.
    EXPECT_FALSE (stillAfter (cutoffs, follow (500.0f, 1))) << "a reset follower jumps to its target";
    EXPECT_TRUE (stillAfter (cutoffs, follow (500.0f, 64))) << "on its target";
    EXPECT_FALSE (stillAfter (cutoffs, follow (900.0f, 64))) << "on its way to a new one";

    AccentSweep sweep;
    sweep.prepare (rate);
    // A sweep fed 0 from rest stays put, while one fed 1 moves.
    EXPECT_TRUE (stillAfter (sweep, [&] { sweep.advance (0.0f, 0.1f, 0.01f); }));
    EXPECT_FALSE (stillAfter (sweep, [&] { sweep.advance (1.0f, 0.1f, 0.01f); }));

    BodyFilter body;
    body.prepare (rate);
    float in[64] = {}, outL[64], outR[64];
    EXPECT_TRUE (stillAfter (body, [&] { body.process (in, in, outL, outR, 64, 0.01f); }));
    // A single nonzero sample at index 10 is enough to move the body filter's state.
    in[10] = 1.0f;
    EXPECT_FALSE (stillAfter (body, [&] { body.process (in, in, outL, outR, 64, 0.01f); }));

    PitchGlide glide;
    glide.reset();
    EXPECT_FALSE (stillAfter (glide, [&] { glide.start (48.0f, 0.1f, true); }));
    EXPECT_FALSE (stillAfter (glide, [&] { glide.advance(); })) << "gliding";
    // 1000 more samples bring the 12-semitone glide from 36 to 48 onto its note, after which an
    // advance changes nothing.
    for (int j = 0; j < 1000; ++j)
        glide.advance();
    EXPECT_TRUE (stillAfter (glide, [&] { glide.advance(); })) << "arrived";
}

TEST (FilterMotion, SpreadsItsWaveOverTheCutoffsByTarget)
{
    // A square wave at phase 0.1 (first half): +1 x depth 0.5 x scale 2 = 1 octave.
    struct Case
    {
        MotionTarget target;
        float offset1, offset2;
        const char* what;
    };
    const Case cases[] = { { MotionTarget::filter1, 1.0f, 0.0f, "filter 1" },
                           { MotionTarget::filter2, 0.0f, 1.0f, "filter 2" },
                           { MotionTarget::both, 1.0f, 1.0f, "both" },
                           { MotionTarget::opposed, 1.0f, -1.0f, "opposed" } };
    // A fresh motion starts at phase 0, so one advance by 0.1 lands in the first half of the
    // square.
    for (const auto& c : cases)
    {
        FilterMotion motion;
        motion.prepare (rate);
        const auto [m1, m2] = motion.advance (0.1f, 0.5f, 2.0f, MotionShape::square, c.target);
        // filter1 and filter2 each take the octave alone, both gives it to the two filters, and
        // opposed sends it down on filter 2.
        EXPECT_FLOAT_EQ (m1, c.offset1) << c.what;
        EXPECT_FLOAT_EQ (m2, c.offset2) << c.what;
        EXPECT_FALSE (motion.standsStill()) << c.what;
    }

    // Without depth it moves nothing, yet its phase runs on and wraps.
    FilterMotion motion;
    motion.prepare (rate);
    // Thirteen steps of 0.25 take the phase to 3.25, which wraps to 0.25. Zero depth keeps both
    // offsets at 0 on every step.
    for (int j = 0; j < 13; ++j)
    {
        const auto [m1, m2] = motion.advance (0.25f, 0.0f, 2.0f, MotionShape::sine, MotionTarget::both);
        EXPECT_EQ (m1, 0.0f);
        EXPECT_EQ (m2, 0.0f);
    }
    EXPECT_FLOAT_EQ (motion.getPhase(), 0.25f) << "13 quarters: three cycles and a quarter";
    // The test expects a motion with zero depth to stand still even though its phase moved.
    EXPECT_TRUE (motion.standsStill());
}

} // namespace tarnwell
