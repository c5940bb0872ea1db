#pragma once

#include "engine/dsp/FastMath.h"
#include "engine/tables/WavetableCatalog.h"

#include <juce_core/juce_core.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tarnwell
{
/** One of the voice's four oscillators: up to 13 unison voices of a shaped
    ("analog") saw or square, or a morph across three neighbouring tables of the
    wavetable catalog.

    The shaped saw starts from a PolyBLEP saw (the two-sample polynomial
    band-limited step of Välimäki and Huovilainen, "Antialiasing Oscillators in
    Subtractive Synthesis", IEEE Signal Processing Magazine, 2007), slews it with
    a one-pole low-pass, bends its top with a soft knee and saturates it; the
    shaped square overdrives that slewed saw into a square and slews the result
    with a pitch-dependent one-pole. On that path each voice ends in its own DC
    blocker; the wavetable path keeps no state.
    Unison voices sit on a curved spread of positions (exponent 0.78 pushes the
    outer voices out), detuned symmetrically in cents and panned equal-power.

    The engine owns four, by value, and writes the public settings directly:
    `waveform`, `wavetableIndex`, `morph`, `condition` and `analog` once per block
    (already clamped), `frequency` every sample, `sampleRate` in prepare. Audio
    thread only; nothing here allocates or locks. */
class Oscillator
{
public:
    static constexpr int maxUnisonVoices = 13;

    /** Settings at their defaults, every voice's phase and state at 0, the
        unison tables computed for one voice. */
    Oscillator() noexcept;

    //==============================================================================
    /** Engine sample rate in Hz. */
    double sampleRate = 44100.0;
    /** Fundamental in Hz, written by the engine every sample. */
    float frequency = 110.0f;
    /** 0 saw, 1 square, 2 wavetable. */
    int waveform = 0;
    /** Catalog entry 0..1024; the default is "Saw" of bank "Primary". */
    int wavetableIndex = 402;
    /** Voices rendered, 1..13 (set through setUnison). */
    int unisonVoices = 1;
    /** Wavetable morph 0..1 across the selected table and the next two of its bank. */
    float morph = 0.0f;
    /** Detune of the outermost voices in cents, 0..80. */
    float detuneCents = 7.0f;
    /** Stereo spread of the voices, 0..1. */
    float spread = 0.55f;
    /** Shaped saw/square path; the engine sets it to (waveform < 2). */
    bool analog = false;
    /** Amount of analog character, 0..1. */
    float condition = 0.18f;

    /** Phase of each voice, 0 <= phase < 1. */
    std::array<double, maxUnisonVoices> voicePhase{};
    /** One-pole state of each voice's shaped square. */
    std::array<float, maxUnisonVoices> squareSlew{};
    /** One-pole state of each voice's slewed saw. */
    std::array<float, maxUnisonVoices> shapeSlew{};
    /** DC blocker state of each voice: previous input and previous output. */
    std::array<float, maxUnisonVoices> dcInput{};
    std::array<float, maxUnisonVoices> dcOutput{};
    /** Frequency ratio and left/right gains of each voice (from updateUnisonSpread). */
    std::array<float, maxUnisonVoices> voiceRatio{};
    std::array<float, maxUnisonVoices> voicePanLeft{};
    std::array<float, maxUnisonVoices> voicePanRight{};

    //==============================================================================
    /** Spreads the voices' start phases (voice i at the fractional part of
        i x 0.173, voice 0 at 0) and zeroes every voice's slews and DC blocker.
        Called from the engine's prepare and reset. */
    void resetUnison() noexcept;

    /** Sets the unison from the block's parameters: voicesParameter counts the
        extra voices (0..12; the engine passes 0 with unison off), so the voice
        count is voicesParameter + 1 clamped to 1..13; detune in cents is clamped
        to 0..80, spread to 0..1. Then recomputes the unison tables, unless they
        were last worked out from these very values. Audio thread, once per block. */
    void setUnison (int voicesParameter, float detune, float newSpread) noexcept;

    /** Recomputes voiceRatio, voicePanLeft and voicePanRight of all 13 voices
        from unisonVoices, detuneCents and spread. */
    void updateUnisonSpread() noexcept;

    //==============================================================================
    /** One sample of one voice (clamped to 0..12 for its per-voice state) at
        `phase` (0 <= phase < 1) with phase `increment` per sample, advancing that
        voice's slews and DC blocker on the shaped path. Audio thread. */
    float renderSample (int voice, double phase, double increment) noexcept
    {
        const int v = voice < 0 ? 0 : (voice >= maxUnisonVoices ? maxUnisonVoices - 1 : voice);

        if (analog)
        {
            const auto shape = makeShapeSettings();
            return waveform == 0 ? renderShapedSaw (v, phase, increment, shape)
                                 : renderShapedSquare (v, phase, increment, shape);
        }

        return renderWavetable (phase, wavetableMorph());
    }

    /** The PolyBLEP residual at `phase` (0..1) for a step of -2 at the wrap:
        2t - t^2 - 1 with t = phase / increment just after the wrap, t^2 + 2t + 1
        with t = (phase - 1) / increment just before it, 0 elsewhere and for
        increment <= 0. */
    static double polyBlep (double phase, double increment) noexcept
    {
        if (increment <= 0.0)
            return 0.0;

        if (phase < increment)
        {
            const double t = phase / increment;
            return 2.0 * t - t * t - 1.0;
        }

        if (phase > 1.0 - increment)
        {
            const double t = (phase - 1.0) / increment;
            return t * t + 2.0 * t + 1.0;
        }

        return 0.0;
    }

    /** One stereo sample of the oscillator: every voice rendered at its phase and
        panned, phases advanced, the sum scaled by 1/sqrt(voices) and by 0.82 on
        the shaped path or 0.72 for a wavetable. Overwrites left and right.
        Audio thread, once per sample. */
    void renderStereo (float& left, float& right) noexcept
    {
        const int numVoices = unisonVoices < 1 ? 1 : (unisonVoices > maxUnisonVoices ? maxUnisonVoices : unisonVoices);
        float sumLeft = 0.0f, sumRight = 0.0f;
        refreshIncrements (numVoices);

        // The voice loop is specialised per path; the settings that do not change
        // between voices are worked out once per sample.
        if (analog)
        {
            const auto shape = makeShapeSettings();

            if (waveform == 0)
            {
                for (int v = 0; v < numVoices; ++v)
                {
                    const double increment = increments[(size_t) v];
                    const float s = renderShapedSaw (v, voicePhase[(size_t) v], increment, shape);
                    sumLeft += s * voicePanLeft[(size_t) v];
                    sumRight += s * voicePanRight[(size_t) v];
                    advancePhase (v, increment);
                }
            }
            else
            {
                for (int v = 0; v < numVoices; ++v)
                {
                    const double increment = increments[(size_t) v];
                    const float s = renderShapedSquare (v, voicePhase[(size_t) v], increment, shape);
                    sumLeft += s * voicePanLeft[(size_t) v];
                    sumRight += s * voicePanRight[(size_t) v];
                    advancePhase (v, increment);
                }
            }
        }
        else
        {
            const auto morphSettings = wavetableMorph();

            for (int v = 0; v < numVoices; ++v)
            {
                const double increment = increments[(size_t) v];
                const float s = renderWavetable (voicePhase[(size_t) v], morphSettings);
                sumLeft += s * voicePanLeft[(size_t) v];
                sumRight += s * voicePanRight[(size_t) v];
                advancePhase (v, increment);
            }
        }

        // 1/sqrt(N) keeps the unison's loudness about constant for uncorrelated
        // voices; worked out again only when the voice count or the path changes.
        if (numVoices != gainVoices || analog != gainAnalog)
        {
            gainVoices = numVoices;
            gainAnalog = analog;
            outputGain = (analog ? 0.82f : 0.72f) / std::sqrt ((float) numVoices);
        }
        left = sumLeft * outputGain;
        right = sumRight * outputGain;
    }

    /** Advances every voice's phase by one sample without rendering: for an
        oscillator nobody hears this block, whose phases still run on. Audio thread. */
    void advancePhases() noexcept
    {
        const int numVoices = unisonVoices < 1 ? 1 : (unisonVoices > maxUnisonVoices ? maxUnisonVoices : unisonVoices);
        refreshIncrements (numVoices);
        for (int v = 0; v < numVoices; ++v)
            advancePhase (v, increments[(size_t) v]);
    }

private:
    //==============================================================================
    // NaN-safe clamps: a NaN fails the first comparison and lands on the lower
    // bound instead of sticking in a voice's state. For every other value they
    // equal std::clamp, and they compile to min/max instructions (std::fmin and
    // std::fmax would be library calls here).
    static float clampNanSafe (float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }
    static double clampNanSafe (double x, double lo, double hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

    /** Phase increment of voice v: the ratio times the frequency in float, divided
        by the sample rate in double, clamped to 1e-7..0.45. */
    double voiceIncrement (int v) const noexcept
    {
        return clampNanSafe ((double) (voiceRatio[(size_t) v] * frequency) / sampleRate, 1.0e-7, 0.45);
    }

    /** Works out the increments of voices 0..numVoices - 1 again, unless the
        frequency, the rate and the unison tables are those they were last worked
        out from: the pitch mostly holds still from sample to sample. */
    void refreshIncrements (int numVoices) noexcept
    {
        const auto frequencyBits = std::bit_cast<std::uint32_t> (frequency);
        if (numVoices <= incrementsVoices && frequencyBits == incrementsFrequencyBits && sampleRate == incrementsRate
            && tablesVersion == incrementsTablesVersion)
            return;

        for (int v = 0; v < numVoices; ++v)
            increments[(size_t) v] = voiceIncrement (v);

        incrementsVoices = numVoices;
        incrementsFrequencyBits = frequencyBits;
        incrementsRate = sampleRate;
        incrementsTablesVersion = tablesVersion;
    }

    void advancePhase (int v, double increment) noexcept
    {
        double& phase = voicePhase[(size_t) v];
        phase += increment;
        // the increment is below 0.45, so one subtraction is the integer part
        if (phase >= 1.0)
            phase -= 1.0;
    }

    //==============================================================================
    /** The shaping settings every voice shares for one sample. */
    struct ShapeSettings
    {
        float g;          // frequency / 4500, 0..1
        float h;          // condition, 0..1
        float slew;       // saw slew coefficient k
        float knee;       // saw knee u
        float sawOffset;  // saw bias before the final tanh
        float sawDrive;   // saw drive into the final tanh
        float squareBias; // offset of the slewed saw driven into a square
        float squareDrive;
    };

    ShapeSettings makeShapeSettings() const noexcept
    {
        ShapeSettings s;
        s.g = clampNanSafe (frequency / 4500.0f, 0.0f, 1.0f);
        s.h = clampNanSafe (condition, 0.0f, 1.0f);
        s.slew = clampNanSafe (0.72f - 0.2f * s.g + 0.06f * s.h, 0.08f, 0.94f);
        s.knee = 0.77f - 0.08f * s.h;
        s.sawOffset = 0.022f + 0.02f * s.h;
        s.sawDrive = 1.05f + 0.14f * s.h;
        s.squareBias = 0.02f + 0.025f * s.h + 0.018f * s.g;
        s.squareDrive = 6.4f - 0.75f * s.h;
        return s;
    }

    /** The PolyBLEP saw of voice v slewed by its one-pole; returns the slewed value. */
    float slewedSaw (int v, double phase, double increment, const ShapeSettings& s) noexcept
    {
        const auto saw = (float) (2.0 * phase - 1.0 - polyBlep (phase, increment));
        float& state = shapeSlew[(size_t) v];
        state += (saw - state) * s.slew;
        return state;
    }

    /** The voice's DC blocker: y = x - x[-1] + 0.9975 y[-1] (a corner near 17 Hz at 44.1 kHz). */
    float blockDc (int v, float t) noexcept
    {
        const float y = t - dcInput[(size_t) v] + 0.9975f * dcOutput[(size_t) v];
        dcInput[(size_t) v] = t;
        dcOutput[(size_t) v] = y;
        return y;
    }

    float renderShapedSaw (int v, double phase, double increment, const ShapeSettings& s) noexcept
    {
        float o = slewedSaw (v, phase, increment, s);

        // soft knee on the top of the ramp
        if (o > s.knee)
            o = s.knee + 0.18f * fastTanh (4.8f * (o - s.knee));

        return blockDc (v, 0.96f * fastTanh ((o + s.sawOffset) * s.sawDrive));
    }

    float renderShapedSquare (int v, double phase, double increment, const ShapeSettings& s) noexcept
    {
        const float o = slewedSaw (v, phase, increment, s);

        // the slewed saw overdriven into a square with a small offset, then slewed
        // faster at higher pitch so the edges keep their shape across the range
        const float q = fastTanh ((o + s.squareBias) * s.squareDrive);
        const float k2 = clampNanSafe (34.0f * (float) increment + 0.075f, 0.025f, 0.62f);
        float& state = squareSlew[(size_t) v];
        state += (q - state) * k2;
        return blockDc (v, 0.83f * state);
    }

    //==============================================================================
    /** The three tables of a morph and the morph position, for one sample. */
    struct MorphSettings
    {
        const int16_t* first;
        const int16_t* second;
        const int16_t* third;
        int length;
        float amount; // morph, 0..1
    };

    /** The morph's tables are looked up again only when wavetableIndex changes. */
    MorphSettings wavetableMorph() noexcept
    {
        if (wavetableIndex != cachedTableIndex)
            lookUpTables();

        return { tableStart[0], tableStart[1], tableStart[2], tableLength, clampNanSafe (morph, 0.0f, 1.0f) };
    }

    /** Finds the selected entry e and the next two of its bank, e1 and e2 (wrapping
        inside the bank; the three share one length). */
    void lookUpTables() noexcept;

    /** The morph at `phase`: the first table towards the second over morph 0..0.5,
        the second towards the third over 0.5..1, so morph 0.5 is exactly the
        second table. The same reads as readWavetableSample, sharing the index. */
    static float renderWavetable (double phase, const MorphSettings& m) noexcept
    {
        const auto p = (float) phase;

        if (m.amount < 0.5f)
        {
            const float a = readWavetableCycle (m.first, m.length, p);
            const float b = readWavetableCycle (m.second, m.length, p);
            return a + (b - a) * (2.0f * m.amount);
        }

        const float b = readWavetableCycle (m.second, m.length, p);
        const float c = readWavetableCycle (m.third, m.length, p);
        return b + (c - b) * (2.0f * m.amount - 1.0f);
    }

    // The inputs the unison tables were last worked out from, and a count of
    // their updates.
    int tablesVoices = -1;
    std::uint32_t tablesDetuneBits = 0, tablesSpreadBits = 0;
    std::uint32_t tablesVersion = 0;

    // Voice increments and what they were worked out from (see refreshIncrements).
    std::array<double, maxUnisonVoices> increments{};
    int incrementsVoices = 0;
    std::uint32_t incrementsFrequencyBits = 0, incrementsTablesVersion = 0;
    double incrementsRate = 0.0;

    // The output gain and what it was worked out from.
    int gainVoices = 0;
    bool gainAnalog = false;
    float outputGain = 0.0f;

    int cachedTableIndex = -1;
    std::array<const int16_t*, 3> tableStart{};
    int tableLength = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Oscillator)
};

} // namespace tarnwell
