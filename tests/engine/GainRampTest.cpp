// Host automation of the gain-type controls: a level that the host moves from
// block to block must change smoothly inside each block, not in one step at its
// edge, whose block-rate sidebands sound as zipper noise.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ParameterIds.h"
#include "support/EngineHarness.h"

using namespace tarnwell;
using namespace tarnwell::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256; // sidebands at +-187.5 Hz
constexpr int note = 60;       // 261.63 Hz, away from every harmonic +- the block rate

/** Magnitude of x[from, from + n) at hz under a four-term Blackman-Harris
    window (side lobes below -92 dB). */
double magnitudeAt (const std::vector<float>& x, size_t from, size_t n, double hz)
{
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double p = twoPi * (double) i / (double) (n - 1);
        const double w = 0.35875 - 0.48829 * std::cos (p) + 0.14128 * std::cos (2 * p) - 0.01168 * std::cos (3 * p);
        const double phase = twoPi * hz * (double) i / rate;
        re += w * x[from + i] * std::cos (phase);
        im -= w * x[from + i] * std::sin (phase);
    }
    return std::hypot (re, im);
}

/** The largest magnitude within +-4 Hz of hz (the window's main lobe is +-8
    Hz wide). */
double peakNear (const std::vector<float>& x, size_t from, size_t n, double hz)
{
    double best = 0.0;
    for (double f = hz - 4.0; f <= hz + 4.0; f += 0.5)
        best = std::max (best, magnitudeAt (x, from, n, f));
    return best;
}

struct Automation
{
    const char* name;
    const char* id;
    float from, to;
    std::vector<std::pair<const char*, float>> setup{};
};

/** A held note, its parameter at `from` for a second, then moved by the host to
    `to` over half a second, one value per block as a host automates, then held
    for a quarter second. */
std::vector<float> renderAutomated (const Automation& a)
{
    EngineHarness h (rate);
    h.set (ids::limiter, 0.0f); // keeps the chain after the gains linear
    for (const auto& [id, value] : a.setup)
        h.set (id, value);
    h.set (a.id, a.from);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    const int total = (int) (rate * 1.75);
    for (int done = 0; done < total; done += blockSize)
    {
        const double t = std::clamp (((double) done / rate - 1.0) / 0.5, 0.0, 1.0);
        h.set (a.id, (float) (a.from + (a.to - a.from) * t));

        juce::MidiBuffer midi;
        if (done == 0)
            midi.addEvent (noteOn (note, 64), 0); // unaccented: a steady tone
        buffer.clear();
        h.engine().process (buffer, midi, h.bpm, h.playing);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return out;
}

/** Level of the larger block-rate sideband of the fundamental in dB under the
    fundamental, over the half second of the move. */
double sidebandDecibels (const std::vector<float>& x)
{
    const double f0 = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    const double blockRate = rate / blockSize;
    const auto from = (size_t) rate, n = (size_t) (rate * 0.5);
    const double tone = peakNear (x, from, n, f0);
    const double side = std::max (peakNear (x, from, n, f0 - blockRate), peakNear (x, from, n, f0 + blockRate));
    return 20.0 * std::log10 (std::max (side, 1e-30) / tone);
}

/** Slot 1 on, playing "Filter / Low Pass" near its lowest cutoff (the wet tone
    some 10 to 20 dB down), on the route given. */
std::vector<std::pair<const char*, float>> filterSlot (int route)
{
    return {
        { ids::fxOn[0], 1.0f }, { ids::fxType[0], 70.0f }, { ids::fxA[0], 0.05f }, { ids::fxRoute[0], (float) route }
    };
}

class GainAutomation : public ::testing::TestWithParam<Automation>
{
};

} // namespace

//==============================================================================
TEST_P (GainAutomation, MovesWithoutBlockRateSidebands)
{
    const auto out = renderAutomated (GetParam());
    ASSERT_TRUE (allFinite (out));
    // The move itself must reach the output, or no sidebands would prove nothing.
    const double before = rms (out, (size_t) (rate * 0.75), (size_t) rate);
    const double after = rms (out, (size_t) (rate * 1.5), (size_t) (rate * 1.75));
    EXPECT_GT (std::abs (20.0 * std::log10 (after / before)), 6.0);

    EXPECT_LT (sidebandDecibels (out), -80.0);
}

// Output and distortion level move 30 and 24 dB; the oscillator level from 0.1
// to 1 (20 dB); an effect slot's mix from nearly dry to wet, in the post chain
// and routed to oscillator 1. Stepped at each block edge they leave sidebands
// 45 to 55 dB down.
INSTANTIATE_TEST_SUITE_P (GainRamp, GainAutomation,
                          ::testing::Values (Automation{ "Output", ids::output, -24.0f, 6.0f },
                                             Automation{ "OutputDown", ids::output, 6.0f, -24.0f },
                                             Automation{ "DistortionLevel", ids::driveLevel, -18.0f, 6.0f },
                                             Automation{ "OscillatorLevel", ids::oscLevel[0], 0.1f, 1.0f },
                                             Automation{ "PostEffectMix", ids::fxMix[0], 0.02f, 1.0f, filterSlot (0) },
                                             Automation{ "RoutedEffectMix", ids::fxMix[0], 0.02f, 1.0f,
                                                         filterSlot (1) }),
                          [] (const ::testing::TestParamInfo<Automation>& test)
                          { return std::string (test.param.name); });

TEST (GainRamp, FirstBlockAfterResetOrPrepareStartsAtItsOwnLevel)
{
    // Two engines play the same note, one at -24 dB output and one at +6 dB,
    // and are reset or prepared again with both at +6 dB. With the limiter off
    // the output gain feeds nothing back, so their states now agree, and their
    // first blocks must too: no glide from the gain before the restart.
    for (const bool prepareAgain : { false, true })
    {
        SCOPED_TRACE (prepareAgain ? "prepare" : "reset");
        EngineHarness moved (rate), held (rate);
        for (auto* h : { &moved, &held })
        {
            h->set (ids::limiter, 0.0f);
            h->set (ids::output, h == &moved ? -24.0f : 6.0f);
            h->render (4096, blockSize, { { 0, noteOn (note, 64) }, { 2048, noteOff (note) } });
            h->set (ids::output, 6.0f);
            if (prepareAgain)
                h->engine().prepare (rate, blockSize);
            else
                h->engine().reset();
        }

        const auto a = moved.render (blockSize, blockSize, { { 0, noteOn (note, 64) } });
        const auto b = held.render (blockSize, blockSize, { { 0, noteOn (note, 64) } });
        ASSERT_GT (rms (b.left), 1e-3);
        EXPECT_EQ (a.left, b.left);
        EXPECT_EQ (a.right, b.right);
    }
}

TEST (GainRamp, OutputGlidesAcrossTheBlockToItsNewValue)
{
    // With the limiter off the output gain is the last factor of the chain, so
    // the ratio of two renders, one of them moved in its second block, is the
    // gain's path: a straight line from the old gain to the new one over that
    // block, reaching the new one at its last sample, and the new gain after.
    EngineHarness held (rate), moved (rate);
    for (auto* h : { &held, &moved })
    {
        h->set (ids::limiter, 0.0f);
        h->set (ids::output, 0.0f);
    }
    const std::vector<std::pair<int, juce::MidiMessage>> noteEvents{ { 0, noteOn (note, 64) } };
    const auto first = held.render (blockSize, blockSize, noteEvents);
    moved.render (blockSize, blockSize, noteEvents);
    moved.set (ids::output, -6.0f);
    const auto a = held.render (2 * blockSize, blockSize);
    const auto b = moved.render (2 * blockSize, blockSize);
    ASSERT_GT (rms (first.left), 1e-3);

    const double newGain = std::pow (10.0, -6.0 / 20.0);
    for (size_t i = 0; i < a.left.size(); ++i)
    {
        if (std::abs (a.left[i]) < 1e-3f)
            continue; // the ratio of tiny samples says little
        const double position = std::min ((double) (i + 1) / blockSize, 1.0);
        const double expected = 1.0 + (newGain - 1.0) * position;
        EXPECT_NEAR (b.left[i] / a.left[i], expected, 1e-4) << "sample " << i;
    }
}
