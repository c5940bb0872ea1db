#include "engine/effects/Distortion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwell
{
namespace
{
    /** A stage that passes its shaped value straight through: no tone filter,
        no makeup, fully wet, unity level. The first sample after a reset then
        equals the shaper's output (the DC blocker starts from rest). */
    Distortion wetOnly (int type, float drive)
    {
        Distortion d;
        d.prepare (48000.0);
        d.setType (type);
        d.setDrive (drive);
        d.setMix (1.0f);
        d.setLevel (1.0f);
        d.setMakeup (1.0f);
        d.setToneCoef (1.0f);
        return d;
    }
} // namespace

TEST (Distortion, EachTypeFollowsItsCurve)
{
    // Expected values worked out separately in double precision from the curves:
    // d = (1 + 20 drive) x.
    struct Case
    {
        int type;
        float x, drive, expected;
    };

    const Case cases[] = {
        { 1, 0.03f, 0.15f, 0.109953652f }, { 1, -0.05f, 0.5f, -0.46682274f },  { 1, 0.2f, 1.0f, 0.99911974f },
        { 2, 0.03f, 0.15f, 0.195671283f }, { 2, -0.05f, 0.5f, -0.358695946f }, { 2, 0.2f, 1.0f, 0.996118335f },
        { 3, 0.03f, 0.15f, 0.128901308f }, { 3, -0.05f, 0.5f, -0.333968425f }, { 3, 0.2f, 1.0f, 0.992013479f },
        { 4, 0.03f, 0.15f, 0.191987581f }, { 4, -0.05f, 0.5f, -0.711887299f }, { 4, 0.2f, 1.0f, 0.941329997f },
        { 5, 0.03f, 0.15f, 0.12f },        { 5, -0.05f, 0.5f, -0.55f },        { 5, 0.2f, 1.0f, 0.2f },
        { 6, 0.03f, 0.15f, 0.237262352f }, { 6, -0.05f, 0.5f, -0.760266967f }, { 6, 0.2f, 1.0f, 0.899999989f },
        { 7, 0.03f, 0.15f, 0.256830847f }, { 7, -0.05f, 0.5f, -0.441098615f }, { 7, 0.2f, 1.0f, 0.995696828f },
        { 8, 0.03f, 0.15f, 0.158761583f }, { 8, -0.05f, 0.5f, -0.66386902f },  { 8, 0.2f, 1.0f, 0.99999764f },
        { 9, 0.03f, 0.15f, 0.1416f },      { 9, -0.05f, 0.5f, -0.649f },       { 9, 0.2f, 1.0f, 0.92f },
    };

    for (const auto& c : cases)
    {
        auto d = wetOnly (c.type, c.drive);
        EXPECT_NEAR (d.processSample (c.x, 0), c.expected, 2.0e-6f) << "type " << c.type << " x " << c.x;
    }
}

TEST (Distortion, ClippersHoldTheirLimits)
{
    // "Acid Clip" clamps d to -1.18..1.08 before its tanh; "Hard Clip" is
    // 1.18 d held to +-0.92.
    EXPECT_FLOAT_EQ (Distortion::shape (4, 5.0f, 0.0f), std::tanh (1.62f * 1.08f));
    EXPECT_FLOAT_EQ (Distortion::shape (4, -5.0f, 0.0f), std::tanh (-1.62f * 1.18f));
    EXPECT_FLOAT_EQ (Distortion::shape (9, 1.0f, 0.0f), 0.92f);
    EXPECT_FLOAT_EQ (Distortion::shape (9, -1.0f, 0.0f), -0.92f);
    EXPECT_FLOAT_EQ (Distortion::shape (9, 0.5f, 0.0f), 0.59f);
    // Unknown types leave the driven input as it is.
    EXPECT_EQ (Distortion::shape (10, 0.3f, 0.5f), 0.3f);
    EXPECT_EQ (Distortion::shape (-1, 0.3f, 0.5f), 0.3f);
}

TEST (Distortion, FoldIsABoundedOddTriangle)
{
    // Linear between -1 and 1, folding at every odd value, period 4.
    const std::pair<float, float> points[] = { { 0.0f, 0.0f },  { 0.5f, 0.5f },   { 1.0f, 1.0f },   { 2.0f, 0.0f },
                                               { 3.0f, -1.0f }, { 5.0f, 1.0f },   { -1.0f, -1.0f }, { -3.0f, 1.0f },
                                               { -6.0f, 0.0f }, { -4.5f, -0.5f }, { -7.0f, 1.0f } };
    for (const auto& [d, expected] : points)
        EXPECT_NEAR (Distortion::fold (d), expected, 1.0e-6f) << "d = " << d;

    // Negative inputs fold like positive ones, to any depth: the shape is odd
    // and never leaves -1..1 (a truncated remainder would reach 5 below -3).
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> wide (-1000.0f, 1000.0f);
    for (int i = 0; i < 20000; ++i)
    {
        const auto d = wide (rng);
        const auto y = Distortion::fold (d);
        ASSERT_GE (y, -1.0f) << d;
        ASSERT_LE (y, 1.0f) << d;
        ASSERT_NEAR (Distortion::fold (-d), -y, 1.0e-4f) << d;
        ASSERT_NEAR (Distortion::fold (d + 4.0f), y, 1.0e-3f) << d;
    }

    for (const auto huge : { 3.0e38f, -3.0e38f, INFINITY, -INFINITY, std::nanf ("") })
    {
        EXPECT_GE (Distortion::fold (huge), -1.0f);
        EXPECT_LE (Distortion::fold (huge), 1.0f);
    }

    // Through the stage at the default drive, an input below -0.75 stays within
    // the stage's own bounds.
    auto d = wetOnly (5, 0.15f);
    for (const auto x : { -0.8f, -1.0f, -2.0f, -5.0f })
    {
        d.reset();
        EXPECT_LE (std::abs (d.processSample (x, 0)), 1.0f) << x;
    }
}

TEST (Distortion, BypassIsAnExactIdentity)
{
    // Off, "Clean", or a drive below 1e-4: the input comes back bit for bit,
    // whatever the mix, level and tone, and the channel states rest.
    struct Case
    {
        bool on;
        int type;
        float drive;
        const char* what;
    };

    std::mt19937 rng (9);
    std::uniform_real_distribution<float> noise (-3.0f, 3.0f);

    for (const auto& c : { Case{ false, 6, 0.8f, "off" }, Case{ true, 0, 0.8f, "Clean" },
                           Case{ true, 9, 0.00005f, "drive 0.00005" }, Case{ true, 3, 0.0f, "drive 0" } })
    {
        Distortion d;
        d.prepare (44100.0);
        d.setOn (c.on);
        d.setType (c.type);
        d.setDrive (c.drive);
        d.setMix (0.7f);
        d.setLevel (0.25f);
        d.setMakeup (0.6f);
        d.setToneCoef (0.1f);

        for (int i = 0; i < 1000; ++i)
        {
            const auto x = noise (rng);
            ASSERT_EQ (d.processSample (x, i % 2), x) << c.what;
        }

        // Switched on afterwards, the stage starts from rest like a fresh one.
        auto fresh = wetOnly (6, 0.8f);
        d.setOn (true);
        d.setType (6);
        d.setDrive (0.8f);
        d.setMix (1.0f);
        d.setLevel (1.0f);
        d.setMakeup (1.0f);
        d.setToneCoef (1.0f);
        EXPECT_FLOAT_EQ (d.processSample (0.2f, 0), fresh.processSample (0.2f, 0)) << c.what;
        EXPECT_FLOAT_EQ (d.processSample (0.2f, 1), fresh.processSample (0.2f, 1)) << c.what;
    }
}

TEST (Distortion, MixAndLevelScaleDryAndWet)
{
    std::mt19937 rng (4);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    // Fully dry: the unscaled input times the level.
    auto dry = wetOnly (2, 0.6f);
    dry.setMix (0.0f);
    dry.setLevel (0.5f);
    for (int i = 0; i < 100; ++i)
    {
        const auto x = noise (rng);
        ASSERT_FLOAT_EQ (dry.processSample (x, 0), 0.5f * x);
    }

    // Half wet at level 2: 2 x (0.5 x + 0.5 x makeup x shaped), first sample.
    auto half = wetOnly (1, 0.3f);
    half.setMix (0.5f);
    half.setLevel (2.0f);
    half.setMakeup (0.8f);
    const auto x = 0.1f;
    EXPECT_FLOAT_EQ (half.processSample (x, 1), 2.0f * (0.5f * x + 0.5f * 0.8f * std::tanh (0.92f * 7.0f * x)));
}

TEST (Distortion, DcBlockerRemovesTheOffsetOfAsymmetricTypes)
{
    // "Tube" and "Transistor" shift the curve; a held input settles at 0.
    for (const auto type : { 2, 7 })
    {
        auto d = wetOnly (type, 0.5f);
        float y = 1.0f;
        for (int i = 0; i < 48000; ++i)
            y = d.processSample (0.0f, 0);
        EXPECT_NEAR (y, 0.0f, 1.0e-6f) << "silence in, type " << type;

        for (int i = 0; i < 48000; ++i)
            y = d.processSample (0.3f, 0);
        EXPECT_NEAR (y, 0.0f, 1.0e-4f) << "constant in, type " << type;
    }
}

TEST (Distortion, ToneCornerRunsFrom650HzTo19500Hz)
{
    // A "Warm" stage on a small signal is linear with a gain of 0.92 x 1.004;
    // on top of that the tone low-pass is 3 dB down near 650 x 30^tone Hz.
    const auto gainDb = [] (float tone, double hz, double rate)
    {
        auto d = wetOnly (1, 0.0002f); // d = 1.004 x
        d.setToneCoef (Distortion::toneCoefficient (tone, rate));
        double in = 0.0, out = 0.0;
        for (int i = 0; i < (int) rate; ++i)
        {
            const auto x = 0.01f * (float) std::sin (2.0 * 3.141592653589793 * hz * i / rate);
            const auto y = d.processSample (x, 0);
            if (i > (int) rate / 2)
            {
                in += (double) x * x;
                out += (double) y * y;
            }
        }
        return 10.0 * std::log10 (out / in);
    };

    const auto shaperDb = 20.0 * std::log10 (0.92 * 1.004);
    EXPECT_NEAR (gainDb (0.0f, 650.0, 48000.0) - shaperDb, -3.0, 0.3) << "tone 0";
    // At 19.5 kHz the corner needs a high rate to sit well below Nyquist.
    EXPECT_NEAR (gainDb (1.0f, 19500.0, 192000.0) - shaperDb, -3.0, 0.5) << "tone 1";
    EXPECT_NEAR (gainDb (1.0f, 650.0, 48000.0) - shaperDb, 0.0, 0.1) << "tone 1 passes 650 Hz";

    EXPECT_FLOAT_EQ (Distortion::toneCoefficient (-1.0f, 48000.0), Distortion::toneCoefficient (0.0f, 48000.0));
    EXPECT_FLOAT_EQ (Distortion::toneCoefficient (4.0f, 48000.0), Distortion::toneCoefficient (1.0f, 48000.0));
}

TEST (Distortion, SettingFormulas)
{
    EXPECT_FLOAT_EQ (Distortion::makeupFor (1, 0.0f), 0.88f);
    EXPECT_FLOAT_EQ (Distortion::makeupFor (0, 1.0f), 0.88f / 1.78f);
    for (const auto type : { 5, 6, 9 })
        EXPECT_FLOAT_EQ (Distortion::makeupFor (type, 0.5f), 0.72f / 1.39f) << type;
    for (const auto type : { 4, 8 })
        EXPECT_FLOAT_EQ (Distortion::makeupFor (type, 1.0f), 0.8f / 1.78f) << type;

    EXPECT_FLOAT_EQ (Distortion::levelFromDecibels (0.0f), 1.0f);
    EXPECT_NEAR (Distortion::levelFromDecibels (-6.0f), 0.501187f, 1.0e-6f);
    EXPECT_NEAR (Distortion::levelFromDecibels (-18.0f), 0.125893f, 1.0e-6f);
    EXPECT_EQ (Distortion::levelFromDecibels (-100.0f), 0.0f);
}

TEST (Distortion, ChannelsKeepTheirOwnStateAndBadInputIsSilence)
{
    auto d = wetOnly (2, 0.4f);
    auto fresh = wetOnly (2, 0.4f);
    for (int i = 0; i < 100; ++i)
        d.processSample (0.5f, 0);
    // (Within a few ulps: the compiler may work out the fresh stage's tanh itself.)
    EXPECT_FLOAT_EQ (d.processSample (0.1f, 1), fresh.processSample (0.1f, 1)) << "the right channel is untouched";
    EXPECT_FLOAT_EQ (d.processSample (0.1f, 7), fresh.processSample (0.1f, 1)) << "channel 7 is the right channel";

    for (const auto bad : { std::nanf (""), INFINITY, -INFINITY })
    {
        auto stage = wetOnly (5, 1.0f);
        EXPECT_TRUE (std::isfinite (stage.processSample (bad, 0)));
        EXPECT_TRUE (std::isfinite (stage.processSample (0.2f, 0)));

        Distortion bypassed;
        bypassed.setOn (false);
        EXPECT_EQ (bypassed.processSample (bad, 0), 0.0f);
    }

    // Reset brings both channels back to rest.
    d.reset();
    EXPECT_FLOAT_EQ (d.processSample (0.1f, 0), wetOnly (2, 0.4f).processSample (0.1f, 0));
}

TEST (Distortion, StereoCallEqualsTwoChannelCalls)
{
    // processStereo() shares the shaper between equal inputs; its results must
    // be those of processSample() on either channel, bit for bit, for every
    // type, whether the inputs are equal (mono), apart, or not finite.
    const auto same = [] (float a, float b)
    { return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b); };

    std::mt19937 random (7u);
    std::uniform_real_distribution<float> level (-0.9f, 0.9f);

    for (int type = 0; type < Distortion::numTypes; ++type)
    {
        Distortion pair, single;
        for (auto* d : { &pair, &single })
        {
            d->prepare (48000.0);
            d->setType (type);
            d->setDrive (0.6f);
            d->setMix (0.7f);
            d->setLevel (0.8f);
            d->setMakeup (Distortion::makeupFor (type, 0.6f));
            d->setToneCoef (Distortion::toneCoefficient (0.4f, 48000.0));
        }

        for (int i = 0; i < 600; ++i)
        {
            auto l = level (random);
            auto r = i < 200 || i >= 400 ? l : level (random); // mono, stereo, mono again
            if (i == 300)
                r = std::nanf ("");
            if (i == 450)
                l = r = INFINITY;

            const auto expectedLeft = single.processSample (l, 0);
            const auto expectedRight = single.processSample (r, 1);
            pair.processStereo (l, r);
            ASSERT_TRUE (same (l, expectedLeft)) << "type " << type << ", sample " << i;
            ASSERT_TRUE (same (r, expectedRight)) << "type " << type << ", sample " << i;
        }
    }
}

TEST (Distortion, BlockCallEqualsStereoCalls)
{
    // processBlock() picks the waveshaper once per run; every run length must
    // give what processStereo() gives sample by sample, bit for bit, for every
    // type, an unknown type, the bypasses, mono, stereo and non-finite inputs.
    const auto same = [] (float a, float b)
    { return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b); };

    struct Setup
    {
        int type;
        float drive;
        bool on;
    };
    std::vector<Setup> setups;
    for (int type = 0; type < Distortion::numTypes; ++type)
        setups.push_back ({ type, 0.6f, true });
    setups.push_back ({ Distortion::numTypes, 0.6f, true }); // unshaped
    setups.push_back ({ 1, 0.6f, false });                   // off
    setups.push_back ({ 1, 0.5e-4f, true });                 // drive too small

    std::mt19937 random (11u);
    std::uniform_real_distribution<float> level (-0.9f, 0.9f);
    std::vector<float> left (700), right (700);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = level (random);
        right[i] = i < 200 || i >= 450 ? left[i] : level (random); // mono, stereo, mono again
    }
    right[300] = std::nanf ("");
    left[500] = right[500] = INFINITY;
    left[510] = -INFINITY;

    for (const auto& setup : setups)
    {
        Distortion block, stereo;
        for (auto* d : { &block, &stereo })
        {
            d->prepare (48000.0);
            d->setType (setup.type);
            d->setDrive (setup.drive);
            d->setOn (setup.on);
            d->setMix (0.7f);
            d->setLevel (0.8f);
            d->setMakeup (Distortion::makeupFor (setup.type, setup.drive));
            d->setToneCoef (Distortion::toneCoefficient (0.4f, 48000.0));
        }

        auto blockLeft = left, blockRight = right;
        for (size_t start = 0, run = 1; start < left.size(); start += run, run = run % 64 + 7)
            block.processBlock (blockLeft.data() + start, blockRight.data() + start,
                                (int) std::min (run, left.size() - start));

        for (size_t i = 0; i < left.size(); ++i)
        {
            float l = left[i], r = right[i];
            stereo.processStereo (l, r);
            ASSERT_TRUE (same (blockLeft[i], l)) << "type " << setup.type << ", sample " << i;
            ASSERT_TRUE (same (blockRight[i], r)) << "type " << setup.type << ", sample " << i;
        }
    }
}

} // namespace tarnwell
