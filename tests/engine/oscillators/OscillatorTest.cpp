#include "engine/oscillators/Oscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

using namespace tarnwell;

namespace
{
constexpr double sampleRate48k = 48000.0;

/** An oscillator as the engine prepares it. */
std::unique_ptr<Oscillator> makeOscillator (double rate = sampleRate48k)
{
    auto osc = std::make_unique<Oscillator>();
    osc->prepare (rate);
    return osc;
}

/** Sets the per-block settings the way the engine does (analog = waveform < 2). */
void setWaveform (Oscillator& osc, int waveform, int wavetableIndex = 402, float morph = 0.0f)
{
    osc.setWaveform (waveform);
    osc.setWavetable (wavetableIndex);
    osc.setMorph (morph);
}

/** Mono render, (left + right) / 2. */
std::vector<float> render (Oscillator& osc, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);
    for (auto& s : out)
    {
        float l = 0.0f, r = 0.0f;
        osc.renderStereo (l, r);
        s = 0.5f * (l + r);
    }
    return out;
}

/** Magnitude of the signal's component at `hz` (a single DFT bin, Goertzel). */
double magnitudeAt (const std::vector<float>& x, double hz, double rate)
{
    const double w = 2.0 * M_PI * hz / rate;
    const double coeff = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (float v : x)
    {
        const double s0 = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt (std::max (0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / (double) x.size();
}

/** Frequency from rising zero crossings, interpolated between samples. */
double zeroCrossingFrequency (const std::vector<float>& x, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    return crossings > 0 ? rate * crossings / (last - first) : 0.0;
}

/** The wavetable morph written out from the catalog reads. */
float referenceMorph (int entry, float morph, float phase)
{
    const int e1 = nextWavetableInBank (entry), e2 = nextWavetableInBank (e1);
    const float a = readWavetableSample (entry, phase), b = readWavetableSample (e1, phase);
    if (morph < 0.5f)
        return a + (b - a) * (2.0f * morph);
    return b + (readWavetableSample (e2, phase) - b) * (2.0f * morph - 1.0f);
}

/** The engine's per-sample procedure, written out literally: renderSample for
    the shaped path, the catalog reads for a wavetable. */
void referenceStereo (Oscillator& osc, float& left, float& right)
{
    float l = 0.0f, r = 0.0f;
    for (int v = 0; v < osc.getUnisonVoices(); ++v)
    {
        double increment = (double) (osc.getVoiceRatio (v) * osc.getFrequency()) / osc.getSampleRate();
        increment = std::clamp (increment, 1.0e-7, 0.45);
        const float s = osc.isShaped()
                            ? osc.renderSample (v, osc.getVoicePhase (v), increment)
                            : referenceMorph (osc.getWavetable(), osc.getMorph(), (float) osc.getVoicePhase (v));
        l += s * osc.getVoicePanLeft (v);
        r += s * osc.getVoicePanRight (v);
        osc.setVoicePhase (v, osc.getVoicePhase (v) + increment);
    }
    const float gain = osc.isShaped() ? 0.82f : 0.72f;
    left = l / std::sqrt ((float) osc.getUnisonVoices()) * gain;
    right = r / std::sqrt ((float) osc.getUnisonVoices()) * gain;
}
} // namespace

//==============================================================================
TEST (Oscillator, SetUnisonClampsItsInputs)
{
    struct Case
    {
        int voicesParameter;
        float detune, spread;
        int voices;
        float detuneCents, clampedSpread;
    };
    const Case cases[] = {
        { -5, -3.0f, -1.0f, 1, 0.0f, 0.0f },  { 0, 7.0f, 0.55f, 1, 7.0f, 0.55f },    { 4, 20.0f, 0.3f, 5, 20.0f, 0.3f },
        { 12, 80.0f, 1.0f, 13, 80.0f, 1.0f }, { 20, 300.0f, 2.0f, 13, 80.0f, 1.0f },
    };

    auto osc = makeOscillator();
    for (const auto& c : cases)
    {
        osc->setUnison (c.voicesParameter, c.detune, c.spread);
        EXPECT_EQ (osc->getUnisonVoices(), c.voices) << c.voicesParameter;
        EXPECT_EQ (osc->getDetuneCents(), c.detuneCents) << c.detune;
        EXPECT_EQ (osc->getSpread(), c.clampedSpread) << c.spread;
    }
}

TEST (Oscillator, OneVoiceIsCentredAtFullLevelAndInTune)
{
    auto osc = makeOscillator();
    osc->setUnison (0, 80.0f, 1.0f);

    EXPECT_EQ (osc->getVoicePanLeft (0), 1.0f);
    EXPECT_EQ (osc->getVoicePanRight (0), 1.0f);
    EXPECT_EQ (osc->getVoiceRatio (0), 1.0f);
}

TEST (Oscillator, ThirteenVoicesSpreadAcrossTheStereoFieldAndTheDetune)
{
    auto osc = makeOscillator();
    osc->setUnison (12, 80.0f, 1.0f);

    // outer voices hard left and hard right (1.08 x 1 clamped to 1), the middle one centred
    EXPECT_NEAR (osc->getVoicePanLeft (0), 1.0f, 1.0e-6f);
    EXPECT_NEAR (osc->getVoicePanRight (0), 0.0f, 1.0e-6f);
    EXPECT_NEAR (osc->getVoicePanLeft (12), 0.0f, 1.0e-6f);
    EXPECT_NEAR (osc->getVoicePanRight (12), 1.0f, 1.0e-6f);
    EXPECT_NEAR (osc->getVoicePanLeft (6), std::cos (M_PI / 4.0), 1.0e-6);
    EXPECT_NEAR (osc->getVoicePanRight (6), std::sin (M_PI / 4.0), 1.0e-6);

    auto cents = [&] (int i) { return 1200.0 * std::log2 ((double) osc->getVoiceRatio (i)); };
    EXPECT_NEAR (cents (0), -80.0, 0.01);
    EXPECT_NEAR (cents (12), 80.0, 0.01);
    EXPECT_NEAR (cents (6), 0.0, 1.0e-6);
    // voice 3 sits at b = -0.5; the exponent 0.78 pushes it out to -0.5^0.78
    EXPECT_NEAR (cents (3), -80.0 * std::pow (0.5, 0.78), 0.01);

    for (int i = 0; i < 13; ++i)
    {
        // mirrored voices are detuned symmetrically and every pan keeps equal power
        EXPECT_NEAR (cents (i), -cents (12 - i), 0.01) << i;
        EXPECT_NEAR (osc->getVoicePanLeft (i) * osc->getVoicePanLeft (i)
                         + osc->getVoicePanRight (i) * osc->getVoicePanRight (i),
                     1.0f, 1.0e-5f)
            << i;
        if (i > 0)
        {
            EXPECT_GT (osc->getVoiceRatio (i), osc->getVoiceRatio (i - 1)) << i;
        }
    }

    // with spread 0 every voice is centred but still detuned
    osc->setUnison (12, 80.0f, 0.0f);
    for (int i = 0; i < 13; ++i)
        EXPECT_NEAR (osc->getVoicePanLeft (i), osc->getVoicePanRight (i), 1.0e-6f) << i;
    EXPECT_NEAR (cents (0), -80.0, 0.01);
}

TEST (Oscillator, ResetSpreadsStartPhasesAndClearsVoiceState)
{
    auto osc = makeOscillator();
    setWaveform (*osc, 1);
    osc->setUnison (12, 20.0f, 0.5f);
    render (*osc, 500);

    osc->reset();
    const double expected[] = {
        0.0, 0.173, 0.346, 0.519, 0.692, 0.865, 0.038, 0.211, 0.384, 0.557, 0.730, 0.903, 0.076
    };
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_NEAR (osc->getVoicePhase (i), expected[i], 1.0e-12) << i;
        EXPECT_EQ (osc->getVoiceState (i).squareSlew, 0.0f);
        EXPECT_EQ (osc->getVoiceState (i).shapeSlew, 0.0f);
        EXPECT_EQ (osc->getVoiceState (i).dcInput, 0.0f);
        EXPECT_EQ (osc->getVoiceState (i).dcOutput, 0.0f);
    }
}

//==============================================================================
TEST (Oscillator, PolyBlepIsZeroWithoutIncrementAndRemovesAliasing)
{
    for (double p = 0.0; p < 1.0; p += 0.01)
    {
        EXPECT_EQ (Oscillator::polyBlep (p, 0.0), 0.0) << p;
        EXPECT_EQ (Oscillator::polyBlep (p, -0.1), 0.0) << p;
    }

    // A 4567 Hz saw at 48 kHz: the naive ramp folds much of its energy onto
    // frequencies that are not harmonics; the corrected one keeps far less there.
    constexpr double hz = 4567.0;
    constexpr int n = 48000; // one second: every harmonic and every alias sits on a whole-hertz bin
    std::vector<float> naive (n), corrected (n);
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        naive[(size_t) i] = (float) (2.0 * phase - 1.0);
        corrected[(size_t) i] = (float) (2.0 * phase - 1.0 - Oscillator::polyBlep (phase, hz / sampleRate48k));
        phase += hz / sampleRate48k;
        phase -= std::floor (phase);
    }

    auto aliasShare = [&] (const std::vector<float>& x)
    {
        double all = 0.0, harmonics = 0.0;
        for (float v : x)
            all += (double) v * v;
        all /= (double) x.size(); // mean power (Parseval)
        for (int k = 1; k * hz < sampleRate48k / 2.0; ++k)
        {
            const double m = magnitudeAt (x, k * hz, sampleRate48k);
            harmonics += 2.0 * m * m; // a real sinusoid's power sits in two bins
        }
        return (all - harmonics) / all;
    };

    EXPECT_LT (aliasShare (corrected), 0.25 * aliasShare (naive));
}

TEST (Oscillator, ShapedSawAndSquarePlayTheirPitchWithBoundedDc)
{
    for (int waveform : { 0, 1 })
    {
        SCOPED_TRACE (waveform == 0 ? "saw" : "square");
        auto osc = makeOscillator();
        setWaveform (*osc, waveform);
        osc->setFrequency (110.0f);
        osc->setCondition (0.18f);

        render (*osc, 4800); // settle the DC blockers
        const auto x = render (*osc, 48000);

        // the fundamental is the strongest component between 20 Hz and 1 kHz
        const double fundamental = magnitudeAt (x, 110.0, sampleRate48k);
        for (double hz = 20.0; hz < 1000.0; hz += 1.0)
        {
            if (std::abs (hz - 110.0) > 1.0)
            {
                ASSERT_LT (magnitudeAt (x, hz, sampleRate48k), fundamental) << hz << " Hz";
            }
        }

        // 110 Hz fits a whole number of cycles in one second: the mean is the DC
        double mean = 0.0;
        for (float v : x)
            mean += v;
        mean /= (double) x.size();
        EXPECT_LT (std::abs (mean), 0.01);
        EXPECT_GT (fundamental, 0.1);
    }
}

TEST (Oscillator, PitchFollowsFrequencyAtBothRates)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        for (int waveform : { 0, 2 })
        {
            auto osc = makeOscillator (rate);
            setWaveform (*osc, waveform, 403); // wavetable: "Sine"
            osc->setFrequency (440.0f);
            const double low = zeroCrossingFrequency (render (*osc, (int) rate), rate);
            osc->setFrequency (880.0f);
            const double high = zeroCrossingFrequency (render (*osc, (int) rate), rate);

            EXPECT_NEAR (low, 440.0, 440.0 * 0.005) << rate << " waveform " << waveform;
            EXPECT_NEAR (high / low, 2.0, 0.02) << rate << " waveform " << waveform;
        }
    }
}

//==============================================================================
TEST (Oscillator, PhasesFollowEveryChangeOfPitchRateAndVoices)
{
    // The oscillator keeps its voice increments while the pitch holds: a new
    // frequency, rate or voice count must reach every voice on the next sample.
    // Each voice's phase after n samples is its start plus n increments.
    auto osc = makeOscillator();
    setWaveform (*osc, 0);

    const auto expectPhasesAdvance = [&] (int samples, const char* what)
    {
        std::array<double, Oscillator::maxUnisonVoices> start{};
        for (int v = 0; v < Oscillator::maxUnisonVoices; ++v)
            start[(size_t) v] = osc->getVoicePhase (v);
        render (*osc, samples);
        for (int v = 0; v < osc->getUnisonVoices(); ++v)
        {
            const double increment = (double) (osc->getVoiceRatio (v) * osc->getFrequency()) / osc->getSampleRate();
            const double expected = std::fmod (start[(size_t) v] + samples * increment, 1.0);
            EXPECT_NEAR (osc->getVoicePhase (v), expected, 1.0e-9) << what << ", voice " << v;
        }
    };

    osc->setFrequency (110.0f);
    expectPhasesAdvance (300, "first pitch");
    osc->setFrequency (173.0f);
    expectPhasesAdvance (300, "new pitch");
    osc->setSampleRate (96000.0);
    expectPhasesAdvance (300, "new rate");
    osc->setUnison (4, 30.0f, 0.5f);
    expectPhasesAdvance (300, "five voices");
    osc->setUnison (4, 60.0f, 0.5f);
    expectPhasesAdvance (300, "wider detune");
    osc->setUnison (4, 60.0f, 0.5f); // the same values again
    expectPhasesAdvance (300, "unison set again");
    osc->setFrequency (55.0f);
    osc->advancePhases();
    expectPhasesAdvance (300, "after an unheard sample");
}

TEST (Oscillator, PhasesAlongAMovingPitchTakeTheStepsOfSampleBySampleSteps)
{
    // An unheard oscillator gliding: stepping along the samples' frequencies in
    // one run must leave every voice's phase, and the frequency, bit for bit
    // where setFrequency() and one advancePhases() per sample leave them. The
    // frequencies glide, hold, repeat, jump and leave the sane range.
    std::vector<float> hz;
    for (int j = 0; j < 40; ++j)
        hz.push_back (110.0f * std::exp2 ((float) j / 97.0f));
    hz.insert (hz.end(), 9, 440.0f);
    hz.insert (hz.end(), { 30000.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 440.0f, 61.7f, 61.7f });

    for (int waveform : { 0, 2 })
    {
        for (int extraVoices : { 0, 6 })
        {
            auto reference = makeOscillator(), along = makeOscillator();
            for (auto* osc : { reference.get(), along.get() })
            {
                setWaveform (*osc, waveform);
                osc->setUnison (extraVoices, 25.0f, 0.5f);
                osc->setFrequency (220.0f);
                osc->advancePhases (5); // a phase away from the start
            }

            for (const float f : hz)
            {
                reference->setFrequency (f);
                reference->advancePhases (1);
            }
            along->advancePhasesAlong (hz.data(), 1, (int) hz.size());

            // the same lane of a wider layout, as the engine keeps its frequencies
            std::vector<float> strided (hz.size() * 4, -1.0f);
            for (size_t j = 0; j < hz.size(); ++j)
                strided[j * 4 + 2] = hz[j];
            along->advancePhasesAlong (strided.data() + 2, 4, (int) hz.size());
            for (const float f : hz)
            {
                reference->setFrequency (f);
                reference->advancePhases (1);
            }

            EXPECT_EQ (std::bit_cast<std::uint32_t> (along->getFrequency()),
                       std::bit_cast<std::uint32_t> (reference->getFrequency()));
            for (int v = 0; v <= extraVoices; ++v)
                ASSERT_EQ (along->getVoicePhase (v), reference->getVoicePhase (v))
                    << "waveform " << waveform << ", voice " << v << " of " << extraVoices + 1;

            // and both render alike afterwards
            float l1 = 0.0f, r1 = 0.0f, l2 = 0.0f, r2 = 0.0f;
            reference->setFrequency (330.0f);
            along->setFrequency (330.0f);
            reference->renderStereo (l1, r1);
            along->renderStereo (l2, r2);
            EXPECT_EQ (l1, l2);
            EXPECT_EQ (r1, r2);
        }
    }
}

TEST (Oscillator, LoneVoicesSideBySideStepAsEachAlone)
{
    // Three one-voice oscillators stepped together along their columns of a
    // four-column frequency layout (the third column has no oscillator) must
    // end bit for bit where each ends stepping sample by sample alone.
    constexpr int numSamples = 61;
    std::vector<float> hz ((size_t) numSamples * 4);
    for (size_t j = 0; j < (size_t) numSamples; ++j)
    {
        hz[j * 4 + 0] = 110.0f * std::exp2 ((float) j / 50.0f);  // gliding
        hz[j * 4 + 1] = j < 20 ? 440.0f : 97.0f;                 // a jump
        hz[j * 4 + 2] = std::numeric_limits<float>::quiet_NaN(); // nobody's
        hz[j * 4 + 3] = 9000.0f + (float) (j % 3);               // high, repeating
    }

    std::array<std::unique_ptr<Oscillator>, 4> together, alone;
    for (size_t i = 0; i < 4; ++i)
    {
        together[i] = makeOscillator();
        alone[i] = makeOscillator();
        for (auto* osc : { together[i].get(), alone[i].get() })
        {
            setWaveform (*osc, i == 1 ? 2 : 0);
            osc->setFrequency (300.0f + 50.0f * (float) i);
            osc->advancePhases (3 + (int) i);
        }
    }

    Oscillator::advancePhasesAlongTogether ({ together[0].get(), together[1].get(), nullptr, together[3].get() },
                                            hz.data(), numSamples);
    for (size_t i : { 0u, 1u, 3u })
    {
        for (int j = 0; j < numSamples; ++j)
        {
            alone[i]->setFrequency (hz[(size_t) j * 4 + i]);
            alone[i]->advancePhases (1);
        }
        EXPECT_EQ (together[i]->getVoicePhase (0), alone[i]->getVoicePhase (0)) << "column " << i;
        EXPECT_EQ (together[i]->getFrequency(), alone[i]->getFrequency()) << "column " << i;
    }
    EXPECT_EQ (together[2]->getVoicePhase (0), alone[2]->getVoicePhase (0)) << "an oscillator left out stays";
}

TEST (Oscillator, MorphSweepsTheTableAndTheNextTwoOfItsBank)
{
    struct Case
    {
        int entry, second, third;
        const char* what;
    };
    const Case cases[] = {
        { 402, 403, 404, "inside Primary" },
        { 405, 400, 401, "Triangle, last of Primary, wraps to the pulses" },
        { 1024, 1006, 1007, "Polar Noise, last of Signature, wraps" },
        { 199, 0, 1, "last of Bass Complex" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto osc = makeOscillator();

        for (double p = 0.0; p < 1.0; p += 0.0137)
        {
            const auto pf = (float) p;
            setWaveform (*osc, 2, c.entry, 0.0f);
            EXPECT_EQ (osc->renderSample (0, p, 0.01), readWavetableSample (c.entry, pf));
            osc->setMorph (0.5f);
            EXPECT_EQ (osc->renderSample (0, p, 0.01), readWavetableSample (c.second, pf)) << "bit for bit";
            osc->setMorph (1.0f);
            EXPECT_NEAR (osc->renderSample (0, p, 0.01), readWavetableSample (c.third, pf), 1.0e-6f);
            osc->setMorph (0.25f);
            EXPECT_NEAR (osc->renderSample (0, p, 0.01),
                         0.5f * (readWavetableSample (c.entry, pf) + readWavetableSample (c.second, pf)), 1.0e-6f);
        }
    }
}

TEST (Oscillator, LoneWavetableVoiceReadsTheCatalogBitForBit)
{
    // One voice sits in the middle at full level, scaled by 0.72: each stereo
    // sample is 0.72 times the catalog morph at the voice's phase, exactly, also
    // at the cycle's edges, where the phase rounds up to 1 in float, and for a
    // phase that went NaN (the catalog reads the cycle's start then).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double phases[] = { 0.0, 1.0e-12, 0.5, 0.2501, 1.0 - 1.0e-12, 1.0 - 1e-8, 0.999, 0.7315, 1.0 / 3.0, nan };

    for (int entry : { 402, 1010, 10, 1024 })
    {
        for (float morph : { 0.0f, 0.3f, 0.5f, 0.8f, 1.0f })
        {
            auto osc = makeOscillator();
            setWaveform (*osc, 2, entry, morph);
            osc->setUnison (0, 35.0f, 0.8f);

            // the first phases sit on the table's own sample positions
            const int length = (int) wavetableCatalog[(size_t) entry].length;
            std::vector<double> at (std::begin (phases), std::end (phases));
            for (int k : { 0, 1, length / 2, length - 1 })
                at.push_back ((double) k / length);

            for (double p : at)
            {
                osc->setVoicePhase (0, p);
                const auto expected = 0.72f * referenceMorph (entry, morph, (float) osc->getVoicePhase (0));
                float l = 0.0f, r = 0.0f;
                osc->renderStereo (l, r);
                EXPECT_EQ (l, expected) << "entry " << entry << " morph " << morph << " phase " << p;
                EXPECT_EQ (r, expected) << "entry " << entry << " morph " << morph << " phase " << p;
            }
        }
    }
}

TEST (Oscillator, WavetableUnisonReadsEveryVoiceFromTheCatalogBitForBit)
{
    // Every unison voice reads the catalog morph at its phase exactly (also on
    // a cycle's last sample, where the read wraps to its start, on a phase that
    // rounds up to 1 in float, and on a NaN phase, which reads the start), and
    // goes on doing so when the table changes under it. The voices are summed
    // as four lanes, voice v into lane v mod 4 in voice order, the lanes as
    // (0 + 2) + (1 + 3): whichever vector width the processor runs, 1 to 13
    // voices give the very same bits, and the voices past the count keep their
    // phases.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int voices = 1; voices <= Oscillator::maxUnisonVoices; ++voices)
    {
        auto osc = makeOscillator();
        osc->setUnison (voices - 1, 45.0f, 0.9f);
        osc->setFrequency (1234.5f); // several samples of the cycle per step
        const float gain = 0.72f / std::sqrt ((float) voices);

        for (int entry : { 1010, 10, 402, 1024, 1006 })
        {
            const int length = (int) wavetableCatalog[(size_t) entry].length;
            const double starts[] = { ((double) length - 0.75) / length, // the last sample
                                      1.0 - 1.0e-12,
                                      0.0,
                                      ((double) length - 1.0) / length,
                                      0.3711,
                                      nan,
                                      0.5 };

            for (float morph : { 0.3f, 0.5f, 0.8f })
            {
                SCOPED_TRACE (::testing::Message() << "entry " << entry << " morph " << morph << " voices " << voices);
                setWaveform (*osc, 2, entry, morph);
                for (int v = 0; v < Oscillator::numLanes; ++v)
                    osc->setVoicePhase (v, starts[(size_t) v % std::size (starts)]);
                std::array<double, Oscillator::numLanes> unheard{};
                for (int v = 0; v < Oscillator::numLanes; ++v)
                    unheard[(size_t) v] = osc->getVoicePhase (v);

                for (int i = 0; i < 40; ++i)
                {
                    float lanesLeft[4] = {}, lanesRight[4] = {};
                    for (int v = 0; v < voices; ++v)
                    {
                        const float s = referenceMorph (entry, morph, (float) osc->getVoicePhase (v));
                        lanesLeft[v % 4] += s * osc->getVoicePanLeft (v);
                        lanesRight[v % 4] += s * osc->getVoicePanRight (v);
                    }
                    const float left = ((lanesLeft[0] + lanesLeft[2]) + (lanesLeft[1] + lanesLeft[3])) * gain;
                    const float right = ((lanesRight[0] + lanesRight[2]) + (lanesRight[1] + lanesRight[3])) * gain;

                    float l = 0.0f, r = 0.0f;
                    osc->renderStereo (l, r);
                    ASSERT_EQ (l, left) << "sample " << i;
                    ASSERT_EQ (r, right) << "sample " << i;
                }

                for (int v = voices; v < Oscillator::numLanes; ++v)
                    EXPECT_TRUE (osc->getVoicePhase (v) == unheard[(size_t) v]
                                 || (std::isnan (osc->getVoicePhase (v)) && std::isnan (unheard[(size_t) v])))
                        << "voice " << v;
            }
        }
    }
}

TEST (Oscillator, UnisonRunsTheSameBitsOnFourAndEightLanes)
{
    // From five voices on, unison runs eight voices to a vector where the
    // processor has AVX: lane by lane the four-lane operations, the panned
    // voices summed in one order. The two widths must give the very same
    // bits, output, phases and every voice's state alike, through a glide past
    // the highest increment, a change of detune and spread, phases at and
    // around their wrap, a NaN frequency and a NaN phase.
    if (! makeOscillator()->usesEightLanes())
        GTEST_SKIP() << "no AVX here: only the four-lane paths run";

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double starts[] = { 1.0 - 1.0e-12, 0.0, 0.9993, 0.3711, 1.0e-9, 0.5, 0.998, 0.0004 };
    const auto bits = [] (float x) { return std::bit_cast<std::uint32_t> (x); };

    for (int waveform : { 0, 1, 2 })
    {
        for (int voices = 1; voices <= Oscillator::maxUnisonVoices; ++voices)
        {
            SCOPED_TRACE (::testing::Message() << "waveform " << waveform << " voices " << voices);
            auto eight = makeOscillator();
            auto four = makeOscillator();
            four->useEightLanes (false);
            ASSERT_FALSE (four->usesEightLanes());

            for (auto* osc : { eight.get(), four.get() })
            {
                setWaveform (*osc, waveform, 1010, 0.7f);
                osc->setCondition (0.6f);
                osc->setUnison (voices - 1, 45.0f, 0.9f);
                for (int v = 0; v < Oscillator::numLanes; ++v)
                    osc->setVoicePhase (v, starts[(size_t) v % std::size (starts)]);
            }

            for (int i = 0; i < 3200; ++i)
            {
                // 30 Hz up to beyond 0.45 of the rate, a new pitch every sample
                auto hz = (float) (30.0 * std::pow (2.0, i / 300.0));
                if (i >= 1500 && i < 1510)
                    hz = std::numeric_limits<float>::quiet_NaN();
                for (auto* osc : { eight.get(), four.get() })
                {
                    if (i == 1000)
                        osc->setUnison (voices - 1, 80.0f, 0.3f);
                    if (i == 2000)
                        osc->setVoicePhase (voices - 1, nan);
                    if (i == 2100)
                        osc->reset();
                    osc->setFrequency (hz);
                }

                float l8 = 0.0f, r8 = 0.0f, l4 = 0.0f, r4 = 0.0f;
                eight->renderStereo (l8, r8);
                four->renderStereo (l4, r4);
                ASSERT_EQ (bits (l8), bits (l4)) << "sample " << i << ": " << l8 << " against " << l4;
                ASSERT_EQ (bits (r8), bits (r4)) << "sample " << i << ": " << r8 << " against " << r4;
            }

            for (int v = 0; v < Oscillator::numLanes; ++v)
            {
                const auto a = eight->getVoiceState (v), b = four->getVoiceState (v);
                EXPECT_EQ (std::bit_cast<std::uint64_t> (eight->getVoicePhase (v)),
                           std::bit_cast<std::uint64_t> (four->getVoicePhase (v)))
                    << "voice " << v;
                EXPECT_TRUE (bits (a.shapeSlew) == bits (b.shapeSlew) && bits (a.squareSlew) == bits (b.squareSlew)
                             && bits (a.dcInput) == bits (b.dcInput) && bits (a.dcOutput) == bits (b.dcOutput))
                    << "voice " << v;
            }
        }
    }
}

TEST (Oscillator, WavetablePathKeepsNoVoiceState)
{
    auto osc = makeOscillator();
    setWaveform (*osc, 2, 1010, 0.3f);
    const float first = osc->renderSample (4, 0.3, 0.01);
    const float again = osc->renderSample (4, 0.3, 0.01);
    EXPECT_EQ (first, again);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (osc->getVoiceState (i).shapeSlew + osc->getVoiceState (i).squareSlew
                       + osc->getVoiceState (i).dcOutput,
                   0.0f);
}

TEST (Oscillator, ShapedPathAdvancesOnlyTheRenderedVoice)
{
    auto osc = makeOscillator();
    setWaveform (*osc, 1);

    osc->renderSample (5, 0.3, 0.01);
    EXPECT_NE (osc->getVoiceState (5).shapeSlew, 0.0f);
    EXPECT_NE (osc->getVoiceState (5).squareSlew, 0.0f);
    EXPECT_EQ (osc->getVoiceState (0).shapeSlew, 0.0f);
    EXPECT_EQ (osc->getVoiceState (4).shapeSlew, 0.0f);

    // out-of-range voices use the nearest voice's state
    osc->renderSample (99, 0.3, 0.01);
    EXPECT_NE (osc->getVoiceState (12).shapeSlew, 0.0f);
    osc->renderSample (-4, 0.3, 0.01);
    EXPECT_NE (osc->getVoiceState (0).shapeSlew, 0.0f);
}

TEST (Oscillator, StereoRenderEqualsThePerVoiceProcedure)
{
    // The engine-facing render works the shared settings out once per sample and
    // the tables once per index change; it must sound exactly like the literal procedure.
    struct Case
    {
        int waveform, voicesParameter;
        const char* what;
    };
    const Case cases[] = { { 0, 0, "saw, 1 voice" },
                           { 0, 12, "saw, 13 voices" },
                           { 1, 4, "square, 5 voices" },
                           { 2, 0, "wavetable, 1 voice" },
                           { 2, 12, "wavetable, 13 voices" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto fast = makeOscillator();
        auto reference = makeOscillator();

        for (auto* osc : { fast.get(), reference.get() })
        {
            setWaveform (*osc, c.waveform, 10, 0.3f);
            osc->setUnison (c.voicesParameter, 35.0f, 0.8f);
            osc->setCondition (0.6f);
        }

        for (int i = 0; i < 6000; ++i)
        {
            // a glide, and a table change every 1000 samples, as the engine does per block
            const auto hz = (float) (55.0 * std::pow (2.0, i / 1500.0));
            fast->setFrequency (hz);
            reference->setFrequency (hz);
            if (i % 1000 == 0)
            {
                fast->setWavetable ((i * 7 + 11) % numWavetables);
                reference->setWavetable ((i * 7 + 11) % numWavetables);
                fast->setMorph ((float) (i % 3000) / 3000.0f);
                reference->setMorph ((float) (i % 3000) / 3000.0f);
            }

            float fl = 0.0f, fr = 0.0f, rl = 0.0f, rr = 0.0f;
            fast->renderStereo (fl, fr);
            referenceStereo (*reference, rl, rr);
            ASSERT_NEAR (fl, rl, 2.0e-6f) << "sample " << i;
            ASSERT_NEAR (fr, rr, 2.0e-6f) << "sample " << i;
        }

        // The vector path multiplies by the rate's reciprocal, within one unit in
        // the last place of the procedure's division: over 6000 steps the phases
        // may part by a few 1e-13.
        for (int v = 0; v < 13; ++v)
            EXPECT_NEAR (fast->getVoicePhase (v), reference->getVoicePhase (v), 1.0e-11) << v;
    }
}

//==============================================================================
TEST (Oscillator, LoneShapedVoiceFollowsEverySettingBitForBit)
{
    // A held pitch renders many samples between setter calls; each change of
    // pitch, rate, waveform, condition or unison table must reach the very next
    // sample. One voice is centred at full level, so the literal procedure gives
    // the same bits.
    struct Step
    {
        const char* what;
        void (*apply) (Oscillator&);
    };
    const Step steps[] = {
        { "saw at 110 Hz",
          [] (Oscillator& o)
          {
              o.setWaveform (0);
              o.setFrequency (110.0f);
          } },
        { "condition 0.9", [] (Oscillator& o) { o.setCondition (0.9f); } },
        { "square", [] (Oscillator& o) { o.setWaveform (1); } },
        { "square at 2400 Hz", [] (Oscillator& o) { o.setFrequency (2400.0f); } },
        { "rate 44.1 kHz", [] (Oscillator& o) { o.setSampleRate (44100.0); } },
        { "wavetable", [] (Oscillator& o) { o.setWaveform (2); } },
        { "saw again", [] (Oscillator& o) { o.setWaveform (0); } },
        { "three voices", [] (Oscillator& o) { o.setUnison (2, 30.0f, 0.7f); } },
        { "one voice, restarted",
          [] (Oscillator& o)
          {
              // the vector path parts from the procedure by rounding: start both afresh
              o.setUnison (0, 30.0f, 0.7f);
              o.reset();
          } },
        { "condition 0", [] (Oscillator& o) { o.setCondition (0.0f); } },
        { "saw at 37 Hz", [] (Oscillator& o) { o.setFrequency (37.0f); } },
    };

    auto fast = makeOscillator();
    auto reference = makeOscillator();
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.apply (*fast);
        step.apply (*reference);
        for (int i = 0; i < 700; ++i)
        {
            float fl = 0.0f, fr = 0.0f, rl = 0.0f, rr = 0.0f;
            fast->renderStereo (fl, fr);
            referenceStereo (*reference, rl, rr);
            if (fast->getUnisonVoices() > 1)
            {
                // unison takes the vector path, within rounding of the procedure
                ASSERT_NEAR (fl, rl, 2.0e-6f) << "sample " << i;
                ASSERT_NEAR (fr, rr, 2.0e-6f) << "sample " << i;
                continue;
            }
            ASSERT_EQ (fl, rl) << "sample " << i;
            ASSERT_EQ (fr, rr) << "sample " << i;
        }
    }
}

TEST (Oscillator, LoneShapedVoiceFollowsASlideBitForBit)
{
    // In a slide the frequency changes every sample: the lone voice works out
    // again only what a frequency changes, and must still give the literal
    // procedure's bits, also when the condition changes within the slide.
    for (int waveform : { 0, 1 })
    {
        auto fast = makeOscillator();
        auto reference = makeOscillator();
        for (auto* osc : { fast.get(), reference.get() })
        {
            osc->setWaveform (waveform);
            osc->setCondition (0.3f);
        }
        for (int i = 0; i < 2000; ++i)
        {
            const float hz = 55.0f * std::exp2 ((float) (i % 900) / 150.0f);
            fast->setFrequency (hz);
            reference->setFrequency (hz);
            if (i == 700)
            {
                fast->setCondition (0.8f);
                reference->setCondition (0.8f);
            }
            float fl = 0.0f, fr = 0.0f, rl = 0.0f, rr = 0.0f;
            fast->renderStereo (fl, fr);
            referenceStereo (*reference, rl, rr);
            ASSERT_EQ (fl, rl) << "waveform " << waveform << ", sample " << i;
            ASSERT_EQ (fr, rr) << "waveform " << waveform << ", sample " << i;
        }
    }
}

TEST (Oscillator, LoneVoiceRunEqualsItsSamplesBitForBit)
{
    // A run of the lone shaped voice takes four samples' curves at a time on
    // vector lanes; every sample and every state it leaves must be those of
    // renderStereo() sample by sample (whose voice output is the DC blocker's
    // new state). Runs of every length around the groups of four, started
    // just before the wrap, with the pitch changing between runs.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int lengths[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 64 };
    const float frequencies[] = { 41.0f, 110.0f, 987.0f, 4500.0f, 13000.0f, 22000.0f, nan, 0.0f, 220.0f };

    const auto sameState = [] (const Oscillator& a, const Oscillator& b)
    {
        const auto x = a.getVoiceState (0), y = b.getVoiceState (0);
        return std::bit_cast<std::uint64_t> (a.getVoicePhase (0)) == std::bit_cast<std::uint64_t> (b.getVoicePhase (0))
               && std::bit_cast<std::uint32_t> (x.shapeSlew) == std::bit_cast<std::uint32_t> (y.shapeSlew)
               && std::bit_cast<std::uint32_t> (x.squareSlew) == std::bit_cast<std::uint32_t> (y.squareSlew)
               && std::bit_cast<std::uint32_t> (x.dcInput) == std::bit_cast<std::uint32_t> (y.dcInput)
               && std::bit_cast<std::uint32_t> (x.dcOutput) == std::bit_cast<std::uint32_t> (y.dcOutput);
    };

    for (int waveform : { 0, 1 })
    {
        for (float condition : { 0.0f, 0.55f, 1.0f })
        {
            auto run = makeOscillator();
            auto reference = makeOscillator();
            for (auto* osc : { run.get(), reference.get() })
            {
                setWaveform (*osc, waveform);
                osc->setCondition (condition);
            }
            ASSERT_TRUE (run->isLoneShapedVoice());

            int step = 0;
            for (float hz : frequencies)
            {
                for (int length : lengths)
                {
                    SCOPED_TRACE (::testing::Message() << "waveform " << waveform << ", condition " << condition << ", "
                                                       << hz << " Hz, run of " << length);
                    run->setFrequency (hz);
                    reference->setFrequency (hz);
                    if (step++ % 3 == 0)
                    {
                        // start two samples or so before the wrap, where the step's residual begins
                        const double increment = std::clamp ((double) hz / sampleRate48k, 1.0e-7, 0.45);
                        const double phase = std::isfinite (increment) ? 1.0 - 2.5 * increment : 0.999;
                        run->setVoicePhase (0, phase);
                        reference->setVoicePhase (0, phase);
                    }

                    std::array<float, 64> out{};
                    out.fill (-99.0f);
                    if (step % 2 == 0)
                        run->renderLoneRun (out.data(), length);
                    else
                        run->renderSilently (length);

                    for (int j = 0; j < length; ++j)
                    {
                        float l = 0.0f, r = 0.0f;
                        reference->renderStereo (l, r);
                        if (step % 2 == 0)
                        {
                            ASSERT_EQ (std::bit_cast<std::uint32_t> (out[(size_t) j]),
                                       std::bit_cast<std::uint32_t> (reference->getVoiceState (0).dcOutput))
                                << "sample " << j;
                        }
                    }
                    if (step % 2 == 0 && length < 64)
                    {
                        EXPECT_EQ (out[(size_t) length], -99.0f) << "wrote past the run";
                    }
                    ASSERT_TRUE (sameState (*run, *reference));
                }
            }
        }
    }
}

TEST (Oscillator, IncrementIsClampedAndPhasesStayInACycle)
{
    struct Case
    {
        float hz;
        double expectedIncrement;
        const char* what;
    };
    const Case cases[] = {
        { 30000.0f, 0.45, "above 0.45 x rate" },
        { 0.0f, 1.0e-7, "zero" },
        { -200.0f, 1.0e-7, "negative" },
        { std::numeric_limits<float>::infinity(), 0.45, "infinite" },
        { std::numeric_limits<float>::quiet_NaN(), 1.0e-7, "NaN" },
    };

    for (const auto& c : cases)
    {
        for (int waveform : { 0, 1, 2 })
        {
            auto osc = makeOscillator();
            setWaveform (*osc, waveform);
            osc->setFrequency (c.hz);
            float l = 0.0f, r = 0.0f;
            osc->renderStereo (l, r);
            EXPECT_NEAR (osc->getVoicePhase (0), c.expectedIncrement, 1.0e-12) << c.what;

            for (int i = 0; i < 1000; ++i)
            {
                osc->renderStereo (l, r);
                ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << c.what << " waveform " << waveform;
                ASSERT_GE (osc->getVoicePhase (0), 0.0);
                ASSERT_LT (osc->getVoicePhase (0), 1.0);
            }

            // a sane frequency afterwards plays normally again
            osc->setFrequency (220.0f);
            for (int i = 0; i < 1000; ++i)
                osc->renderStereo (l, r);
            EXPECT_TRUE (std::isfinite (l) && std::isfinite (r)) << c.what;
            EXPECT_TRUE (std::isfinite (osc->getVoiceState (0).shapeSlew)
                         && std::isfinite (osc->getVoiceState (0).dcOutput))
                << c.what;
        }
    }
}

TEST (Oscillator, OutputStaysFiniteAndBoundedAcrossSettings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float frequencies[] = { 20.0f, 110.0f, 1000.0f, 5000.0f, 20000.0f };

    for (int waveform : { 0, 1, 2 })
    {
        for (float condition : { 0.0f, 1.0f, nan })
        {
            for (float morph : { 0.0f, 0.7f, 1.0f, nan })
            {
                auto osc = makeOscillator();
                setWaveform (*osc, waveform, 1024, morph);
                osc->setCondition (condition);
                osc->setUnison (12, 80.0f, 1.0f);

                float peak = 0.0f;
                for (float hz : frequencies)
                {
                    osc->setFrequency (hz);
                    for (int i = 0; i < 2000; ++i)
                    {
                        float l = 0.0f, r = 0.0f;
                        osc->renderStereo (l, r);
                        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r))
                            << "waveform " << waveform << " condition " << condition << " morph " << morph;
                        peak = std::max ({ peak, std::abs (l), std::abs (r) });
                    }
                }
                // 13 voices of at most ~1 each, scaled by 0.82 / sqrt (13)
                EXPECT_LT (peak, 4.0f) << "waveform " << waveform;
            }
        }
    }
}
