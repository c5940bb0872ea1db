#include "engine/voice/AccentEnvelope.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tarnwell
{
namespace
{
    AccentEnvelope preparedEnvelope (double sampleRate)
    {
        AccentEnvelope envelope;
        envelope.prepare (sampleRate);
        return envelope;
    }

    /** Steps the envelope for round(seconds x rate) samples. */
    void run (AccentEnvelope& envelope, double seconds)
    {
        const auto samples = (int) std::lround (seconds * envelope.sampleRate);
        for (int i = 0; i < samples; ++i)
            envelope.step();
    }
} // namespace

TEST (AccentEnvelope, SingleAccentFromRest)
{
    auto envelope = preparedEnvelope (44100.0);
    envelope.trigger (1.0f);

    EXPECT_FLOAT_EQ (envelope.accentCharge, 1.0f);
    EXPECT_FLOAT_EQ (envelope.accentLevel, 1.1f); // (0.28 x 1 + 0.82) x 1
    EXPECT_FLOAT_EQ (envelope.driveCharge, 1.0f);
    EXPECT_EQ (envelope.mainEnvelope, 0.0f) << "a trigger leaves the main envelope to the note start";
    EXPECT_EQ (envelope.accentEnvelope, 0.0f);
}

TEST (AccentEnvelope, BackToBackAccentsStack)
{
    auto envelope = preparedEnvelope (44100.0);
    envelope.accentStack = 1.0f;
    envelope.trigger (1.0f);
    envelope.trigger (1.0f);

    EXPECT_FLOAT_EQ (envelope.accentCharge, 1.86f);  // 0.86 x 1 + 1
    EXPECT_FLOAT_EQ (envelope.accentLevel, 1.3408f); // 0.28 x 1.86 + 0.82
    EXPECT_FLOAT_EQ (envelope.driveCharge, 1.44f);   // 0.44 x 1 + 1

    // A long run of accents saturates at the stores' ceilings.
    for (int i = 0; i < 50; ++i)
        envelope.trigger (1.0f);
    EXPECT_FLOAT_EQ (envelope.accentCharge, 2.25f);
    EXPECT_FLOAT_EQ (envelope.driveCharge, 1.65f);
    EXPECT_LE (envelope.accentLevel, 1.95f);
}

TEST (AccentEnvelope, SpacedAccentsStackLessThanCloseOnes)
{
    auto close = preparedEnvelope (48000.0);
    auto spaced = preparedEnvelope (48000.0);
    close.trigger (1.0f);
    spaced.trigger (1.0f);
    run (close, 0.05);
    run (spaced, 2.0);
    close.trigger (1.0f);
    spaced.trigger (1.0f);

    EXPECT_GT (close.accentLevel, spaced.accentLevel + 0.1f);
    EXPECT_NEAR (spaced.accentLevel, 1.1f, 0.01f) << "after 2 s the charge has drained: an isolated accent";
}

TEST (AccentEnvelope, ZeroAmountClearsLevelAndScalesCharges)
{
    auto envelope = preparedEnvelope (44100.0);
    envelope.accentStack = 0.5f;
    envelope.accentCharge = 1.0f;
    envelope.driveCharge = 1.0f;
    envelope.accentLevel = 0.7f;
    envelope.trigger (0.0f);

    EXPECT_EQ (envelope.accentLevel, 0.0f);
    EXPECT_FLOAT_EQ (envelope.accentCharge, 0.68f * 0.5f + 0.18f);
    EXPECT_FLOAT_EQ (envelope.driveCharge, 0.34f * 0.5f + 0.1f);
}

TEST (AccentEnvelope, AmountIsClampedAndNaNCountsAsNothing)
{
    auto big = preparedEnvelope (44100.0);
    big.trigger (7.0f);
    EXPECT_FLOAT_EQ (big.accentLevel, 1.1f);

    auto nan = preparedEnvelope (44100.0);
    nan.trigger (std::nanf (""));
    EXPECT_EQ (nan.accentCharge, 0.0f);
    EXPECT_EQ (nan.accentLevel, 0.0f);
    EXPECT_EQ (nan.driveCharge, 0.0f);
}

TEST (AccentEnvelope, ValuesFallToOneOverEAfterTheirTimes)
{
    struct Case
    {
        double sampleRate;
        float decay, accentDecay;
        bool accented;
        float AccentEnvelope::*value;
        double expectedSeconds;
        const char* what;
    };

    const Case cases[] = {
        { 44100.0, 0.32f, 0.2f, false, &AccentEnvelope::mainEnvelope, 0.32, "main, plain" },
        { 48000.0, 1.5f, 0.2f, false, &AccentEnvelope::mainEnvelope, 1.5, "main, longest" },
        { 96000.0, 0.04f, 0.2f, false, &AccentEnvelope::mainEnvelope, 0.04, "main, shortest" },
        { 44100.0, 0.5f, 0.3f, true, &AccentEnvelope::mainEnvelope, 0.52 * 0.3 + 0.48 * 0.5, "main, accented" },
        { 44100.0, 1.5f, 0.4f, true, &AccentEnvelope::mainEnvelope, 0.85, "main, accented, 850 ms cap" },
        { 44100.0, 0.04f, 0.08f, true, &AccentEnvelope::mainEnvelope, 0.075, "main, accented, 75 ms floor" },
        { 48000.0, 0.3f, 0.25f, false, &AccentEnvelope::accentEnvelope, 0.01, "accent envelope, 10 ms" },
        { 48000.0, 0.3f, 0.25f, false, &AccentEnvelope::accentCharge, 0.34 * 0.25 + 0.24, "accent charge" },
        { 48000.0, 0.3f, 0.25f, false, &AccentEnvelope::driveCharge, 0.3 * 0.25 + 0.06, "drive charge" },
        { 48000.0, 0.3f, 0.25f, false, &AccentEnvelope::accentLevel, 0.25, "accent level" },
        { 44100.0, 0.0001f, 0.2f, false, &AccentEnvelope::mainEnvelope, 0.001, "decay floored at 1 ms" },
    };

    for (const auto& c : cases)
    {
        AccentEnvelope envelope;
        envelope.decay = c.decay;
        envelope.accentDecay = c.accentDecay;
        envelope.prepare (c.sampleRate);
        envelope.accentFlag = c.accented;
        envelope.*c.value = 1.0f;

        run (envelope, c.expectedSeconds);
        EXPECT_NEAR (envelope.*c.value, std::exp (-1.0f), 2.0e-3f) << c.what;
    }
}

TEST (AccentEnvelope, SetDecayTimesFollowsNewTimesAndRates)
{
    // The engine hands the times over every block; the coefficients must follow
    // a new time, and a new rate with the same times.
    struct Case
    {
        double sampleRate;
        float decay;
        const char* what;
    };
    AccentEnvelope envelope;
    envelope.prepare (48000.0);

    for (const auto& c : { Case{ 48000.0, 0.3f, "first times" }, Case{ 48000.0, 0.3f, "same times again" },
                           Case{ 48000.0, 0.6f, "longer decay" }, Case{ 96000.0, 0.6f, "same times, new rate" } })
    {
        if (c.sampleRate != envelope.sampleRate)
            envelope.prepare (c.sampleRate);
        envelope.setDecayTimes (c.decay, 0.2f);
        EXPECT_EQ (envelope.decay, c.decay) << c.what;
        EXPECT_EQ (envelope.accentDecay, 0.2f) << c.what;

        envelope.accentFlag = false;
        envelope.mainEnvelope = 1.0f;
        run (envelope, c.decay);
        EXPECT_NEAR (envelope.mainEnvelope, std::exp (-1.0f), 2.0e-3f) << c.what;
    }
}

TEST (AccentEnvelope, FollowerChasesTheLevelBeforeItsDecay)
{
    auto envelope = preparedEnvelope (48000.0);
    envelope.accentLevel = 1.0f;
    envelope.accentLevelCoef = 1.0f; // hold the level still to time the follower

    envelope.step();
    EXPECT_FLOAT_EQ (envelope.accentFollower, envelope.followerAttackCoef)
        << "the first step moves by the attack share of the undecayed level";

    run (envelope, 0.0038 - 1.0 / 48000.0);
    EXPECT_NEAR (envelope.accentFollower, 1.0f - std::exp (-1.0f), 2.0e-3f) << "3.8 ms attack";

    run (envelope, 0.1);
    envelope.accentLevel = 0.0f;
    const auto start = envelope.accentFollower;
    run (envelope, 0.02);
    EXPECT_NEAR (envelope.accentFollower / start, std::exp (-1.0f), 2.0e-3f) << "20 ms release";
}

TEST (AccentEnvelope, FollowerStaysWithinItsRange)
{
    auto envelope = preparedEnvelope (44100.0);
    envelope.accentLevel = 50.0f; // beyond anything trigger() makes
    envelope.accentLevelCoef = 1.0f;
    run (envelope, 0.1);
    EXPECT_FLOAT_EQ (envelope.accentFollower, 2.1f);
}

TEST (AccentEnvelope, DecayingValuesEndAtExactlyZero)
{
    auto envelope = preparedEnvelope (44100.0);
    envelope.decay = 0.04f;
    envelope.updateCoefficients();
    envelope.mainEnvelope = 1.0f;
    envelope.accentEnvelope = 1.0f;
    envelope.trigger (1.0f);

    int samples = 0;
    for (; samples < 44100 && envelope.mainEnvelope != 0.0f; ++samples)
    {
        envelope.step();
        for (const auto v : { envelope.mainEnvelope, envelope.accentFollower, envelope.accentLevel,
                              envelope.accentCharge, envelope.driveCharge, envelope.accentEnvelope })
            ASSERT_TRUE (v == 0.0f || v >= 1.0e-7f) << "a value below 1e-7 survived at sample " << samples;
    }

    // ln(1e7) time constants of 40 ms: 0.645 s, 28440 samples.
    EXPECT_NEAR (samples, std::log (1.0e7) * 0.04 * 44100.0, 10.0);
    EXPECT_EQ (envelope.accentEnvelope, 0.0f);

    envelope.mainEnvelope = std::nanf ("");
    envelope.step();
    EXPECT_EQ (envelope.mainEnvelope, 0.0f) << "a NaN written into the state does not stick";
}

TEST (AccentEnvelope, PrepareAndResetClearTheRunningValuesOnly)
{
    auto envelope = preparedEnvelope (44100.0);
    envelope.decay = 0.9f;
    envelope.accentStack = 0.3f;
    envelope.mainEnvelope = 1.0f;
    envelope.accentFlag = true;
    envelope.trigger (1.0f);
    envelope.step();

    envelope.reset();
    for (const auto v : { envelope.mainEnvelope, envelope.accentFollower, envelope.accentLevel, envelope.accentCharge,
                          envelope.driveCharge, envelope.accentEnvelope })
        EXPECT_EQ (v, 0.0f);
    EXPECT_FALSE (envelope.accentFlag);
    EXPECT_EQ (envelope.decay, 0.9f);
    EXPECT_EQ (envelope.accentStack, 0.3f);

    envelope.prepare (0.0);
    EXPECT_EQ (envelope.sampleRate, 1.0) << "a rate below 1 is taken as 1";
    for (const auto coef : { envelope.decayCoef, envelope.accentedDecayCoef, envelope.accentLevelCoef,
                             envelope.chargeCoef, envelope.followerAttackCoef, envelope.followerReleaseCoef,
                             envelope.driveChargeCoef, envelope.accentEnvelopeCoef })
    {
        EXPECT_TRUE (std::isfinite (coef));
        EXPECT_GE (coef, 0.0f);
        EXPECT_LE (coef, 1.0f);
    }
}

} // namespace tarnwell
