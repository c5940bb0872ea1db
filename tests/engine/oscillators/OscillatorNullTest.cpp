/*
 * Checks the engine's unison Oscillator against ReferenceOscillator, which restates the shaped saw
 * and square voice by voice in scalar code with double tanh and polyBLEP. The first test gives
 * both the same waveform, condition and unison settings and drives them through one exponential
 * glide. It feeds every stereo pair to a NullMeter, which must see real signal with a residual
 * below -100 dB. The second test renders two voices and checks that the voices above them keep
 * zero filter state.
 */
#include "engine/oscillators/Oscillator.h"

#include <gtest/gtest.h>

#include "support/NullMeter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <sstream>

// The shaped path works four unison voices at a time with a short tanh. It must
// not be heard: the oscillator has to null against its equations written out
// voice by voice with library functions in double, to below -100 dB of the
// signal, at every voice count, detune and spread.
namespace tarnwell
{
namespace
{
    // Computes tanh in double and rounds once to float, so the reference adds no approximation
    // beyond that rounding.
    float exactTanh (float x) { return (float) std::tanh ((double) x); }

    /** The shaped saw and square of 1..13 unison voices, from their equations. */
    struct ReferenceOscillator
    {
        int waveform = 0, voices = 1;
        float condition = 0.18f;
        std::array<double, 13> phase{};
        std::array<float, 13> ratio{}, panLeft{}, panRight{}, slew{}, square{}, dcIn{}, dcOut{};

        ReferenceOscillator (int wave, int count, float detuneCents, float spread, float h) :
            waveform (wave), voices (count), condition (h)
        {
            for (int i = 0; i < 13; ++i)
            {
                // Start phases are the fractional parts of i * 0.173: voice 6 starts at 1.038 - 1
                // = 0.038.
                phase[(size_t) i] = i * 0.173 - std::floor (i * 0.173);
                float c = 0.0f;
                if (count >= 2)
                {
                    // b runs evenly from -1 to 1 across the voices, and |b|^0.78 with its sign
                    // kept pushes inner voices outward: with 5 voices, voice 1 has b = -0.5 and c
                    // ≈ -0.58.
                    const float b = 2.0f * (float) i / (float) (count - 1) - 1.0f;
                    c = b == 0.0f ? 0.0f : std::copysign (std::pow (std::abs (b), 0.78f), b);
                }
                // A lone voice keeps c = 0 and ratio 1; with 7 cents the outermost voice plays
                // 2^(7/1200) ≈ 1.004 times the frequency.
                ratio[(size_t) i] = std::exp2 (c * detuneCents / 1200.0f);
                const float a = std::clamp (c * spread * 1.08f, -1.0f, 1.0f);
                // The clamped position a in [-1, 1] maps to an angle in [0, pi/2] for equal-power
                // cos/sin panning, while a lone voice stays at full level in both channels.
                const float angle = (a + 1.0f) * 0.5f * 1.5707964f;
                panLeft[(size_t) i] = count == 1 ? 1.0f : std::cos (angle);
                panRight[(size_t) i] = count == 1 ? 1.0f : std::sin (angle);
            }
        }

        // Polynomial BLEP residual of the ramp's step: within one increment after the wrap it
        // rises from -1 to 0, within one before it from 0 to 1, elsewhere 0.
        static double blep (double p, double dt)
        {
            if (p < dt)
                return 2.0 * (p / dt) - (p / dt) * (p / dt) - 1.0;
            if (p > 1.0 - dt)
                return ((p - 1.0) / dt) * ((p - 1.0) / dt) + 2.0 * ((p - 1.0) / dt) + 1.0;
            return 0.0;
        }

        void render (float frequency, double rate, float& left, float& right)
        {
            const float g = std::clamp (frequency / 4500.0f, 0.0f, 1.0f), h = condition;
            // k is the slew coefficient, falling with pitch and rising with condition: 4500 Hz at
            // condition 0 gives k = 0.52. The knee marks where the saw's upper soft clip begins.
            const float k = std::clamp (0.72f - 0.2f * g + 0.06f * h, 0.08f, 0.94f), knee = 0.77f - 0.08f * h;
            double sumLeft = 0.0, sumRight = 0.0;

            for (size_t v = 0; v < (size_t) voices; ++v)
            {
                // Uses the same [1e-7, 0.45] increment clamp as the engine, so both sides advance
                // their phases alike.
                const double dt = std::clamp ((double) (ratio[v] * frequency) / rate, 1.0e-7, 0.45);
                const auto saw = (float) (2.0 * phase[v] - 1.0 - blep (phase[v], dt));
                slew[v] += (saw - slew[v]) * k;
                float t;
                if (waveform == 0)
                {
                    float o = slew[v];
                    if (o > knee)
                        o = knee + 0.18f * exactTanh (4.8f * (o - knee));
                    t = 0.96f * exactTanh ((o + 0.022f + 0.02f * h) * (1.05f + 0.14f * h));
                }
                else
                {
                    const float q = exactTanh ((slew[v] + 0.02f + 0.025f * h + 0.018f * g) * (6.4f - 0.75f * h));
                    // The square's second one-pole follows faster at higher increments, clamped to
                    // [0.025, 0.62].
                    square[v] += (q - square[v]) * std::clamp (34.0f * (float) dt + 0.075f, 0.025f, 0.62f);
                    t = 0.83f * square[v];
                }
                // Per-voice DC blocker: y = t - previous t + 0.9975 * previous y.
                const float y = t - dcIn[v] + 0.9975f * dcOut[v];
                dcIn[v] = t;
                dcOut[v] = y;
                sumLeft += y * panLeft[v];
                sumRight += y * panRight[v];
                phase[v] += dt;
                // A single subtraction is enough because dt never exceeds 0.45.
                if (phase[v] >= 1.0)
                    phase[v] -= 1.0;
            }

            // Dividing by sqrt of the count keeps the level of uncorrelated voices steady: 13
            // voices give a gain of about 0.227.
            const double gain = 0.82 / std::sqrt ((double) voices);
            left = (float) (sumLeft * gain);
            right = (float) (sumRight * gain);
        }
    };
} // namespace

TEST (OscillatorNull, ShapedUnisonNullsAgainstItsEquations)
{
    constexpr int length = 12000;
    constexpr double rate = 48000.0;

    // 2 waveforms, 13 voice counts and 3 settings make 78 cases.
    for (int waveform = 0; waveform < 2; ++waveform)
        for (int extra = 0; extra <= 12; ++extra)
            for (const auto [detune, spread, condition] :
                 { std::array<float, 3>{ 0.0f, 0.0f, 0.0f }, std::array<float, 3>{ 7.0f, 0.55f, 0.18f },
                   std::array<float, 3>{ 80.0f, 1.0f, 1.0f } })
            {
                std::ostringstream what;
                what << (waveform == 0 ? "saw" : "square") << ", " << extra + 1 << " voices, detune " << detune
                     << ", spread " << spread << ", condition " << condition;

                auto osc = std::make_unique<Oscillator>();
                osc->prepare (rate);
                osc->setWaveform (waveform);
                osc->setCondition (condition);
                // setUnison takes the number of extra voices, while the reference takes the full
                // count.
                osc->setUnison (extra, detune, spread);
                ReferenceOscillator ref (waveform, extra + 1, detune, spread, condition);

                test::NullMeter null;
                for (int i = 0; i < length; ++i)
                {
                    // a glide over five octaves, as a slide from a low note would be
                    const auto hz = (float) (40.0 * std::pow (2.0, 5.0 * i / length));
                    osc->setFrequency (hz);
                    float l = 0.0f, r = 0.0f, refL = 0.0f, refR = 0.0f;
                    osc->renderStereo (l, r);
                    ref.render (hz, rate, refL, refR);
                    null.add (refL, l);
                    null.add (refR, r);
                }

                // Requiring real signal keeps a silent pair from passing the null check.
                EXPECT_GT (null.signal, 100.0) << what.str();
                EXPECT_LT (null.db(), -100.0) << what.str();
            }
}

TEST (OscillatorNull, VoicesBeyondTheCountKeepTheirStateUntilTheyJoin)
{
    // Growing the unison mid-note lets the new voices start from the state they
    // were left in, exactly as if they had never been carried along.
    auto osc = std::make_unique<Oscillator>();
    osc->prepare (48000.0);
    osc->setWaveform (1);
    // One extra voice gives two voices, so only voices 0 and 1 should move.
    osc->setUnison (1, 20.0f, 0.5f);
    osc->setFrequency (220.0f);

    for (int i = 0; i < 500; ++i)
    {
        float l, r;
        osc->renderStereo (l, r);
    }

    // Every voice from 2 up to the lane count must still hold its zero state after 500 samples.
    for (size_t v = 2; v < (size_t) Oscillator::numLanes; ++v)
    {
        EXPECT_EQ (osc->getVoiceState (v).shapeSlew, 0.0f) << v;
        EXPECT_EQ (osc->getVoiceState (v).squareSlew, 0.0f) << v;
        EXPECT_EQ (osc->getVoiceState (v).dcOutput, 0.0f) << v;
    }
    // Voice 1 took part, so its state must have moved from zero.
    EXPECT_NE (osc->getVoiceState (1).shapeSlew, 0.0f);
    EXPECT_NE (osc->getVoiceState (1).dcOutput, 0.0f);
}

} // namespace tarnwell
