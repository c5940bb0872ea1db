/*
 * Tests the per-voice accent envelope, which holds a main envelope, an accent envelope, an accent
 * charge, a drive charge, an accent level and a follower that chases the level. Each test calls
 * prepare with a sample rate and then setDecayTimes. It starts notes with noteOn(accented, amount,
 * legato), advances one sample per step, and reads the getters. The expected numbers trace the
 * envelope's rules: how much charge a second accent keeps, depending on the stack setting, the
 * ceilings of the stores, decay time constants derived from the two decay times, and values that
 * snap to exactly zero. reset and prepare must clear the running values but keep the settings.
 */
#include "engine/voice/AccentEnvelope.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tarnwell
{
namespace
{
    // prepare must come before setDecayTimes, since the coefficients depend on the rate; the
    // defaults are a 0.32 s decay and a 0.2 s accent decay.
    AccentEnvelope preparedEnvelope (double sampleRate, float decay = 0.32f, float accentDecay = 0.2f)
    {
        AccentEnvelope envelope;
        envelope.prepare (sampleRate);
        envelope.setDecayTimes (decay, accentDecay);
        return envelope;
    }

    /** Steps the envelope for round(seconds x rate) samples. */
    void run (AccentEnvelope& envelope, double seconds, double sampleRate)
    {
        // Rounds rather than truncates: for example, 3.8 ms at 48 kHz is 182.4, which runs 182
        // samples.
        const auto samples = (int) std::lround (seconds * sampleRate);
        for (int i = 0; i < samples; ++i)
            envelope.step();
    }

    /** A stored accent decay this long makes the level's per-sample factor exactly 1
        in single precision, so the level holds still while the follower is timed. */
    constexpr float holdLevelStill = 1.0e9f;

    // The follower's one-pole shares: 3.8 ms attack, 20 ms release.
    float followerShare (double seconds, double sampleRate)
    {
        // This is the fraction of the remaining gap that a one-pole closes each sample for the
        // given time constant. For 3.8 ms at 48 kHz, rate times time is 182.4, which gives a share
        // of about 0.00547.
        return 1.0f - std::exp (-1.0f / ((float) sampleRate * (float) seconds));
    }
} // namespace

TEST (AccentEnvelope, NoteStartsSetTheEnvelopesAndStackAccents)
{
    // From rest, a full accent charges both stores to 1 and sets the level to
    // (0.28 x 1 + 0.82) x 1; the accent envelope starts at 0.58 a + 0.36, or
    // is raised to at least 0.34 a + 0.22 on a legato note.
    struct Case
    {
        const char* what;
        bool accented, legato;
        float amount;
        // These are the values just after one noteOn. For a half accent the level is (0.28 x 0.5 +
        // 0.82) x 0.5 = 0.48, and both charges hold the amount, 0.5.
        float main, accentEnvelope, charge, level, drive;
        // isAccented is expected to be set only by a non-legato accented note.
        bool flag;
    };
    // With an amount of 7, the accent envelope is expected at 1.25, while charge, level and drive
    // use the amount clamped to 1. A legato note from rest leaves the main envelope at 0, and it
    // leaves the flag unset because the sounding note had none.
    const Case cases[] = {
        { "plain note", false, false, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, false },
        { "accented note", true, false, 1.0f, 1.0f, 0.58f + 0.36f, 1.0f, 1.1f, 1.0f, true },
        { "half accent", true, false, 0.5f, 1.0f, 0.29f + 0.36f, 0.5f, (0.28f * 0.5f + 0.82f) * 0.5f, 0.5f, true },
        { "accent clamped to 1 in the stores", true, false, 7.0f, 1.0f, 1.25f, 1.0f, 1.1f, 1.0f, true },
        { "legato plain note", false, true, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false },
        { "legato accent", true, true, 1.0f, 0.0f, 0.34f + 0.22f, 1.0f, 1.1f, 1.0f, false },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh envelope, so no charge stacks over from the case before.
        auto envelope = preparedEnvelope (44100.0);
        envelope.noteOn (c.accented, c.amount, c.legato);

        EXPECT_FLOAT_EQ (envelope.getMainEnvelope(), c.main) << c.what;
        EXPECT_FLOAT_EQ (envelope.getAccentEnvelope(), c.accentEnvelope) << c.what;
        EXPECT_FLOAT_EQ (envelope.getAccentCharge(), c.charge) << c.what;
        EXPECT_FLOAT_EQ (envelope.getAccentLevel(), c.level) << c.what;
        EXPECT_FLOAT_EQ (envelope.getDriveCharge(), c.drive) << c.what;
        EXPECT_EQ (envelope.isAccented(), c.flag) << c.what;
    }
}

TEST (AccentEnvelope, LegatoAccentNeverLowersTheAccentEnvelope)
{
    auto envelope = preparedEnvelope (44100.0);
    envelope.noteOn (true, 1.0f, false);
    envelope.noteOn (true, 0.1f, true);
    // The first accent set the envelope to 0.94, and the legato floor of 0.254 must not lower it.
    EXPECT_GT (envelope.getAccentEnvelope(), 0.34f * 0.1f + 0.22f);
    EXPECT_TRUE (envelope.isAccented()) << "a legato note keeps the sounding note's flag";

    envelope.noteOn (false, 0.0f, false);
    EXPECT_EQ (envelope.getAccentEnvelope(), 0.0f) << "a plain new note clears it";
    EXPECT_FALSE (envelope.isAccented());
}

TEST (AccentEnvelope, BackToBackAccentsStack)
{
    auto envelope = preparedEnvelope (44100.0);
    // The share of charge a new accent keeps is 0.68 s + 0.18 for the charge and 0.34 s + 0.1 for
    // the drive, where s is the stack setting; s = 1 gives 0.86 and 0.44.
    envelope.setStack (1.0f);
    envelope.noteOn (true, 1.0f, false);
    envelope.noteOn (true, 1.0f, false);

    EXPECT_FLOAT_EQ (envelope.getAccentCharge(), 1.86f);  // 0.86 x 1 + 1
    EXPECT_FLOAT_EQ (envelope.getAccentLevel(), 1.3408f); // 0.28 x 1.86 + 0.82
    EXPECT_FLOAT_EQ (envelope.getDriveCharge(), 1.44f);   // 0.44 x 1 + 1

    // A long run of accents saturates at the stores' ceilings.
    for (int i = 0; i < 50; ++i)
        envelope.noteOn (true, 1.0f, false);
    // Adding 1 each time with 0.86 kept would head for 1 / 0.14, about 7.1, and the drive for 1 /
    // 0.56, about 1.79. The values reached, 2.25 and 1.65, are therefore ceilings, and the level
    // comes to 0.28 x 2.25 + 0.82 = 1.45.
    EXPECT_FLOAT_EQ (envelope.getAccentCharge(), 2.25f);
    EXPECT_FLOAT_EQ (envelope.getDriveCharge(), 1.65f);
    EXPECT_LE (envelope.getAccentLevel(), 1.95f);
}

TEST (AccentEnvelope, SpacedAccentsStackLessThanCloseOnes)
{
    auto close = preparedEnvelope (48000.0);
    auto spaced = preparedEnvelope (48000.0);
    close.noteOn (true, 1.0f, false);
    spaced.noteOn (true, 1.0f, false);
    run (close, 0.05, 48000.0);
    // The charge's time constant here is 0.34 x 0.2 + 0.24 = 0.308 s. After 50 ms about 85% of the
    // charge is left, and after 2 s about 0.15%.
    run (spaced, 2.0, 48000.0);
    close.noteOn (true, 1.0f, false);
    spaced.noteOn (true, 1.0f, false);

    EXPECT_GT (close.getAccentLevel(), spaced.getAccentLevel() + 0.1f);
    EXPECT_NEAR (spaced.getAccentLevel(), 1.1f, 0.01f) << "after 2 s the charge has drained: an isolated accent";
}

TEST (AccentEnvelope, ZeroAmountClearsLevelAndScalesCharges)
{
    // A first full accent leaves both stores at exactly 1.
    auto envelope = preparedEnvelope (44100.0);
    envelope.setStack (0.5f);
    envelope.noteOn (true, 1.0f, false);
    // An amount of 0 sets the level to 0 rather than 0.82. Each charge keeps only its stacked
    // share, here 0.52 and 0.27, and gains nothing.
    envelope.noteOn (true, 0.0f, false);

    EXPECT_EQ (envelope.getAccentLevel(), 0.0f);
    EXPECT_FLOAT_EQ (envelope.getAccentCharge(), 0.68f * 0.5f + 0.18f);
    EXPECT_FLOAT_EQ (envelope.getDriveCharge(), 0.34f * 0.5f + 0.1f);
}

TEST (AccentEnvelope, NaNAmountChargesNothingAndDoesNotStick)
{
    auto envelope = preparedEnvelope (44100.0);
    // A NaN amount must add no charge, but the main envelope still restarts, as checked below.
    envelope.noteOn (true, std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_EQ (envelope.getAccentCharge(), 0.0f);
    EXPECT_EQ (envelope.getAccentLevel(), 0.0f);
    EXPECT_EQ (envelope.getDriveCharge(), 0.0f);

    envelope.step();
    EXPECT_EQ (envelope.getAccentEnvelope(), 0.0f) << "a NaN accent envelope ends at 0 on the next step";
    EXPECT_GT (envelope.getMainEnvelope(), 0.99f);
}

TEST (AccentEnvelope, ValuesFallToOneOverEAfterTheirTimes)
{
    struct Case
    {
        double sampleRate;
        float decay, accentDecay;
        bool accented;
        // A pointer to a const getter, so one table can time any of the values.
        float (AccentEnvelope::*value)() const noexcept;
        double expectedSeconds;
        const char* what;
    };

    // An accented main decay is 0.52 x accentDecay + 0.48 x decay, held between 75 and 850 ms. For
    // example, 0.52 x 0.4 + 0.48 x 1.5 = 0.928 is capped to 0.85, and 0.0608 is raised to 0.075.
    // The charge constant is 0.325 s and the drive constant 0.135 s.
    const Case cases[] = {
        { 44100.0, 0.32f, 0.2f, false, &AccentEnvelope::getMainEnvelope, 0.32, "main, plain" },
        { 48000.0, 1.5f, 0.2f, false, &AccentEnvelope::getMainEnvelope, 1.5, "main, longest" },
        { 96000.0, 0.04f, 0.2f, false, &AccentEnvelope::getMainEnvelope, 0.04, "main, shortest" },
        { 44100.0, 0.5f, 0.3f, true, &AccentEnvelope::getMainEnvelope, 0.52 * 0.3 + 0.48 * 0.5, "main, accented" },
        { 44100.0, 1.5f, 0.4f, true, &AccentEnvelope::getMainEnvelope, 0.85, "main, accented, 850 ms cap" },
        { 44100.0, 0.04f, 0.08f, true, &AccentEnvelope::getMainEnvelope, 0.075, "main, accented, 75 ms floor" },
        { 48000.0, 0.3f, 0.25f, true, &AccentEnvelope::getAccentEnvelope, 0.01, "accent envelope, 10 ms" },
        { 48000.0, 0.3f, 0.25f, true, &AccentEnvelope::getAccentCharge, 0.34 * 0.25 + 0.24, "accent charge" },
        { 48000.0, 0.3f, 0.25f, true, &AccentEnvelope::getDriveCharge, 0.3 * 0.25 + 0.06, "drive charge" },
        { 48000.0, 0.3f, 0.25f, true, &AccentEnvelope::getAccentLevel, 0.25, "accent level" },
        { 44100.0, 0.0001f, 0.2f, false, &AccentEnvelope::getMainEnvelope, 0.001, "decay floored at 1 ms" },
    };

    for (const auto& c : cases)
    {
        auto envelope = preparedEnvelope (c.sampleRate, c.decay, c.accentDecay);
        envelope.noteOn (c.accented, 1.0f, false);
        // Timing is taken as a ratio to the starting value, so the starting height does not
        // matter.
        const auto start = (envelope.*c.value)();

        run (envelope, c.expectedSeconds, c.sampleRate);
        // The tolerance absorbs the rounding of the sample count.
        EXPECT_NEAR ((envelope.*c.value)() / start, std::exp (-1.0f), 2.0e-3f) << c.what;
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
    // One envelope is reused for every case, so a coefficient that failed to follow a new time or
    // rate would show.
    AccentEnvelope envelope;
    envelope.prepare (48000.0);
    double rate = 48000.0;

    for (const auto& c : { Case{ 48000.0, 0.3f, "first times" }, Case{ 48000.0, 0.3f, "same times again" },
                           Case{ 48000.0, 0.6f, "longer decay" }, Case{ 96000.0, 0.6f, "same times, new rate" } })
    {
        // prepare runs only on a rate change, and the assignment keeps the rate for the run below.
        if (c.sampleRate != rate)
            envelope.prepare (rate = c.sampleRate);
        envelope.setDecayTimes (c.decay, 0.2f);

        // A plain non-legato note restarts the main envelope at 1 for each case.
        envelope.noteOn (false, 0.0f, false);
        run (envelope, c.decay, rate);
        EXPECT_NEAR (envelope.getMainEnvelope(), std::exp (-1.0f), 2.0e-3f) << c.what;
    }
}

TEST (AccentEnvelope, FollowerChasesTheLevelBeforeItsDecay)
{
    constexpr double rate = 48000.0;
    // holdLevelStill keeps the level at 1.1, so the follower chases a fixed target.
    auto envelope = preparedEnvelope (rate, 0.3f, holdLevelStill);
    envelope.noteOn (true, 1.0f, false);
    const auto level = envelope.getAccentLevel(); // 1.1

    envelope.step();
    EXPECT_FLOAT_EQ (envelope.getAccentLevel(), level) << "the level should hold still for this test";
    EXPECT_FLOAT_EQ (envelope.getAccentFollower(), followerShare (0.0038, rate) * level)
        << "the first step moves by the attack share of the undecayed level";

    // One sample has already been taken, so this runs the rest of the 3.8 ms.
    run (envelope, 0.0038 - 1.0 / rate, rate);
    EXPECT_NEAR (envelope.getAccentFollower() / level, 1.0f - std::exp (-1.0f), 2.0e-3f) << "3.8 ms attack";

    run (envelope, 0.1, rate);
    // A legato note drops the level to 0 without restarting the main envelope, so only the
    // follower's release moves.
    envelope.noteOn (true, 0.0f, true); // a zero-strength accent clears the level
    const auto start = envelope.getAccentFollower();
    run (envelope, 0.02, rate);
    EXPECT_NEAR (envelope.getAccentFollower() / start, std::exp (-1.0f), 2.0e-3f) << "20 ms release";
}

TEST (AccentEnvelope, FollowerSettlesOnTheStackedLevelWithinItsRange)
{
    auto envelope = preparedEnvelope (44100.0, 0.3f, holdLevelStill);
    envelope.setStack (1.0f);
    for (int i = 0; i < 50; ++i)
        envelope.noteOn (true, 1.0f, false);

    // 0.2 s is about 52 attack time constants, enough for the follower to reach the saturated
    // level.
    run (envelope, 0.2, 44100.0);
    EXPECT_NEAR (envelope.getAccentFollower(), envelope.getAccentLevel(), 1.0e-4f);
    EXPECT_FLOAT_EQ (envelope.getAccentLevel(), 0.28f * 2.25f + 0.82f) << "the level of a saturated charge";
    EXPECT_LE (envelope.getAccentFollower(), AccentEnvelope::maxFollower);
}

TEST (AccentEnvelope, DecayingValuesEndAtExactlyZero)
{
    auto envelope = preparedEnvelope (44100.0, 0.04f, 0.2f);
    envelope.noteOn (false, 0.0f, false);
    // This stacks accent stores onto the 40 ms decay that the plain note started.
    envelope.noteOn (true, 1.0f, true); // stack an accent without changing the main decay
    EXPECT_FALSE (envelope.isAtRest());

    int samples = 0;
    // Bounded at one second of samples, so a value that never reached zero would end the loop
    // instead of hanging.
    for (; samples < 44100 && envelope.getMainEnvelope() != 0.0f; ++samples)
    {
        envelope.step();
        for (const auto v : { envelope.getMainEnvelope(), envelope.getAccentFollower(), envelope.getAccentLevel(),
                              envelope.getAccentCharge(), envelope.getDriveCharge(), envelope.getAccentEnvelope() })
            ASSERT_TRUE (v == 0.0f || v >= 1.0e-7f) << "a value below 1e-7 survived at sample " << samples;
    }

    // ln(1e7) time constants of 40 ms: 0.645 s, 28440 samples.
    EXPECT_NEAR (samples, std::log (1.0e7) * 0.04 * 44100.0, 10.0);
    // The accent envelope, with its 10 ms constant, is long gone by the time the main envelope
    // ends.
    EXPECT_EQ (envelope.getAccentEnvelope(), 0.0f);

    // The slowest store, the charge (0.34 x 0.2 + 0.24 s), has gone after ln(1e7) of
    // its time constants.
    EXPECT_FALSE (envelope.isAtRest());
    // This is about 16.1 x 0.308 = 4.96 s of charge decay, plus 0.1 s of margin.
    run (envelope, std::log (1.0e7) * (0.34 * 0.2 + 0.24) + 0.1, 44100.0);
    EXPECT_TRUE (envelope.isAtRest());
}

TEST (AccentEnvelope, PrepareAndResetClearTheRunningValuesOnly)
{
    auto envelope = preparedEnvelope (44100.0, 0.9f, 0.2f);
    envelope.setStack (0.3f);
    envelope.noteOn (true, 1.0f, false);
    envelope.step();

    // reset clears the running values, including the accent flag.
    envelope.reset();
    EXPECT_TRUE (envelope.isAtRest());
    EXPECT_FALSE (envelope.isAccented());

    // The settings survive: the main decay still takes 0.9 s to 1/e, and a second
    // accent still keeps 0.68 x 0.3 + 0.18 of the first one's charge.
    envelope.noteOn (false, 0.0f, false);
    run (envelope, 0.9, 44100.0);
    EXPECT_NEAR (envelope.getMainEnvelope(), std::exp (-1.0f), 2.0e-3f);
    envelope.reset();
    envelope.noteOn (true, 1.0f, false);
    envelope.noteOn (true, 1.0f, false);
    // After the reset, the first accent leaves the charge at 1, and the second keeps 0.68 x 0.3 +
    // 0.18 = 0.384 of it, giving 1.384.
    EXPECT_FLOAT_EQ (envelope.getAccentCharge(), 0.68f * 0.3f + 0.18f + 1.0f);

    // A rate below 1 is taken as 1: one step of a 1 Hz circuit stays finite and in range.
    envelope.prepare (0.0);
    // prepare also clears the running values.
    EXPECT_TRUE (envelope.isAtRest());
    envelope.noteOn (true, 1.0f, false);
    envelope.step();
    for (const auto v : { envelope.getMainEnvelope(), envelope.getAccentFollower(), envelope.getAccentLevel(),
                          envelope.getAccentCharge(), envelope.getDriveCharge(), envelope.getAccentEnvelope() })
    {
        EXPECT_TRUE (std::isfinite (v));
        EXPECT_GE (v, 0.0f);
        // 2.25 is the accent charge's ceiling, the largest value any store reaches.
        EXPECT_LE (v, 2.25f);
    }
}

} // namespace tarnwell
