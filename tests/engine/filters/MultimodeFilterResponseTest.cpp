#include "engine/filters/MultimodeFilter.h"

#include <cmath>
#include <complex>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/ReferenceFilter.h"

// What each of the ten models does to a quiet sine, measured through the filter
// as the engine runs it (quality Normal: two sub-steps per 48 kHz sample on an
// interpolated input, then the output gain and the DC blocker). The level is
// low enough for the saturating stages to act as their small-signal slopes, so
// every model has a frequency response, and that response is its design: a
// wrong output mix, stage count or coefficient moves it by decibels, where a
// changed rounding moves it by nothing one could measure.
namespace tarnwell
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr double twoPi = 6.283185307179586;
    constexpr double amplitude = 0.003; // -50 dBFS: the stages stay linear to well under 0.1 dB

    struct Voicing
    {
        int model = 0;
        double cutoffHz = 500.0;
        double resonance = 0.0;

        std::string describe (double hz) const
        {
            std::ostringstream s;
            s << "model " << model << ", cutoff " << cutoffHz << ", resonance " << resonance << ", at " << hz << " Hz ("
              << hz / cutoffHz << " x cutoff)";
            return s.str();
        }
    };

    /** Gain in dB at hz of a channel fed a sine: once it has settled (0.3 s),
        the Hann-weighted component at hz of 0.2 s of output over that of the
        input, so that harmonics, DC and the comb's other peaks stay out. */
    template <typename Channel>
    double gainDb (Channel&& channel, double hz)
    {
        const int settle = (int) (0.3 * rate), window = (int) (0.2 * rate);
        std::complex<double> in, out;
        for (int i = 0; i < settle + window; ++i)
        {
            const double x = amplitude * std::sin (twoPi * hz * i / rate);
            const double y = channel (x);
            if (i < settle)
                continue;
            const double n = i - settle;
            const auto weight = (0.5 - 0.5 * std::cos (twoPi * n / window)) * std::polar (1.0, -twoPi * hz * i / rate);
            in += weight * x;
            out += weight * y;
        }
        return 20.0 * std::log10 (std::abs (out) / std::abs (in));
    }

    double filterGainDb (const Voicing& s, double hz)
    {
        auto f = std::make_unique<MultimodeFilter>();
        f->prepare (rate);
        f->setModel (s.model);
        f->setOversampling (MultimodeFilter::oversamplingForQuality (1));
        f->setDrive (0.0f);
        f->setCharacter (0.5f);
        f->setCondition (0.18f);
        return gainDb (
            [&] (double x)
            {
                f->setParameters ((float) s.cutoffHz, (float) s.resonance);
                return (double) f->processChannel ((float) x);
            },
            hz);
    }

    double referenceGainDb (const Voicing& s, double hz)
    {
        test::ReferenceFilter f ({ .sampleRate = rate, .oversampling = 2, .model = s.model });
        return gainDb (
            [&] (double x)
            {
                f.setParameters (s.cutoffHz, s.resonance);
                return f.processChannel (x);
            },
            hz);
    }
} // namespace

TEST (MultimodeFilterResponse, EveryModelFollowsTheReferenceResponse)
{
    // The filter's fast paths against the plain equations in double, model by
    // model, below, around and above the cutoff, with and without resonance.
    for (int model = 0; model < MultimodeFilter::numModels; ++model)
        for (const double cutoffHz : { 500.0, 2000.0 })
            for (const double resonance : { 0.0, 0.9 })
                for (const double ratio : { 0.125, 0.5, 1.0, 2.0, 8.0 })
                {
                    const Voicing v{ model, cutoffHz, resonance };
                    const auto hz = ratio * cutoffHz;
                    EXPECT_NEAR (filterGainDb (v, hz), referenceGainDb (v, hz), 0.5) << v.describe (hz);
                }
}

TEST (MultimodeFilterResponse, EveryModelHasItsDesignedShape)
{
    // Without resonance and drive the ladder is four trapezoidal one-poles: the
    // first at 1.68 x the cutoff (1.55 + 0.24 x character 0.5 + 0.06 x
    // condition 0.18), the others at the cutoff. Each stage's curve has the
    // small-signal slope 0.98 g, g = 1 + stage drive: 1.23 for the first (drive
    // 0.25 from the character), 1.03 for the others. So well below the cutoff
    // y1..y4 stand at +1.8, +2.0, +2.3 and +2.5 dB, and the low-passes pass at
    // about +2.2 dB. At the cutoff each later stage gives -3 dB and the first
    // -1.2 dB: about -10.3 dB for y3 and -13.3 dB for y4, and the models add
    // these with their phases. Far above, each stage falls 6 dB per octave.
    // The high-pass x - lp keeps what the low-pass leaves; the band-pass
    // 1.55 (y2 - y4) peaks where y2 and y4 part most, near the cutoff; the
    // notch 0.78 x - 0.52 bp cancels where bp stands in phase with the input
    // at 1.5 times its level. At 8 x 2 kHz (16 kHz) the interpolated input of
    // two sub-steps loses another 2.5 dB: (1 + cos (2 pi 16 / 96)) / 2 = 0.75.
    struct Range
    {
        double low, high;
    };
    struct Row
    {
        int model;
        Range below, at, above; // dB at cutoff / 8, cutoff, cutoff x 8
    };
    const Row rows[] = {
        { 0, { 1.2, 3.2 }, { -7.0, -5.8 }, { -58.0, -48.0 } },     // 0.7 y3 + 0.3 y4
        { 1, { 1.2, 3.2 }, { -5.7, -4.5 }, { -55.0, -45.0 } },     // y3
        { 2, { 1.2, 3.2 }, { -8.6, -7.2 }, { -74.0, -62.0 } },     // y4
        { 3, { -7.5, -4.5 }, { 2.0, 3.5 }, { -0.5, 0.5 } },        // x - lp
        { 4, { -10.5, -7.5 }, { -1.0, 0.5 }, { -35.0, -26.0 } },   // 0.72 bp
        { 5, { -3.0, -1.2 }, { -5.2, -3.4 }, { -3.0, -1.0 } },     // 0.78 x - 0.52 bp
        { 6, { -7.5, -4.5 }, { 1.8, 3.3 }, { -32.0, -23.0 } },     // bp, at character 0.5
        { 7, { -16.5, -13.5 }, { -8.5, -6.8 }, { -43.0, -33.0 } }, // 0.3 bp + 0.1 lp
        { 9, { -7.0, -4.5 }, { -5.0, -2.6 }, { -25.0, -16.0 } },   // 0.36 (1.25 (y1 - y3) + 0.7 (y2 - y4)) + 0.42 lp
    };

    for (const auto& row : rows)
        for (const double cutoffHz : { 500.0, 2000.0 })
        {
            const Voicing v{ row.model, cutoffHz, 0.0 };
            for (const auto& [ratio, range] :
                 { std::pair{ 0.125, row.below }, std::pair{ 1.0, row.at }, std::pair{ 8.0, row.above } })
            {
                const auto hz = ratio * cutoffHz;
                const auto gain = filterGainDb (v, hz);
                EXPECT_GE (gain, range.low) << v.describe (hz);
                EXPECT_LE (gain, range.high) << v.describe (hz);
            }
        }
}

TEST (MultimodeFilterResponse, LowPassSlopesCountTheirStages)
{
    // From 4 to 8 x a 500 Hz cutoff (where neither the tangent's warping at
    // 96 kHz nor the interpolation weigh) each one-pole takes its own share of
    // 6 dB per octave: 18 dB per octave for three stages, 24 for four.
    const auto onePoleDropDb = [] (double corner, double from, double to)
    { return 10.0 * std::log10 ((1.0 + std::pow (to / corner, 2.0)) / (1.0 + std::pow (from / corner, 2.0))); };
    const auto ladderDropDb = [&] (int stages, double cutoffHz)
    {
        auto drop = onePoleDropDb (1.68 * cutoffHz, 4.0 * cutoffHz, 8.0 * cutoffHz);
        for (int k = 1; k < stages; ++k)
            drop += onePoleDropDb (cutoffHz, 4.0 * cutoffHz, 8.0 * cutoffHz);
        return drop;
    };

    // Model 0's fourth-stage share falls away faster, leaving y3's slope.
    for (const auto& [model, stages] : { std::pair{ 0, 3 }, std::pair{ 1, 3 }, std::pair{ 2, 4 } })
    {
        const Voicing v{ model, 500.0, 0.0 };
        const auto drop = filterGainDb (v, 2000.0) - filterGainDb (v, 4000.0);
        EXPECT_NEAR (drop, ladderDropDb (stages, 500.0), 1.0) << "model " << model;
    }
}

TEST (MultimodeFilterResponse, NotchCutsDeepJustBelowTheCutoff)
{
    // The notch's dip, found in quarter-octave steps and then in 1 % steps
    // around the deepest: well over 20 dB deep, where the band-pass stands in
    // phase with the input (about 0.6 x the cutoff), while it passes within a
    // few dB far below and far above (see EveryModelHasItsDesignedShape).
    for (const double cutoffHz : { 500.0, 2000.0 })
    {
        const Voicing v{ 5, cutoffHz, 0.0 };
        double deepestHz = 0.0, deepestDb = 0.0;
        for (double hz = 0.25 * cutoffHz; hz <= 2.0 * cutoffHz; hz *= std::exp2 (0.25))
            if (const auto g = filterGainDb (v, hz); g < deepestDb)
                std::tie (deepestHz, deepestDb) = std::pair{ hz, g };
        for (double hz = deepestHz * 0.88; hz <= deepestHz * 1.12; hz *= 1.01)
            if (const auto g = filterGainDb (v, hz); g < deepestDb)
                std::tie (deepestHz, deepestDb) = std::pair{ hz, g };

        EXPECT_LT (deepestDb, -25.0) << cutoffHz;
        EXPECT_GT (deepestHz, 0.45 * cutoffHz) << cutoffHz;
        EXPECT_LT (deepestHz, 0.75 * cutoffHz) << cutoffHz;
    }
}

TEST (MultimodeFilterResponse, ResonanceRaisesAPeakAtTheCutoff)
{
    // Resonance 0.9 feeds the loop about 2 (0.67 x 2.975 at 500 Hz): its phase
    // turns through a half cycle a little above the corner of stages 2-4, so a
    // peak rises there, in every model built on the ladder. The resonator's
    // gain also grows with the feedback, (1.35 feedback + 0.72) / 0.72. The
    // high-pass and the notch subtract a resonant low-pass or band-pass from
    // the input, so their peak is gentler.
    struct Row
    {
        int model;
        double minRiseDb;
    };
    const Row rows[] = { { 0, 6.0 }, { 1, 6.0 }, { 2, 6.0 },  { 3, 2.0 }, { 4, 6.0 },
                         { 5, 2.0 }, { 6, 6.0 }, { 7, 10.0 }, { 9, 6.0 } };

    for (const auto& row : rows)
        for (const double cutoffHz : { 500.0, 2000.0 })
        {
            const Voicing resonant{ row.model, cutoffHz, 0.9 }, plain{ row.model, cutoffHz, 0.0 };
            double peakHz = 0.0, peakDb = -1000.0;
            for (double hz = 0.7 * cutoffHz; hz <= 1.5 * cutoffHz; hz *= 1.025)
                if (const auto g = filterGainDb (resonant, hz); g > peakDb)
                    std::tie (peakHz, peakDb) = std::pair{ hz, g };

            EXPECT_GE (peakHz, 0.9 * cutoffHz) << resonant.describe (peakHz);
            EXPECT_LE (peakHz, 1.3 * cutoffHz) << resonant.describe (peakHz);
            EXPECT_GT (peakDb - filterGainDb (plain, peakHz), row.minRiseDb) << resonant.describe (peakHz);
        }
}

TEST (MultimodeFilterResponse, CombPeaksAtMultiplesOfItsPitch)
{
    // The comb's ring recirculates g = 0.72 feedback + 0.2 of its delayed
    // output every period, one period of the cutoff at the process rate
    // rounded to whole sub-steps. Its output 0.64 x2 + 0.62 u of the ring's
    // input x2 peaks where the delay is whole periods, at 0.64 + 0.62 / (1 - g),
    // and dips half way between, at 0.64 - 0.62 / (1 + g). The low-pass share
    // of x2 shifts the first peak a little: the contrast may fall 3 dB short.
    for (const double cutoffHz : { 500.0, 2000.0 })
    {
        const auto cutoff = cutoffHz * (1.0 - 0.03 * 0.18); // the default condition
        const auto pitchHz = 2.0 * rate / std::round (2.0 * rate / cutoff);
        const auto feedback = (0.62 + 0.38 * std::sqrt (cutoff / 4800.0)) * 0.9;

        for (const double resonance : { 0.0, 0.9 })
        {
            const auto g = 0.72 * feedback * resonance / 0.9 + 0.2;
            const auto contrastDb = 20.0 * std::log10 ((0.64 + 0.62 / (1.0 - g)) / (0.64 - 0.62 / (1.0 + g)));
            const Voicing v{ 8, cutoffHz, resonance }, plain{ 8, cutoffHz, 0.0 };
            for (const int k : { 1, 2, 3 })
            {
                const auto peak = filterGainDb (v, k * pitchHz);
                EXPECT_GT (peak - filterGainDb (v, (k + 0.5) * pitchHz), contrastDb - 3.0) << v.describe (k * pitchHz);
                if (resonance > 0.0)
                {
                    EXPECT_GT (peak - filterGainDb (plain, k * pitchHz), 4.0) << v.describe (k * pitchHz);
                }
            }
        }
    }
}

} // namespace tarnwell
