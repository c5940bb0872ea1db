#include "engine/filters/MultimodeFilter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/NullMeter.h"

// The filter's inner loops use short approximations of tanh, tan and exp and
// work the stages of a left/right pair side by side. None of that may be heard:
// the filter must null against a plain, one-channel rendering of its equations
// with library functions in double, to below -100 dB of the signal, for every
// model, quality, and a spread of cutoffs, resonances and drives.
namespace tarnwell
{
namespace
{
    constexpr float pi = 3.14159265358979f;

    float exactTanh (float x) { return (float) std::tanh ((double) x); }

    /** The loop feedback: `feedback` itself while the small-signal loop (four
        trapezoidal one-poles fed back from stages 3 and 4 through a one-sub-step
        delay) still decays at `sigma` in the warped frequency with 1/0.99 of its
        gain, else 0.99 of the first gain at which it stops, over the feedback
        shape. Stability by the Routh-Hurwitz conditions of the loop's quartic,
        scanned upwards from no gain and then bisected. */
    float loopFeedbackFor (float feedback, float shape, double t, double t1, double third, double fourth, double sigma)
    {
        if (feedback <= 0.0f)
            return feedback;

        sigma = std::min (sigma, 0.5 * std::min (t, t1));
        const double b = t - sigma, e = t1 - sigma, h = 1.0 + sigma;
        const double g = (third + fourth) * t - third * sigma, scale = t1 * t * t;
        const double d[] = { e * b * b * b, 3.0 * e * b * b + b * b * b, 3.0 * (e * b + b * b), e + 3.0 * b };
        const double n[] = { scale * h * g, scale * (h * third - g), -scale * third };

        const auto stable = [&] (double k)
        {
            const double a0 = d[0] + k * n[0], a1 = d[1] + k * n[1], a2 = d[2] + k * n[2], a3 = d[3];
            return a0 > 0.0 && a1 > 0.0 && a2 > 0.0 && a3 * a2 * a1 > a1 * a1 + a3 * a3 * a0;
        };

        const double wanted = (double) shape * feedback / 0.99;
        double lo = 0.0, hi = 0.0;
        for (int i = 1; i <= 200; ++i)
        {
            const double k = wanted * i / 200.0;
            if (! stable (k))
            {
                hi = k;
                break;
            }
            lo = k;
        }

        if (hi == 0.0)
            return feedback;

        for (int i = 0; i < 100; ++i)
            (stable (0.5 * (lo + hi)) ? lo : hi) = 0.5 * (lo + hi);
        const double limit = 0.99 * lo / shape;
        return (double) feedback <= limit ? feedback : (float) limit;
    }

    /** One channel of the filter written out from its equations. */
    struct ReferenceFilter
    {
        struct Shape
        {
            float g = 1, ig = 0.96f, b = 0, ib = 0, offset = 0;
            float curve (float a) const
            {
                return 0.515f * exactTanh (g * (a + b)) + 0.485f * exactTanh (ig * (a - ib));
            }
        };

        double sampleRate = 48000.0;
        int os = 2, model = 0;
        float drive = 0, character = 0.5f, condition = 0.18f;
        float processRate = 0, cutoff = 0, resonance = 0, feedback = 0, loopFeedback = 0;
        float stageCoef = 0, inputStageCoef = 0, smoothingCoef = 0, dcCoef = 0, inputGain = 1, feedbackShape = 0;
        double third = 0, fourth = 0;
        int combDelay = 2;
        std::array<Shape, 4> shapes;
        std::array<float, 4> s{};
        float lastCutoff = -1, lastResonance = -1;
        float lastInput = 0, smoothed = 0, dcIn = 0, dcOut = 0;
        std::vector<float> ring = std::vector<float> (4096, 0.0f);
        int write = 0;

        ReferenceFilter (double rate, int oversampling, int m, float d, float c, float h) :
            sampleRate (rate), os (oversampling), model (m), drive (d), character (c), condition (h)
        {
            dcCoef = (float) std::exp (-2.0 * 3.141592653589793 * 7.0 / sampleRate);
            const float bias = 0.012f * condition + 0.0035f;
            const float stageDrive[] = { 0.16f + 0.72f * drive + 0.18f * character, 0.05f + 0.18f * drive,
                                         0.05f + 0.2f * drive, 0.05f + 0.22f * drive };
            const float stageBias[] = { bias, 0.55f * bias, 0.42f * bias, 0.32f * bias };
            double slope[4];
            for (size_t i = 0; i < 4; ++i)
            {
                auto& p = shapes[i];
                p.g = 1.0f + stageDrive[i];
                p.ig = 0.96f * p.g;
                p.b = stageBias[i];
                p.ib = 0.68f * stageBias[i];
                p.offset = p.curve (0.0f);
                slope[i] = 0.515 * p.g + 0.485 * p.ig;
            }
            inputGain = 1.0f + 2.1f * drive;
            feedbackShape = 2.75f + 0.45f * character;
            third = 0.22 * slope[0] * slope[1] * slope[2];
            fourth = 0.78 * slope[0] * slope[1] * slope[2] * slope[3];
        }

        void setParameters (float cutoffHz, float res)
        {
            const float sr = (float) sampleRate;
            const float f0 = cutoffHz * (1.0f - 0.03f * condition);
            cutoff = f0 >= 24.0f ? std::min (f0, 0.38f * sr) : 24.0f;
            resonance = res > 0.0f ? std::min (res, 0.985f) : 0.0f;
            processRate = (float) ((double) os * sampleRate);
            const float limit = 0.38f * processRate;
            const float t = std::tan (pi * std::clamp (cutoff, 5.0f, limit) / processRate);
            stageCoef = t / (1.0f + t);
            const float f1 = std::min (0.36f * processRate, (1.55f + 0.24f * character + 0.06f * condition) * cutoff);
            const float t1 = std::tan (pi * std::clamp (f1, 5.0f, limit) / processRate);
            inputStageCoef = t1 / (1.0f + t1);
            feedback = (0.62f + 0.38f * std::clamp (std::sqrt (cutoff / 4800.0f), 0.0f, 1.0f)) * resonance;
            if (cutoffHz != lastCutoff || res != lastResonance)
                loopFeedback =
                    loopFeedbackFor (feedback, feedbackShape, t, t1, third, fourth, 5.0 / (2.0 * processRate));
            lastCutoff = cutoffHz;
            lastResonance = res;
            smoothingCoef = 1.0f - std::exp (-2.0f * pi * ((1.0f - feedback) * 58.0f + 72.0f) / sr);
            const double period = std::min ((double) (processRate / std::max (cutoff, 40.0f)), 4094.0);
            combDelay = std::max ((int) std::lround (period), 2);
        }

        float stage (size_t k, float in, float g)
        {
            const float v = (shapes[k].curve (in) - shapes[k].offset - s[k]) * g;
            const float y = s[k] + v;
            s[k] = y + v;
            return y;
        }

        float subStep (float x)
        {
            const float u = inputGain * x - (0.22f * s[2] + 0.78f * s[3]) * feedbackShape * loopFeedback;
            const float y1 = stage (0, u, inputStageCoef), y2 = stage (1, y1, stageCoef);
            const float y3 = stage (2, y2, stageCoef), y4 = stage (3, y3, stageCoef);
            const float lp = 0.7f * y3 + 0.3f * y4, bp = std::clamp (1.55f * (y2 - y4), -2.5f, 2.5f), hp = x - lp;
            switch (model)
            {
                case 1:
                    return y3;
                case 2:
                    return y4;
                case 3:
                    return hp;
                case 4:
                    return 0.72f * bp;
                case 5:
                    return 0.78f * x - 0.52f * bp;
                case 6:
                    return character < 0.5f ? lp + (bp - lp) * 2.0f * character
                                            : bp + (hp - bp) * (2.0f * character - 1.0f);
                case 7:
                    return (1.35f * feedback + 0.72f) * 0.42f * bp + 0.1f * lp;
                case 8:
                {
                    const float uc = ring[(size_t) ((write - combDelay + 4096) % 4096)];
                    const float x2 = 0.28f * lp + 0.72f * x;
                    ring[(size_t) write] = exactTanh ((0.72f * feedback + 0.2f) * uc + x2);
                    write = (write + 1) % 4096;
                    return 0.64f * x2 + 0.62f * uc;
                }
                case 9:
                    return 0.36f * (1.25f * (y1 - y3) + 0.7f * (y2 - y4)) + 0.42f * lp;
                default:
                    return lp;
            }
        }

        float process (float x)
        {
            float y = 0.0f;
            for (int j = 1; j <= os; ++j)
                y = subStep (lastInput + (x - lastInput) * (float) j / (float) os);
            lastInput = x;
            smoothed += smoothingCoef * (x - smoothed);
            if (model <= 2 || model == 6)
                y += (drive * 0.03f + 0.018f) * smoothed * feedback;
            const float v = (feedback * 0.08f + 1.0f - drive * 0.12f) * y;
            const float out = v - dcIn + dcCoef * dcOut;
            dcIn = v;
            dcOut = out;
            return out;
        }
    };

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

    ReferenceFilter makeReference (const Case& c)
    {
        return ReferenceFilter (48000.0, MultimodeFilter::oversamplingForQuality (c.quality), c.model, c.drive,
                                c.character, 0.18f);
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
            null.add (ref.process (x[(size_t) i]), f->processChannel (x[(size_t) i]));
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
            const auto expectLeft = refLeft.process (l), expectRight = refRight.process (r);
            MultimodeFilter::processChannels (*left, *right, l, r);
            null.add (expectLeft, l);
            null.add (expectRight, r);
        }
        EXPECT_LT (null.db(), limitDb) << c.describe();
    }
}

} // namespace tarnwell
