#include "engine/filters/MultimodeFilter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/NullMeter.h"
#include "support/ReferenceFilter.h"

// The filter's inner loops use short approximations of tanh, tan and exp and
// work the stages of a left/right pair side by side. None of that may be heard:
// the filter must null against a plain, one-channel rendering of its equations
// with library functions in double (test::ReferenceFilter), to below -100 dB of
// the signal, for every model, quality, and a spread of cutoffs, resonances and
// drives.
namespace tarnwell
{
namespace
{
    struct Case
    {
        int model, quality;
        float cutoffHz, resonance, drive, character;
        bool sweep; // the cutoff moves every sample, 0.1 .. 1.9 times cutoffHz

        std::string describe() const
        {
            std::ostringstream o;
            o << "model " << model << ", quality " << quality << ", cutoff " << cutoffHz << (sweep ? " swept" : "")
              << ", resonance " << resonance << ", drive " << drive << ", character " << character;
            return o.str();
        }
    };

    std::vector<Case> allCases()
    {
        std::vector<Case> cases;
        const Case shapes[] = {
            { 0, 0, 180.0f, 0.0f, 0.0f, 0.5f, false },     { 0, 0, 900.0f, 0.6f, 0.3f, 0.2f, false },
            { 0, 0, 2500.0f, 0.9f, 0.7f, 0.8f, false },    { 0, 0, 7000.0f, 0.985f, 1.0f, 1.0f, false },
            { 0, 0, 17000.0f, 0.985f, 0.5f, 0.5f, false }, { 0, 0, 1200.0f, 0.8f, 0.4f, 0.5f, true },
            { 0, 0, 400.0f, 0.985f, 1.0f, 0.0f, true }
        };
        for (int model = 0; model < MultimodeFilter::numModels; ++model)
            for (int quality = 0; quality < 3; ++quality)
                for (auto c : shapes)
                {
                    c.model = model;
                    c.quality = quality;
                    cases.push_back (c);
                }
        return cases;
    }

    std::vector<float> testSignal (unsigned seed, int length)
    {
        // A bright 110 Hz saw with a little noise, at the levels the voice feeds in.
        std::vector<float> x ((size_t) length);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
        double phase = 0.0;
        for (auto& v : x)
        {
            v = 0.8f * (float) (2.0 * phase - 1.0) + noise (rng);
            phase += (110.0 + 3.0 * seed) / 48000.0;
            phase -= std::floor (phase);
        }
        return x;
    }

    float cutoffAt (const Case& c, int i, int length)
    {
        return c.sweep ? c.cutoffHz * (0.1f + 1.8f * (float) i / (float) length) : c.cutoffHz;
    }

    std::unique_ptr<MultimodeFilter> makeFilter (const Case& c)
    {
        auto f = std::make_unique<MultimodeFilter>();
        f->prepare (48000.0);
        f->setModel (c.model);
        f->setOversampling (MultimodeFilter::oversamplingForQuality (c.quality));
        f->setDrive (c.drive);
        f->setCharacter (c.character);
        f->setCondition (0.18f);
        return f;
    }

    test::ReferenceFilter makeReference (const Case& c)
    {
        return test::ReferenceFilter ({ .sampleRate = 48000.0,
                                        .oversampling = MultimodeFilter::oversamplingForQuality (c.quality),
                                        .model = c.model,
                                        .drive = c.drive,
                                        .character = c.character,
                                        .condition = 0.18 });
    }

    using Null = test::NullMeter;

    constexpr int length = 6000;
    constexpr double limitDb = -100.0;
} // namespace

TEST (MultimodeFilterNull, OneChannelNullsAgainstItsEquations)
{
    const auto x = testSignal (1, length);
    for (const auto& c : allCases())
    {
        auto f = makeFilter (c);
        auto ref = makeReference (c);
        Null null;
        for (int i = 0; i < length; ++i)
        {
            f->setParameters (cutoffAt (c, i, length), c.resonance);
            ref.setParameters (cutoffAt (c, i, length), c.resonance);
            null.add ((float) ref.processChannel (x[(size_t) i]), f->processChannel (x[(size_t) i]));
        }
        EXPECT_GT (null.signal, 1.0) << c.describe();
        EXPECT_LT (null.db(), limitDb) << c.describe();
    }
}

TEST (MultimodeFilterNull, LeftRightPairNullsAgainstTwoSeparateChannels)
{
    // Different inputs keep the pair's lanes apart; the same input (the first
    // half) lets the right one follow the left one's work.
    const auto a = testSignal (1, length);
    const auto b = testSignal (2, length);
    for (const auto& c : allCases())
    {
        auto left = makeFilter (c);
        auto right = makeFilter (c);
        auto refLeft = makeReference (c);
        auto refRight = makeReference (c);
        Null null;
        for (int i = 0; i < length; ++i)
        {
            const auto cutoff = cutoffAt (c, i, length);
            MultimodeFilter::setParameters (*left, *right, cutoff, c.resonance);
            refLeft.setParameters (cutoff, c.resonance);
            refRight.setParameters (cutoff, c.resonance);
            auto l = a[(size_t) i];
            auto r = i < length / 2 ? l : b[(size_t) i];
            const auto expectLeft = (float) refLeft.processChannel (l),
                       expectRight = (float) refRight.processChannel (r);
            MultimodeFilter::processChannels (*left, *right, l, r);
            null.add (expectLeft, l);
            null.add (expectRight, r);
        }
        EXPECT_LT (null.db(), limitDb) << c.describe();
    }
}

} // namespace tarnwell
