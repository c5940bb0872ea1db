#include "engine/voice/DcBlocker.h"

#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwell
{
namespace
{
    /** Gain in dB of the blocker at toneHz (0 for a constant), from the RMS of
        the second half of two seconds at 48 kHz; the same input on both
        channels, the left one measured. */
    double gainDb (double toneHz)
    {
        constexpr double rate = 48000.0;
        constexpr size_t length = 96000;
        std::vector<float> left (length), right (length);
        for (size_t j = 0; j < length; ++j)
            left[j] = right[j] =
                toneHz == 0.0 ? 0.5f : (float) (0.5 * std::sin (2.0 * 3.14159265358979 * toneHz * (double) j / rate));

        DcBlocker blocker;
        blocker.prepare (rate);
        // Runs of 64, as the engine hands them over.
        for (size_t j = 0; j < length; j += 64)
            blocker.process (left.data() + j, right.data() + j, std::min<size_t> (64, length - j));

        double in = 0.0, out = 0.0;
        for (size_t j = length / 2; j < length; ++j)
        {
            const double x = toneHz == 0.0 ? 0.5 : 0.5 * std::sin (2.0 * 3.14159265358979 * toneHz * (double) j / rate);
            in += x * x;
            out += (double) left[j] * left[j];
        }
        return 10.0 * std::log10 (std::max (out, 1e-30) / in);
    }
} // namespace

TEST (DcBlocker, RemovesDcAndPassesTheAudibleBand)
{
    // A constant is taken away entirely (the zero at DC).
    EXPECT_LT (gainDb (0.0), -100.0) << "a constant offset is taken away";

    // Elsewhere the first-order high-pass (1 - z^-1) / (1 - p z^-1): about
    // -11 dB at 5 Hz, its corner near (1 - p) / (2 pi) x rate = 19 Hz at
    // 48 kHz, flat through the audible band with 2 / (1 + p) (+0.01 dB) at the top.
    for (double toneHz : { 5.0, 19.0, 100.0, 1000.0, 15000.0 })
    {
        const double w = 2.0 * 3.14159265358979 * toneHz / 48000.0;
        const std::complex<double> z1 = std::polar (1.0, -w);
        const double expected = 20.0 * std::log10 (std::abs ((1.0 - z1) / (1.0 - (double) DcBlocker::pole * z1)));
        EXPECT_NEAR (gainDb (toneHz), expected, 0.05) << toneHz << " Hz";
    }
    EXPECT_NEAR (gainDb (5.0), -11.0, 1.0) << "well below the corner";
    EXPECT_NEAR (gainDb (1000.0), 0.0, 0.01) << "mid band passes";
}

TEST (DcBlocker, ChannelsAreIndependentAndStandStillOnlyOnceSettled)
{
    DcBlocker blocker;
    blocker.prepare (44100.0);
    DcBlocker::RestPoint point;
    blocker.markRestPoint (point);
    EXPECT_TRUE (blocker.standsStill (point)) << "a state is the state it was";

    // A step on the left only: the right stays at exactly 0.
    float left[64], right[64];
    std::fill (std::begin (left), std::end (left), 1.0f);
    std::fill (std::begin (right), std::end (right), 0.0f);
    blocker.process (left, right, 64);
    EXPECT_EQ (left[0], 1.0f) << "a step passes at once";
    EXPECT_NEAR (left[63], std::pow (0.9975f, 63.0f), 1e-5) << "then decays by the pole";
    for (float r : right)
        EXPECT_EQ (r, 0.0f);
    EXPECT_FALSE (blocker.standsStill (point)) << "the state moved";

    // Fed silence its output decays; flushed below a level it reaches 0 and holds.
    const auto silence = [&]
    {
        std::fill (std::begin (left), std::end (left), 0.0f);
        blocker.process (left, right, 64);
    };
    for (int b = 0; b < 200; ++b)
        silence();
    EXPECT_NE (left[63], 0.0f) << "a one-pole does not reach zero on its own";
    blocker.flushOutputBelow (1.0e-9f);
    blocker.markRestPoint (point);
    silence();
    EXPECT_TRUE (blocker.standsStill (point)) << "silence through a settled blocker changes nothing";
    EXPECT_EQ (left[63], 0.0f);
}

} // namespace tarnwell
