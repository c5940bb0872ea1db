#include "engine/filters/MultimodeFilter.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/ReferenceFilter.h"

namespace tarnwell
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    /** A filter at a rate with settings; the defaults are the construction ones. */
    struct FilterSetup
    {
        double sampleRate = 48000.0;
        int model = 0;
        int oversampling = 2;
        float cutoffHz = 1000.0f;
        float resonance = 0.0f;
        float drive = 0.0f;
        float character = 0.5f;
        float condition = 0.18f;
        float trim = 0.0f;
    };

    // The filter carries a 16 kB comb ring: keep it off the stack.
    std::unique_ptr<MultimodeFilter> makeFilter (const FilterSetup& s)
    {
        auto f = std::make_unique<MultimodeFilter>();
        f->prepare (s.sampleRate);
        f->setModel (s.model);
        f->setOversampling (s.oversampling);
        f->setDrive (s.drive);
        f->setCharacter (s.character);
        f->setCondition (s.condition);
        f->setTrim (s.trim);
        f->setParameters (s.cutoffHz, s.resonance);
        return f;
    }

    /** Gain in dB of a small sine through the whole channel step: RMS of the
        second half of one second against the input's. */
    double measureGainDb (const FilterSetup& s, double toneHz, float amplitude = 0.01f)
    {
        auto f = makeFilter (s);
        const auto samples = (int) s.sampleRate;
        double inSum = 0.0, outSum = 0.0;

        for (int i = 0; i < samples; ++i)
        {
            const auto x = amplitude * (float) std::sin (twoPi * toneHz * i / s.sampleRate);
            f->setParameters (s.cutoffHz, s.resonance);
            const auto y = f->processChannel (x);
            if (i >= samples / 2)
            {
                inSum += (double) x * x;
                outSum += (double) y * y;
            }
        }

        return 10.0 * std::log10 (outSum / inSum);
    }

    /** Magnitude in dB of a trapezoidal (bilinear, prewarped) one-pole low-pass
        with corner fc at process rate fs, at frequency f. */
    double onePoleDb (double f, double fc, double fs)
    {
        const auto ratio =
            std::tan (juce::MathConstants<double>::pi * f / fs) / std::tan (juce::MathConstants<double>::pi * fc / fs);
        return -10.0 * std::log10 (1.0 + ratio * ratio);
    }
} // namespace

//==============================================================================
TEST (MultimodeFilter, CoefficientTable)
{
    struct Case
    {
        double sampleRate;
        float cutoffHz, resonance, trim, condition;
        float expectedCutoff, expectedResonance, expectedFeedback;
        const char* what;
    };

    const Case cases[] = {
        { 44100.0, 10.0f, 0.5f, 0.0f, 0.0f, 24.0f, 0.5f, (0.62f + 0.38f * std::sqrt (24.0f / 4800.0f)) * 0.5f,
          "10 Hz rises to the 24 Hz floor" },
        { 44100.0, 30000.0f, 0.3f, 0.0f, 0.0f, 16758.0f, 0.3f, 0.3f, "30 kHz at 44.1 kHz stops at 0.38 x rate" },
        { 96000.0, 30000.0f, 0.3f, 0.0f, 0.0f, 30000.0f, 0.3f, 0.3f, "30 kHz passes at 96 kHz" },
        { 48000.0, 4800.0f, 1.2f, 0.0f, 0.0f, 4800.0f, 0.985f, 0.985f, "resonance clamp; full loop gain at 4.8 kHz" },
        { 48000.0, 1200.0f, 0.8f, 0.0f, 0.0f, 1200.0f, 0.8f, (0.62f + 0.38f * 0.5f) * 0.8f, "feedback at 1200 Hz" },
        { 48000.0, 100.0f, -0.5f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f, "negative resonance gives 0" },
        { 48000.0, 1000.0f, 0.0f, 1.0f, 0.0f, 1000.0f * std::exp2 (0.3f), 0.0f, 0.0f, "trim +1 is +0.3 octave" },
        { 48000.0, 1000.0f, 0.0f, -1.0f, 0.0f, 1000.0f * std::exp2 (-0.3f), 0.0f, 0.0f, "trim -1 is -0.3 octave" },
        { 48000.0, 1000.0f, 0.0f, 0.0f, 1.0f, 970.0f, 0.0f, 0.0f, "condition 1 lowers by 3 %" },
        { 48000.0, std::nanf (""), std::nanf (""), 0.0f, 0.0f, 24.0f, 0.0f, 0.0f, "NaN lands on the floor" },
    };

    for (const auto& c : cases)
    {
        auto f = makeFilter ({ .sampleRate = c.sampleRate, .condition = c.condition, .trim = c.trim });
        f->setParameters (c.cutoffHz, c.resonance);
        EXPECT_NEAR (f->getCutoff(), c.expectedCutoff, c.expectedCutoff * 1.0e-5f) << c.what;
        EXPECT_FLOAT_EQ (f->getResonance(), c.expectedResonance) << c.what;
        EXPECT_NEAR (f->getFeedback(), c.expectedFeedback, 1.0e-6f) << c.what;
    }
}

TEST (MultimodeFilter, SettingChangesReachARepeatedSetParameters)
{
    // setParameters() skips a repeat of its last call; every setting it reads
    // must still take effect on the next call with the same values.
    auto f = makeFilter ({ .sampleRate = 48000.0, .cutoffHz = 1000.0f, .resonance = 0.5f, .condition = 0.0f });
    f->setParameters (1000.0f, 0.5f);
    const auto coef = f->getStageCoef();

    f->setTrim (1.0f);
    f->setParameters (1000.0f, 0.5f);
    EXPECT_FLOAT_EQ (f->getCutoff(), 1000.0f * std::exp2 (0.3f)) << "trim";
    f->setTrim (0.0f);

    f->setCondition (1.0f);
    f->setParameters (1000.0f, 0.5f);
    EXPECT_FLOAT_EQ (f->getCutoff(), 970.0f) << "condition";
    f->setCondition (0.0f);

    f->setParameters (1000.0f, 0.5f);
    EXPECT_EQ (f->getStageCoef(), coef);
    f->prepare (96000.0);
    f->setParameters (1000.0f, 0.5f);
    EXPECT_LT (f->getStageCoef(), coef) << "a higher rate lowers the coefficient of the same corner";

    f->setOversampling (1);
    f->setParameters (1000.0f, 0.5f);
    EXPECT_EQ (f->getStageCoef(), coef) << "96 kHz at 1x is 48 kHz at 2x";
}

TEST (MultimodeFilter, EachSettingChangeAndItsReturnMatchAFreshFilter)
{
    // A setter skips a value the filter already has. So for every setting: a
    // filter that takes a new value, and then its old one back, each followed by
    // setParameters() with unchanged arguments, must match a filter set up with
    // those settings from the start, bit for bit, in its coefficients and its
    // output.
    const FilterSetup a{ .sampleRate = 48000.0,
                         .model = 2,
                         .oversampling = 2,
                         .cutoffHz = 700.0f,
                         .resonance = 0.7f,
                         .drive = 0.4f,
                         .character = 0.3f,
                         .condition = 0.5f,
                         .trim = -0.4f };

    struct Change
    {
        const char* what;
        void (*apply) (MultimodeFilter&, const FilterSetup&);
        void (*edit) (FilterSetup&);
    };
    const Change changes[] = {
        { "model", [] (MultimodeFilter& f, const FilterSetup& s) { f.setModel (s.model); },
          [] (FilterSetup& s) { s.model = 8; } },
        { "oversampling", [] (MultimodeFilter& f, const FilterSetup& s) { f.setOversampling (s.oversampling); },
          [] (FilterSetup& s) { s.oversampling = 4; } },
        { "drive", [] (MultimodeFilter& f, const FilterSetup& s) { f.setDrive (s.drive); },
          [] (FilterSetup& s) { s.drive = 0.9f; } },
        { "character", [] (MultimodeFilter& f, const FilterSetup& s) { f.setCharacter (s.character); },
          [] (FilterSetup& s) { s.character = 0.8f; } },
        { "condition", [] (MultimodeFilter& f, const FilterSetup& s) { f.setCondition (s.condition); },
          [] (FilterSetup& s) { s.condition = 0.1f; } },
        { "trim", [] (MultimodeFilter& f, const FilterSetup& s) { f.setTrim (s.trim); },
          [] (FilterSetup& s) { s.trim = 0.6f; } },
    };

    const auto same = [] (float x, float y)
    { return std::bit_cast<std::uint32_t> (x) == std::bit_cast<std::uint32_t> (y); };
    const auto expectMatch = [&] (MultimodeFilter& f, const FilterSetup& setup, const std::string& what)
    {
        auto fresh = makeFilter (setup);
        EXPECT_TRUE (same (f.getCutoff(), fresh->getCutoff())) << what;
        EXPECT_TRUE (same (f.getStageCoef(), fresh->getStageCoef())) << what;
        EXPECT_TRUE (same (f.getInputStageCoef(), fresh->getInputStageCoef())) << what;
        EXPECT_TRUE (same (f.getFeedback(), fresh->getFeedback())) << what;

        // Both from rest, so the outputs must agree sample for sample.
        f.reset();
        std::mt19937 random (3u);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (int i = 0; i < 500; ++i)
        {
            const auto x = noise (random);
            ASSERT_TRUE (same (f.processChannel (x), fresh->processChannel (x))) << what << ", sample " << i;
        }
    };

    for (const auto& change : changes)
    {
        auto changed = a;
        change.edit (changed);

        auto f = makeFilter (a);
        change.apply (*f, changed);
        f->setParameters (a.cutoffHz, a.resonance);
        expectMatch (*f, changed, std::string (change.what) + " changed");

        change.apply (*f, a);
        f->setParameters (a.cutoffHz, a.resonance);
        expectMatch (*f, a, std::string (change.what) + " back");
    }
}

TEST (MultimodeFilter, ProcessRateFollowsOversampling)
{
    for (const auto& [quality, factor] : { std::pair{ 0, 1 }, { 1, 2 }, { 2, 4 }, { 7, 4 }, { -3, 1 } })
    {
        EXPECT_EQ (MultimodeFilter::oversamplingForQuality (quality), factor);
        auto f = makeFilter ({ .sampleRate = 48000.0, .oversampling = factor });
        EXPECT_EQ (f->getOversampling(), factor);
        EXPECT_FLOAT_EQ (f->getProcessRate(), 48000.0f * (float) factor);
    }

    auto f = makeFilter ({});
    f->setOversampling (3);
    EXPECT_EQ (f->getOversampling(), 2);
    f->setOversampling (64);
    EXPECT_EQ (f->getOversampling(), 4);
}

TEST (MultimodeFilter, CoefficientsStayWellFormedAtAnyRate)
{
    // The engine allows rates down to 1 Hz. The stage corners must stay below
    // 0.38 of the process rate there too, keeping tan() away from pi/2: a
    // trapezoidal coefficient G = t / (1 + t) then stays below tan(0.38 pi) /
    // (1 + tan(0.38 pi)) = 0.726.
    for (const auto rate : { 0.0, 1.0, 2.0, 5.0, 13.0, 20.0, 100.0, 44100.0, 192000.0 })
        for (const auto factor : { 1, 2, 4 })
            for (const auto cutoffHz : { 0.0f, 5.0f, 24.0f, 1000.0f, 18000.0f, 1.0e9f })
            {
                auto f =
                    makeFilter ({ .sampleRate = rate, .oversampling = factor, .character = 1.0f, .condition = 1.0f });
                f->setParameters (cutoffHz, 0.985f);
                for (const auto coef : { f->getStageCoef(), f->getInputStageCoef() })
                {
                    EXPECT_TRUE (std::isfinite (coef)) << rate << " Hz";
                    EXPECT_GT (coef, 0.0f) << rate << " Hz";
                    EXPECT_LT (coef, 0.73f) << rate << " Hz x" << factor << ", cutoff " << cutoffHz;
                }
                EXPECT_TRUE (std::isfinite (f->getFeedback()));
                EXPECT_GE (f->getLoopFeedback(), 0.0f) << rate << " Hz x" << factor << ", cutoff " << cutoffHz;
                EXPECT_LE (f->getLoopFeedback(), f->getFeedback()) << rate << " Hz x" << factor;
            }
}

//==============================================================================
TEST (MultimodeFilter, SilenceInGivesExactSilenceOut)
{
    for (int model = 0; model < MultimodeFilter::numModels; ++model)
        for (const auto factor : { 1, 2, 4 })
        {
            auto f = makeFilter ({ .model = model,
                                   .oversampling = factor,
                                   .cutoffHz = 300.0f,
                                   .resonance = 0.985f,
                                   .drive = 1.0f,
                                   .character = 0.8f,
                                   .condition = 1.0f });
            for (int i = 0; i < 2000; ++i)
            {
                f->setParameters (300.0f + (float) i, 0.985f);
                ASSERT_EQ (f->processChannel (0.0f), 0.0f) << "model " << model << " x" << factor;
            }
            EXPECT_EQ (f->processSample (0.0f), 0.0f);
        }
}

TEST (MultimodeFilter, StageCurvePassesZeroAndSaturates)
{
    for (const auto drive : { 0.0f, 0.5f, 1.0f, 2.0f })
        for (const auto bias : { 0.0f, 0.0035f, 0.0155f })
        {
            EXPECT_EQ (MultimodeFilter::asymmetricTanhStage (0.0f, drive, bias), 0.0f);
            // Small-signal slope about g = 1 + drive; large inputs saturate near 1.
            const auto slope = MultimodeFilter::asymmetricTanhStage (1.0e-4f, drive, bias) / 1.0e-4f;
            EXPECT_NEAR (slope, (1.0f + drive) * (0.515f + 0.485f * 0.96f), 0.02f * (1.0f + drive));
            EXPECT_NEAR (MultimodeFilter::asymmetricTanhStage (100.0f, drive, bias), 1.0f, 0.05f);
            EXPECT_NEAR (MultimodeFilter::asymmetricTanhStage (-100.0f, drive, bias), -1.0f, 0.05f);
        }

    // Without bias the curve is odd; a bias makes it lean.
    EXPECT_FLOAT_EQ (MultimodeFilter::asymmetricTanhStage (-0.7f, 0.3f, 0.0f),
                     -MultimodeFilter::asymmetricTanhStage (0.7f, 0.3f, 0.0f));
    EXPECT_NE (MultimodeFilter::asymmetricTanhStage (-0.7f, 0.3f, 0.1f),
               -MultimodeFilter::asymmetricTanhStage (0.7f, 0.3f, 0.1f));
    // A negative drive counts as 0.
    EXPECT_EQ (MultimodeFilter::asymmetricTanhStage (0.4f, -3.0f, 0.01f),
               MultimodeFilter::asymmetricTanhStage (0.4f, 0.0f, 0.01f));
}

TEST (MultimodeFilter, SubStepsFollowTheStageEquations)
{
    // The plain transcription of the ladder against the filter's precomputed
    // form, sub-step by sub-step, for every model and an out-of-range one; the
    // coefficients, feedback and comb delay worked out on each side.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (const auto model : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12 })
    {
        const FilterSetup s{ .sampleRate = 44100.0,
                             .model = model,
                             .oversampling = 1,
                             .cutoffHz = 700.0f,
                             .resonance = 0.7f,
                             .drive = 0.4f,
                             .character = 0.3f,
                             .condition = 0.6f };
        auto f = makeFilter (s);
        test::ReferenceFilter ref ({ .sampleRate = s.sampleRate,
                                     .oversampling = s.oversampling,
                                     .model = model,
                                     .drive = s.drive,
                                     .character = s.character,
                                     .condition = s.condition });
        ref.setParameters (s.cutoffHz, s.resonance);
        EXPECT_EQ (f->getCombDelay(), ref.getCombDelay());

        for (int i = 0; i < 4000; ++i)
        {
            const auto x = noise (rng);
            ASSERT_NEAR (f->processSample (x), ref.processSubStep (x), 1.0e-5) << "model " << model << " sample " << i;
        }
    }
}

TEST (MultimodeFilter, MorphSweepsLowBandHigh)
{
    // Model 6 at character 0, 0.5 and 1 against models 0 (low-pass), 4 (0.72 x
    // band-pass) and 3 (high-pass) at the same character, sub-step by sub-step.
    struct Case
    {
        float character;
        int model;
        float scale;
    };

    for (const auto& c : { Case{ 0.0f, 0, 1.0f }, Case{ 0.5f, 4, 1.0f / 0.72f }, Case{ 1.0f, 3, 1.0f } })
    {
        auto morph = makeFilter ({ .model = 6, .cutoffHz = 900.0f, .resonance = 0.6f, .character = c.character });
        auto other = makeFilter ({ .model = c.model, .cutoffHz = 900.0f, .resonance = 0.6f, .character = c.character });
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> noise (-0.8f, 0.8f);

        for (int i = 0; i < 3000; ++i)
        {
            const auto x = noise (rng);
            ASSERT_NEAR (morph->processSample (x), other->processSample (x) * c.scale, 2.0e-6f)
                << "character " << c.character << " sample " << i;
        }
    }
}

TEST (MultimodeFilter, LowPassAttenuatesAnOctaveAboveCutoff)
{
    // Small signal, no resonance: the ladder is four one-poles, the first one's
    // corner (1.55 + 0.24 x character) times higher. Its slope from 250 Hz to
    // 2 kHz (an octave above the 1 kHz cutoff) follows from the one-pole
    // responses at the process rate.
    struct Case
    {
        int model, poles, oversampling;
        double minAttenuationDb;
    };

    const Case cases[] = {
        { 2, 4, 1, 20.0 }, { 2, 4, 2, 20.0 }, { 2, 4, 4, 20.0 }, { 1, 3, 2, 14.0 }, { 0, 3, 2, 14.0 }
    };

    for (const auto& c : cases)
    {
        const FilterSetup s{ .sampleRate = 48000.0,
                             .model = c.model,
                             .oversampling = c.oversampling,
                             .cutoffHz = 1000.0f,
                             .character = 0.5f,
                             .condition = 0.0f };
        const auto fs = 48000.0 * c.oversampling;
        const auto attenuation = measureGainDb (s, 250.0) - measureGainDb (s, 2000.0);

        auto expected = 0.0;
        for (int stage = 0; stage < c.poles; ++stage)
        {
            const auto fc = stage == 0 ? 1.67 * 1000.0 : 1000.0;
            expected += onePoleDb (250.0, fc, fs) - onePoleDb (2000.0, fc, fs);
        }

        if (c.model == 2 || c.model == 1)
        {
            EXPECT_NEAR (attenuation, expected, 0.5) << "model " << c.model << " x" << c.oversampling;
        }
        EXPECT_GT (attenuation, c.minAttenuationDb) << "model " << c.model << " x" << c.oversampling;
    }
}

TEST (MultimodeFilter, CombRingsAtTheCutoffPeriod)
{
    // The delayed ring value enters the output as a step: after an impulse the
    // first jump sits one comb period after it.
    struct Case
    {
        double sampleRate;
        int oversampling;
        float cutoffHz;
        int expectedDelay;
    };

    for (const auto& c : { Case{ 48000.0, 1, 480.0f, 100 }, Case{ 48000.0, 2, 480.0f, 200 },
                           Case{ 44100.0, 1, 10.0f, 1103 },   // the comb's 40 Hz floor: 44100 / 40
                           Case{ 48000.0, 4, 10.0f, 4094 } }) // 192000 / 40 = 4800, held to the ring
    {
        auto f = makeFilter ({ .sampleRate = c.sampleRate,
                               .model = 8,
                               .oversampling = c.oversampling,
                               .cutoffHz = c.cutoffHz,
                               .condition = 0.0f });
        std::vector<float> y;
        for (int i = 0; i < c.expectedDelay + 200; ++i)
            y.push_back (f->processSample (i == 0 ? 1.0f : 0.0f));

        // The low-pass share moves smoothly; the ring's first echo is a step of
        // about 0.62 x tanh(0.72).
        int jumpAt = 0;
        for (size_t i = 2; i < y.size() && jumpAt == 0; ++i)
            if (std::abs (y[i] - y[i - 1]) > 0.2f)
                jumpAt = (int) i;

        EXPECT_EQ (jumpAt, c.expectedDelay) << c.sampleRate << " Hz x" << c.oversampling << " at " << c.cutoffHz;
    }
}

//==============================================================================
TEST (MultimodeFilter, ChannelStepInterpolatesSubSteps)
{
    // At 4x the sub-steps see the input ramped from the previous sample: the
    // same as feeding those four values to processSample by hand (to rounding:
    // within a sample the loop feeds the next sub-step straight from the
    // fourth stage's tanh terms, while processSample starts from the states).
    auto channel = makeFilter ({ .model = 4, .oversampling = 4, .cutoffHz = 3000.0f, .resonance = 0.5f });
    auto manual = makeFilter ({ .model = 4, .oversampling = 4, .cutoffHz = 3000.0f, .resonance = 0.5f });

    channel->processChannel (0.4f);
    for (int j = 1; j <= 4; ++j)
        manual->processSample (0.4f * (float) j / 4.0f);

    EXPECT_EQ (channel->getLastInput(), 0.4f);
    for (int stage = 0; stage < 4; ++stage)
        EXPECT_NEAR (channel->getStageState (stage), manual->getStageState (stage),
                     1.0e-6f * std::abs (manual->getStageState (stage)));

    // The smoothed input follows a held input with a 130 Hz one-pole (feedback 0).
    auto smooth = makeFilter ({ .sampleRate = 48000.0, .cutoffHz = 3000.0f });
    const auto samples = (int) std::lround (48000.0 / (twoPi * 130.0));
    for (int i = 0; i < samples; ++i)
        smooth->processChannel (1.0f);
    EXPECT_NEAR (smooth->getSmoothedInput(), 1.0f - std::exp (-1.0f), 0.01f);
}

TEST (MultimodeFilter, OutputCarriesNoDc)
{
    // A constant input leaves the 7 Hz DC blocker at 0 within a second.
    auto f = makeFilter ({ .model = 0, .cutoffHz = 2000.0f, .resonance = 0.5f });
    EXPECT_FLOAT_EQ (f->getDcCoef(), (float) std::exp (-twoPi * 7.0 / 48000.0));
    float y = 0.0f;
    for (int i = 0; i < 48000; ++i)
        y = f->processChannel (0.3f);
    EXPECT_LT (std::abs (y), 1.0e-3f);
}

TEST (MultimodeFilter, ResetClearsStateButKeepsSettings)
{
    auto f = makeFilter ({ .model = 8, .oversampling = 4, .cutoffHz = 200.0f, .resonance = 0.9f, .drive = 0.7f });
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int i = 0; i < 5000; ++i)
        f->processChannel (noise (rng));

    f->reset();
    EXPECT_EQ (f->getLastInput(), 0.0f);
    EXPECT_EQ (f->getSmoothedInput(), 0.0f);
    EXPECT_EQ (f->getModel(), 8);
    EXPECT_EQ (f->getOversampling(), 4);
    EXPECT_FLOAT_EQ (f->getDrive(), 0.7f);
    // The ring is empty again: silence stays exact silence.
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (f->processChannel (0.0f), 0.0f);
}

TEST (MultimodeFilter, NonFiniteInputIsTakenAsSilence)
{
    for (const auto bad : { std::nanf (""), INFINITY, -INFINITY })
    {
        auto f = makeFilter ({ .model = 3, .cutoffHz = 500.0f, .resonance = 0.9f });
        f->processChannel (0.5f);
        EXPECT_TRUE (std::isfinite (f->processChannel (bad)));
        EXPECT_TRUE (std::isfinite (f->processSample (bad)));
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE (std::isfinite (f->processChannel (0.1f)));
    }
}

class MultimodeFilterFuzz : public ::testing::TestWithParam<int>
{
};

TEST_P (MultimodeFilterFuzz, FullResonanceAndDriveStayBounded)
{
    // One model at every quality and at extreme and ordinary rates, full
    // resonance and drive, character and condition at both ends, the cutoff
    // jumping anywhere from 0 to 30 kHz every 64 samples, 10 s of loud noise
    // (0.25 s at the two high rates: 8 kHz already reaches the highest corner
    // relative to the rate). The saturating stages bound the ladder: the output
    // stays finite and within a few times the input's level.
    const auto model = GetParam();
    struct Rate
    {
        double sampleRate;
        double seconds;
    };
    const Rate rates[] = { { 1.0, 10.0 },    { 7.0, 10.0 },     { 100.0, 10.0 },
                           { 8000.0, 10.0 }, { 44100.0, 0.25 }, { 192000.0, 0.25 } };

    std::mt19937 rng (2024u + (unsigned) model);
    std::uniform_real_distribution<float> noise (-2.0f, 2.0f);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    int run = 0;
    for (const auto& rate : rates)
        for (const auto factor : { 1, 2, 4 })
        {
            const auto edge = (run++ % 2 == 0) ? 0.0f : 1.0f;
            auto f = makeFilter ({ .sampleRate = rate.sampleRate,
                                   .model = model,
                                   .oversampling = factor,
                                   .resonance = 0.985f,
                                   .drive = 1.0f,
                                   .character = edge,
                                   .condition = 1.0f - edge });
            const auto samples = (int) (rate.sampleRate * rate.seconds);
            auto cutoffHz = 1000.0f;
            auto peak = 0.0f;

            for (int i = 0; i < samples; ++i)
            {
                if (i % 64 == 0)
                    cutoffHz = 30000.0f * unit (rng) * unit (rng);
                f->setParameters (cutoffHz, 0.985f);
                const auto y = f->processChannel (noise (rng));
                ASSERT_TRUE (std::isfinite (y)) << "x" << factor << " at " << rate.sampleRate << " Hz";
                peak = std::max (peak, std::abs (y));
            }
            // hp = x - lp adds the saturated ladder to the input, and at the
            // lowest rates the DC blocker passes a jump from one sample to the
            // next whole: four times the input's peak is plenty.
            EXPECT_LT (peak, 8.0f) << "x" << factor << " at " << rate.sampleRate << " Hz";
        }
}

INSTANTIATE_TEST_SUITE_P (AllModels, MultimodeFilterFuzz, ::testing::Range (0, MultimodeFilter::numModels));

//==============================================================================
TEST (MultimodeFilter, PairSharesWorkWithoutChangingTheResult)
{
    // processChannels() on a pair against two filters run one by one, through
    // mono stretches (shared work), stereo stretches, setting changes on one
    // side only, comb use, resets and single-filter calls.
    std::mt19937 rng (99);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    auto left = makeFilter ({});
    auto right = makeFilter ({});
    auto soloLeft = makeFilter ({});
    auto soloRight = makeFilter ({});

    const auto both = [&] (auto&& change)
    {
        change (*left);
        change (*right);
        change (*soloLeft);
        change (*soloRight);
    };

    int sharedSamples = 0;
    for (int segment = 0; segment < 60; ++segment)
    {
        const auto kind = segment % 6;
        const auto model = (segment / 6) % MultimodeFilter::numModels;
        both (
            [&] (MultimodeFilter& f)
            {
                f.setModel (model);
                f.setOversampling (1 << (segment % 3));
            });

        if (kind == 4)
        {
            // One side alone differs in a setting for a while.
            right->setDrive (0.9f);
            soloRight->setDrive (0.9f);
            right->setTrim (0.5f);
            soloRight->setTrim (0.5f);
            if (segment % 12 == 4)
            {
                right->setOversampling (4);
                soloRight->setOversampling (4);
            }
        }
        if (kind == 5)
        {
            both (
                [] (MultimodeFilter& f)
                {
                    f.setDrive (0.0f);
                    f.setTrim (0.0f);
                });
            if (segment % 12 == 5)
                both ([] (MultimodeFilter& f) { f.reset(); });
        }

        for (int i = 0; i < 400; ++i)
        {
            const auto cutoffHz = 200.0f + 3000.0f * (float) ((i + segment * 37) % 400) / 400.0f;
            const auto resonance = 0.2f + 0.7f * (float) (segment % 4) / 3.0f;
            MultimodeFilter::setParameters (*left, *right, cutoffHz, resonance);
            soloLeft->setParameters (cutoffHz, resonance);
            soloRight->setParameters (cutoffHz, resonance);

            auto l = noise (rng) * (kind == 3 ? 0.0f : 1.0f); // kind 3: silence
            auto r = (kind == 1 || kind == 4) ? noise (rng) : l;
            if (kind == 2 && i % 50 == 0)
                r = -l; // mostly mono with the odd stereo sample

            const auto expectedLeft = soloLeft->processChannel (l);
            const auto expectedRight = soloRight->processChannel (r);
            MultimodeFilter::processChannels (*left, *right, l, r);

            ASSERT_EQ (std::bit_cast<std::uint32_t> (l), std::bit_cast<std::uint32_t> (expectedLeft))
                << "segment " << segment << " sample " << i;
            ASSERT_EQ (std::bit_cast<std::uint32_t> (r), std::bit_cast<std::uint32_t> (expectedRight))
                << "segment " << segment << " sample " << i;
            ASSERT_EQ (right->getSmoothedInput(), soloRight->getSmoothedInput());
            sharedSamples += right->followsStateOf (*left) ? 1 : 0;
        }

        if (kind == 2)
        {
            // A single call on one side of a sharing pair.
            EXPECT_EQ (right->processChannel (0.25f), soloRight->processChannel (0.25f));
            EXPECT_EQ (left->processSample (0.25f), soloLeft->processSample (0.25f));
        }
    }

    EXPECT_GT (sharedSamples, 2000) << "the mono stretches did share the work";
}

TEST (MultimodeFilter, TwoPairsSideBySideMatchThePairsOneAfterTheOther)
{
    // processTwoPairs() against processChannels() on two other pairs, bit for
    // bit: each pair mono or stereo on its own (the four lane layouts), the
    // second pair fed the first one's output as a serial chain, a quality that
    // differs between the pairs for a while, and comb stretches.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::array<std::unique_ptr<MultimodeFilter>, 8> f;
    for (auto& filter : f)
        filter = makeFilter ({});

    for (int segment = 0; segment < 24; ++segment)
    {
        const auto model = (segment * 3) % MultimodeFilter::numModels;
        for (size_t k = 0; k < f.size(); ++k)
        {
            f[k]->setModel (model);
            f[k]->setOversampling (1 << (segment % 3));
            f[k]->setDrive (k % 4 < 2 ? 0.2f : 0.6f);
        }
        if (segment % 8 == 7)
            for (const size_t k : { 2u, 3u, 6u, 7u })
                f[k]->setOversampling (4 >> (segment % 3));

        const bool firstStereo = segment % 2 == 1, secondStereo = segment % 4 >= 2;
        float lastL = 0.0f, lastR = 0.0f, lastRefL = 0.0f, lastRefR = 0.0f;
        for (int i = 0; i < 300; ++i)
        {
            const auto cutoffHz = 150.0f + 4000.0f * (float) ((i * 7 + segment * 41) % 300) / 300.0f;
            MultimodeFilter::setParameters (*f[0], *f[1], cutoffHz, 0.9f);
            MultimodeFilter::setParameters (*f[4], *f[5], cutoffHz, 0.9f);
            MultimodeFilter::setParameters (*f[2], *f[3], 0.7f * cutoffHz, 0.6f);
            MultimodeFilter::setParameters (*f[6], *f[7], 0.7f * cutoffHz, 0.6f);

            const auto l = noise (rng);
            const auto r = firstStereo ? noise (rng) : l;
            auto aL = l, aR = r, bL = lastL, bR = secondStereo ? lastR : lastL;
            auto refAL = l, refAR = r, refBL = lastRefL, refBR = secondStereo ? lastRefR : lastRefL;

            MultimodeFilter::processTwoPairs (*f[0], *f[1], aL, aR, *f[2], *f[3], bL, bR);
            MultimodeFilter::processChannels (*f[4], *f[5], refAL, refAR);
            MultimodeFilter::processChannels (*f[6], *f[7], refBL, refBR);

            for (const auto& [got, want] :
                 { std::pair{ aL, refAL }, std::pair{ aR, refAR }, std::pair{ bL, refBL }, std::pair{ bR, refBR } })
                ASSERT_EQ (std::bit_cast<std::uint32_t> (got), std::bit_cast<std::uint32_t> (want))
                    << "segment " << segment << " sample " << i;
            lastL = aL;
            lastR = aR;
            lastRefL = refAL;
            lastRefR = refAR;
        }
    }
}

} // namespace tarnwell
