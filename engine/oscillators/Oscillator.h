#pragma once

#include "engine/dsp/FastApprox.h"
#include "engine/dsp/FastMath.h"
#include "engine/oscillators/PhaseRun.h"
#include "engine/tables/WavetableCatalog.h"

#include <juce_core/juce_core.h>

#include <algorithm>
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
    blocker; the wavetable path keeps no voice state (only, where the
    processor has AVX, its tables laid out for reading eight voices at once).
    Unison voices sit on a curved spread of positions (exponent 0.78 pushes the
    outer voices out), detuned symmetrically in cents and panned equal-power.

    Use: prepare() with the engine rate; the setters once per block (shape,
    unison) and setFrequency() whenever the pitch moves; then renderStereo() (or
    advancePhases() while nobody hears it) once per sample; reset() restarts the
    voices. Audio thread only; nothing here allocates or locks. */
class Oscillator
{
public:
    static constexpr int maxUnisonVoices = 13;
    /** The per-voice state arrays hold 13 voices padded to whole groups of four,
        which the shaped path works on side by side. */
    static constexpr int numLanes = 16;

    /** The state one voice of the shaped path carries from sample to sample. */
    struct VoiceState
    {
        float shapeSlew, squareSlew, dcInput, dcOutput;
    };

    /** Settings at their defaults, every voice's phase and state at 0, the
        unison tables computed for one voice. */
    Oscillator() noexcept;

    //==============================================================================
    /** Sets the engine rate in Hz (below 1 taken as 1) and resets the voices. Not
        while rendering. */
    void prepare (double newSampleRate) noexcept;

    /** Sets the engine rate in Hz (below 1 taken as 1) and nothing else: the
        voices run on at their phases. */
    void setSampleRate (double newSampleRate) noexcept
    {
        sampleRate = std::max (newSampleRate, 1.0);
        loneCurrent = false;
    }

    /** Spreads the voices' start phases (voice i at the fractional part of
        i x 0.173, voice 0 at 0) and zeroes every voice's slews and DC blocker. */
    void reset() noexcept;

    /** 0 saw, 1 square (the shaped path), 2 wavetable. */
    void setWaveform (int newWaveform) noexcept
    {
        waveform = newWaveform;
        analog = newWaveform < 2;
        loneVoice = analog && unisonVoices == 1;
        loneCurrent = false;
    }

    /** Catalog entry 0..1024 of the wavetable path (clamped when the tables are looked up). */
    void setWavetable (int newIndex) noexcept { wavetableIndex = newIndex; }

    /** Wavetable morph 0..1 across the selected table and the next two of its bank. */
    void setMorph (float newMorph) noexcept { morph = newMorph; }

    /** Amount of analog character 0..1 of the shaped path. */
    void setCondition (float newCondition) noexcept
    {
        condition = newCondition;
        loneCurrent = false;
    }

    /** Fundamental in Hz; the engine sets it whenever the pitch moves. */
    void setFrequency (float hz) noexcept
    {
        frequency = hz;
        loneFrequencyCurrent = false;
    }

    /** Sets the unison from the block's parameters: voicesParameter counts the
        extra voices (0..12; the engine passes 0 with unison off), so the voice
        count is voicesParameter + 1 clamped to 1..13; detune in cents is clamped
        to 0..80, spread to 0..1. Then recomputes the unison tables, unless they
        were last worked out from these very values. Audio thread, once per block. */
    void setUnison (int voicesParameter, float detune, float newSpread) noexcept;

    //==============================================================================
    double getSampleRate() const noexcept { return sampleRate; }
    float getFrequency() const noexcept { return frequency; }
    int getWaveform() const noexcept { return waveform; }
    int getWavetable() const noexcept { return wavetableIndex; }
    float getMorph() const noexcept { return morph; }
    bool isShaped() const noexcept { return analog; }
    int getUnisonVoices() const noexcept { return unisonVoices; }
    float getDetuneCents() const noexcept { return detuneCents; }
    float getSpread() const noexcept { return spread; }

    /** Voice v's (0..15, clamped) phase, 0 <= phase < 1. */
    double getVoicePhase (int v) const noexcept { return voicePhase[lane (v)]; }
    /** Moves voice v's phase (wrapped into 0..1): for a caller that steps the
        voices itself through renderSample(). */
    void setVoicePhase (int v, double phase) noexcept { voicePhase[lane (v)] = phase - std::floor (phase); }
    /** Frequency ratio and left/right gains of voice v (from the unison tables). */
    float getVoiceRatio (int v) const noexcept { return voiceRatio[lane (v)]; }
    float getVoicePanLeft (int v) const noexcept { return voicePanLeft[lane (v)]; }
    float getVoicePanRight (int v) const noexcept { return voicePanRight[lane (v)]; }
    VoiceState getVoiceState (int v) const noexcept
    {
        const auto i = lane (v);
        return { shapeSlew[i], squareSlew[i], dcInput[i], dcOutput[i] };
    }

    /** Lets unison of five or more voices run eight voices per AVX vector
        where the processor has AVX (the default), or keeps it to four per
        vector. Both widths give the very same bits; a test compares them. */
    void useEightLanes (bool allowed) noexcept
    {
#if TARNWELL_AVX_DISPATCH
        eightLanes = allowed && approx::cpuHasAvx;
        incrementsVoices = 0; // the widths work out different numbers of lanes
#else
        juce::ignoreUnused (allowed);
#endif
    }

    /** Whether unison of five or more voices runs eight voices per vector. */
    bool usesEightLanes() const noexcept
    {
#if TARNWELL_AVX_DISPATCH
        return eightLanes;
#else
        return false;
#endif
    }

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
    forcedinline void renderStereo (float& left, float& right) noexcept
    {
        if (loneVoice)
        {
            if (! (loneCurrent && loneFrequencyCurrent))
                refreshLoneVoice();
            const float y = renderLoneVoice();
            left = (0.0f + y * lone.panLeft) * lone.gain;
            right = (0.0f + y * lone.panRight) * lone.gain;
            return;
        }

        renderVoices (left, right);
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

    /** renderStereo() numSamples times over at one frequency, the output dropped:
        for an oscillator that runs on while nothing is heard. A lone shaped voice
        takes each sample's very steps without the per-sample set-up. Audio thread. */
    void renderSilently (int numSamples) noexcept
    {
        if (! loneVoice)
        {
            for (int j = 0; j < numSamples; ++j)
            {
                float left = 0.0f, right = 0.0f;
                renderVoices (left, right);
            }
            return;
        }

        renderLoneRun (nullptr, numSamples);
    }

    /** renderStereo()'s lone shaped voice numSamples times over at one
        frequency, each sample's voice output (before pan and gain) into out, or
        dropped where out is nullptr: the very bits of renderLoneVoice() sample
        after sample, four samples' curves at a time on vector lanes. Only while
        a lone shaped voice renders (isLoneShapedVoice()). Audio thread. */
    void renderLoneRun (float* out, int numSamples) noexcept
    {
        if (! (loneCurrent && loneFrequencyCurrent))
            refreshLoneVoice();
        if (lone.saw)
            runLoneVoice<true> (out, numSamples);
        else
            runLoneVoice<false> (out, numSamples);
    }

    /** Whether renderStereo() takes the lone shaped voice (one voice of saw or square). */
    bool isLoneShapedVoice() const noexcept { return loneVoice; }

    /** advancePhases() numSamples times over at one frequency: each voice's phase
        ends on the very bits of numSamples single steps, most of them taken
        at once (runPhase()). Audio thread. */
    void advancePhases (int numSamples) noexcept
    {
        const int numVoices = unisonVoices < 1 ? 1 : (unisonVoices > maxUnisonVoices ? maxUnisonVoices : unisonVoices);
        refreshIncrements (numVoices);
        for (int v = 0; v < numVoices; ++v)
            voicePhase[(size_t) v] = runPhase (voicePhase[(size_t) v], increments[(size_t) v], numSamples);
    }

    /** setFrequency (hz[j * stride]) and advancePhases() for each sample j of
        numSamples in turn, the steps bit for bit the same: for an oscillator
        nobody hears while its pitch moves. One voice works out its increment
        only where the frequency changes and keeps its phase in a register.
        Leaves the last sample's frequency set. Audio thread. */
    void advancePhasesAlong (const float* hz, int stride, int numSamples) noexcept
    {
        if (numSamples <= 0)
            return;
        if (unisonVoices > 1)
        {
            for (int j = 0; j < numSamples;)
            {
                const float f = hz[j * stride];
                int run = 1;
                while (j + run < numSamples && sameFrequency (hz[(j + run) * stride], f))
                    ++run;
                setFrequency (f);
                advancePhases (run);
                j += run;
            }
            return;
        }

        const float first = hz[0];
        setFrequency (first);
        double phase = voicePhase[0], increment = voiceIncrement (0);
        float f = first;
        for (int j = 0; j < numSamples; ++j)
        {
            if (! sameFrequency (hz[j * stride], f))
            {
                f = hz[j * stride];
                increment = incrementAt (0, f);
            }
            phase += increment;
            if (phase >= 1.0) // as advancePhase()
                phase -= 1.0;
        }
        voicePhase[0] = phase;
        frequency = f;
    }

    /** advancePhasesAlong() for four oscillators of one voice each, oscillator i
        along hz[j * 4 + i] (a null entry skips its column): the same steps, with
        the four phase chains side by side in one loop, where the processor
        overlaps them instead of running one after another. */
    static void advancePhasesAlongTogether (const std::array<Oscillator*, 4>& oscillators, const float* hz,
                                            int numSamples) noexcept
    {
        const auto* any = oscillators[0] != nullptr   ? oscillators[0]
                          : oscillators[1] != nullptr ? oscillators[1]
                          : oscillators[2] != nullptr ? oscillators[2]
                                                      : oscillators[3];
        if (numSamples <= 0 || any == nullptr)
            return;

        // An empty column steps along with any oscillator's numbers, unwritten.
        std::array<const Oscillator*, 4> o{};
        std::array<double, 4> phase{}, increment{};
        std::array<float, 4> f{};
        for (size_t i = 0; i < 4; ++i)
        {
            f[i] = hz[i];
            o[i] = oscillators[i] != nullptr ? oscillators[i] : any;
            phase[i] = o[i]->voicePhase[0];
            increment[i] = o[i]->incrementAt (0, f[i]);
        }
        for (size_t j = 0; j < (size_t) numSamples; ++j)
        {
            for (size_t i = 0; i < 4; ++i)
            {
                const float next = hz[j * 4 + i];
                if (! sameFrequency (next, f[i]))
                {
                    f[i] = next;
                    increment[i] = o[i]->incrementAt (0, next);
                }
                phase[i] += increment[i];
                if (phase[i] >= 1.0) // as advancePhase()
                    phase[i] -= 1.0;
            }
        }
        for (size_t i = 0; i < 4; ++i)
        {
            if (oscillators[i] == nullptr)
                continue;
            oscillators[i]->voicePhase[0] = phase[i];
            oscillators[i]->setFrequency (f[i]);
        }
    }

private:
    //==============================================================================
    // The shaped path's fixed numbers, named once: the scalar, four-lane and
    // eight-lane code all broadcast these.

    /** Pole of each voice's DC blocker, y = x - x[-1] + pole y[-1]: a corner near
        17 Hz at 44.1 kHz. The output stage's DcBlocker has the same pole, but the
        two are tuned independently, so each names its own. */
    static constexpr float voiceDcPole = 0.9975f;
    /** The saw's soft knee: above the knee u the ramp o becomes
        u + kneeDepth tanh (kneeDrive (o - u)), so it rises at most kneeDepth
        further and leaves the knee at slope kneeDepth x kneeDrive (0.864). */
    static constexpr float kneeDepth = 0.18f;
    static constexpr float kneeDrive = 4.8f;
    /** Peak level of the saw after its final tanh, and the square's after its slew. */
    static constexpr float sawLevel = 0.96f;
    static constexpr float squareLevel = 0.83f;
    /** The square's slew rate from the phase increment d:
        clamp (squareRatePerIncrement d + squareRateBase, squareRateMin, squareRateMax). */
    static constexpr float squareRatePerIncrement = 34.0f;
    static constexpr float squareRateBase = 0.075f;
    static constexpr float squareRateMin = 0.025f;
    static constexpr float squareRateMax = 0.62f;
    /** Level of the voices' sum before 1/sqrt (N), on the shaped and the wavetable path. */
    static constexpr float shapedLevel = 0.82f;
    static constexpr float wavetableLevel = 0.72f;

    static bool sameFrequency (float a, float b) noexcept
    {
        return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
    }

    /** renderStereo() for every path but the lone shaped voice. */
    void renderVoices (float& left, float& right) noexcept
    {
        const int numVoices = unisonVoices < 1 ? 1 : (unisonVoices > maxUnisonVoices ? maxUnisonVoices : unisonVoices);
        float sumLeft = 0.0f, sumRight = 0.0f;

        // The voice loop is specialised per path; the settings that do not change
        // between voices are worked out once per sample.
#if TARNWELL_AVX_DISPATCH
        if (numVoices > 4 && eightLanes)
            renderVoicesOnEightLanes (numVoices, sumLeft, sumRight);
        else
#endif
        {
            refreshIncrements (numVoices);
            if (analog)
                renderShapedVoices (numVoices, makeShapeSettings(), sumLeft, sumRight);
            else
                renderWavetableVoices (numVoices, wavetableMorph(), sumLeft, sumRight);
        }

        // 1/sqrt(N) keeps the unison's loudness about constant for uncorrelated
        // voices; worked out again only when the voice count or the path changes.
        if (numVoices != gainVoices || analog != gainAnalog)
        {
            gainVoices = numVoices;
            gainAnalog = analog;
            outputGain = (analog ? shapedLevel : wavetableLevel) / std::sqrt ((float) numVoices);
        }
        left = sumLeft * outputGain;
        right = sumRight * outputGain;
    }

    /** The three tables of a morph and the morph position, for one sample. */
    struct MorphSettings
    {
        const int16_t* first;
        const int16_t* second;
        const int16_t* third;
        int length;
        float amount; // morph, 0..1
    };

    static size_t lane (int v) noexcept { return (size_t) std::clamp (v, 0, numLanes - 1); }

    /** Recomputes voiceRatio, voicePanLeft and voicePanRight of all 13 voices
        from unisonVoices, detuneCents and spread. */
    void updateUnisonSpread() noexcept;

    //==============================================================================
    // NaN-safe clamps: a NaN fails the first comparison and lands on the lower
    // bound instead of sticking in a voice's state. For every other value they
    // equal std::clamp, and they compile to min/max instructions (std::fmin and
    // std::fmax would be library calls here).
    static float clampNanSafe (float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }
    static double clampNanSafe (double x, double lo, double hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

    /** Phase increment of voice v: the ratio times the frequency in float, divided
        by the sample rate in double, clamped to 1e-7..0.45. */
    double voiceIncrement (int v) const noexcept { return incrementAt (v, frequency); }

    double incrementAt (int v, float hz) const noexcept
    {
        return clampNanSafe ((double) (voiceRatio[(size_t) v] * hz) / sampleRate, 1.0e-7, 0.45);
    }

    /** Works out the increments of the rendered voices' lanes again (on the
        shaped path with the float copies it reads and the shaped square's
        slew rates), unless the frequency, the rate and the unison tables are
        those they were last worked out from, and the shaped path finds its
        extras: the pitch mostly holds still from sample to sample. */
    void refreshIncrements (int numVoices) noexcept
    {
        const auto frequencyBits = std::bit_cast<std::uint32_t> (frequency);
        if (incrementsCurrent (numVoices, frequencyBits))
            return;

#if TARNWELL_HAS_SSE2
        if (numVoices == 1)
        {
            // one voice is stepped without vectors (a lone shaped voice renders
            // through renderLoneVoice(), with its own numbers): only the increment
            increments[0] = voiceIncrement (0);
            markIncrementsCurrent (1, frequencyBits, true);
            return;
        }

        // Whole vectors only, so that the renderer's vector reads of them are
        // served straight from these stores. A multiply by the rate's reciprocal
        // in double is within one unit in the last place of the division.
        const auto perSample = _mm_set1_pd (1.0 / sampleRate);
        const auto lo = _mm_set1_pd (1.0e-7), hi = _mm_set1_pd (0.45);
        const auto lanes = (size_t) (numVoices + 3) & ~(size_t) 3;
        for (size_t i = 0; i < lanes; i += 4)
        {
            const auto hz = _mm_mul_ps (_mm_load_ps (voiceRatio.data() + i), _mm_set1_ps (frequency));
            __m128d inc[2];
            for (size_t h = 0; h < 2; ++h)
            {
                const auto x = _mm_mul_pd (_mm_cvtps_pd (h == 0 ? hz : _mm_movehl_ps (hz, hz)), perSample);
                const auto above = _mm_cmpgt_pd (x, lo);
                inc[h] = _mm_or_pd (_mm_and_pd (above, _mm_min_pd (x, hi)), _mm_andnot_pd (above, lo));
                _mm_store_pd (increments.data() + i + 2 * h, inc[h]);
            }
            if (! analog)
                continue; // the wavetable path reads the increments alone
            const auto incFloat = _mm_movelh_ps (_mm_cvtpd_ps (inc[0]), _mm_cvtpd_ps (inc[1]));
            _mm_store_ps (incrementsFloat.data() + i, incFloat);
            const auto k =
                _mm_add_ps (_mm_mul_ps (_mm_set1_ps (squareRatePerIncrement), incFloat), _mm_set1_ps (squareRateBase));
            _mm_store_ps (squareRates.data() + i,
                          _mm_min_ps (_mm_max_ps (k, _mm_set1_ps (squareRateMin)), _mm_set1_ps (squareRateMax)));
        }
        markIncrementsCurrent ((int) lanes, frequencyBits, analog);
#else
        for (int v = 0; v < numLanes; ++v)
        {
            increments[(size_t) v] = voiceIncrement (v);
            squareRates[(size_t) v] = squareSlewRate (increments[(size_t) v]);
        }
        markIncrementsCurrent (numLanes, frequencyBits, true);
#endif
    }

#if TARNWELL_AVX_DISPATCH
    /** renderVoices() for five or more voices on AVX lanes, the increments
        worked out here too when they are stale: one call per sample. Only
        where approx::cpuHasAvx. */
    TARNWELL_TARGET_AVX void renderVoicesOnEightLanes (int numVoices, float& sumLeft, float& sumRight) noexcept
    {
        const int lanes = numVoices > 8 ? numLanes : 8;
        const auto frequencyBits = std::bit_cast<std::uint32_t> (frequency);
        if (! incrementsCurrent (lanes, frequencyBits))
        {
            if (analog)
                incrementsOnEightLanes<true> (lanes);
            else
                incrementsOnEightLanes<false> (lanes);
            markIncrementsCurrent (lanes, frequencyBits, analog);
        }

        if (analog)
        {
            const auto shape = makeShapeSettings();
            if (waveform == 0)
                shapeVoicesOnEightLanes<true> (numVoices, shape, sumLeft, sumRight);
            else
                shapeVoicesOnEightLanes<false> (numVoices, shape, sumLeft, sumRight);
            return;
        }

        const auto m = wavetableMorph();
        if (m.length <= maxTableLength)
            morphVoicesOnEightLanes (numVoices, m, sumLeft, sumRight);
        else
            renderWavetableVoices (numVoices, m, sumLeft, sumRight);
    }

    /** The increments of the first `lanes` (8 or 16) lanes as
        refreshIncrements() works them out, eight at a time (on the shaped
        path with their float copies and the square's slew rates): the same
        operations, so the same bits. Only where approx::cpuHasAvx. */
    template <bool shaped>
    TARNWELL_TARGET_AVX void incrementsOnEightLanes (int lanes) noexcept
    {
        const auto perSample = _mm256_set1_pd (1.0 / sampleRate);
        const auto lo = _mm256_set1_pd (1.0e-7), hi = _mm256_set1_pd (0.45);
        for (size_t i = 0; i < (size_t) lanes; i += 8)
        {
            const auto hz = _mm256_mul_ps (_mm256_loadu_ps (voiceRatio.data() + i), _mm256_set1_ps (frequency));
            __m256d inc[2];
            for (size_t h = 0; h < 2; ++h)
            {
                const auto half = h == 0 ? _mm256_castps256_ps128 (hz) : _mm256_extractf128_ps (hz, 1);
                const auto x = _mm256_mul_pd (_mm256_cvtps_pd (half), perSample);
                const auto above = _mm256_cmp_pd (x, lo, _CMP_GT_OQ);
                inc[h] = _mm256_or_pd (_mm256_and_pd (above, _mm256_min_pd (x, hi)), _mm256_andnot_pd (above, lo));
                _mm256_storeu_pd (increments.data() + i + 4 * h, inc[h]);
            }
            if constexpr (shaped)
            {
                const auto incFloat = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (inc[0])),
                                                            _mm256_cvtpd_ps (inc[1]), 1);
                _mm256_storeu_ps (incrementsFloat.data() + i, incFloat);
                const auto k = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (squareRatePerIncrement), incFloat),
                                              _mm256_set1_ps (squareRateBase));
                _mm256_storeu_ps (
                    squareRates.data() + i,
                    _mm256_min_ps (_mm256_max_ps (k, _mm256_set1_ps (squareRateMin)), _mm256_set1_ps (squareRateMax)));
            }
        }
    }
#endif

    /** Whether the increments of the first `lanes` lanes were worked out from
        the present frequency (given as its bits), rate and unison tables, with
        the shaped path's extras where it is taken. */
    bool incrementsCurrent (int lanes, std::uint32_t frequencyBits) const noexcept
    {
        return lanes <= incrementsVoices && frequencyBits == incrementsFrequencyBits && sampleRate == incrementsRate
               && tablesVersion == incrementsTablesVersion && (incrementsShaped || ! analog);
    }

    void markIncrementsCurrent (int lanes, std::uint32_t frequencyBits, bool shaped) noexcept
    {
        incrementsShaped = shaped;
        incrementsVoices = lanes;
        incrementsFrequencyBits = frequencyBits;
        incrementsRate = sampleRate;
        incrementsTablesVersion = tablesVersion;
    }

    void advancePhase (int v, double increment) noexcept
    {
        // the increment is below 0.45, so one subtraction is the integer part
        voicePhase[(size_t) v] = stepPhase (voicePhase[(size_t) v], increment);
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

    /** The voice's DC blocker: y = x - x[-1] + voiceDcPole y[-1]. */
    float blockDc (int v, float t) noexcept
    {
        const float y = t - dcInput[(size_t) v] + voiceDcPole * dcOutput[(size_t) v];
        dcInput[(size_t) v] = t;
        dcOutput[(size_t) v] = y;
        return y;
    }

    float renderShapedSaw (int v, double phase, double increment, const ShapeSettings& s) noexcept
    {
        float o = slewedSaw (v, phase, increment, s);

        // soft knee on the top of the ramp
        if (o > s.knee)
            o = s.knee + kneeDepth * approx::tanh (kneeDrive * (o - s.knee));

        return blockDc (v, sawLevel * approx::tanh ((o + s.sawOffset) * s.sawDrive));
    }

    float renderShapedSquare (int v, double phase, double increment, const ShapeSettings& s) noexcept
    {
        const float o = slewedSaw (v, phase, increment, s);

        // the slewed saw overdriven into a square with a small offset, then slewed
        // faster at higher pitch so the edges keep their shape across the range
        const float q = approx::tanh ((o + s.squareBias) * s.squareDrive);
        const float k2 = squareSlewRate (increment);
        float& state = squareSlew[(size_t) v];
        state += (q - state) * k2;
        return blockDc (v, squareLevel * state);
    }

    static float squareSlewRate (double increment) noexcept
    {
        return clampNanSafe (squareRatePerIncrement * (float) increment + squareRateBase, squareRateMin, squareRateMax);
    }

    //==============================================================================
    /** What one shaped voice heard alone works out from the frequency, the rate,
        the waveform, the condition and the unison tables: the numbers
        renderVoices() would work out each sample, here once per change. */
    struct LoneVoice
    {
        double increment;
        double wrapAhead; // 1 - increment: where the step's residual before the wrap begins
        ShapeSettings shape;
        float squareRate;
        float panLeft, panRight, gain;
        bool saw;
    };

    void refreshLoneVoice() noexcept
    {
        if (loneCurrent)
        {
            refreshLoneFrequency(); // in a slide, every sample
            return;
        }

        lone.increment = voiceIncrement (0);
        lone.wrapAhead = 1.0 - lone.increment;
        lone.shape = makeShapeSettings();
        lone.squareRate = squareSlewRate (lone.increment);
        lone.panLeft = voicePanLeft[0];
        lone.panRight = voicePanRight[0];
        lone.gain = shapedLevel / std::sqrt (1.0f);
        lone.saw = waveform == 0;
        loneCurrent = true;
        loneFrequencyCurrent = true;
    }

    /** The numbers of `lone` a new frequency changes; the others depend on
        settings whose setters mark all of `lone` stale. */
    void refreshLoneFrequency() noexcept
    {
        lone.increment = voiceIncrement (0);
        lone.wrapAhead = 1.0 - lone.increment;
        const auto shape = makeShapeSettings(); // inlined: only these three are worked out
        lone.shape.g = shape.g;
        lone.shape.slew = shape.slew;
        lone.shape.squareBias = shape.squareBias;
        lone.squareRate = squareSlewRate (lone.increment);
        loneFrequencyCurrent = true;
    }

    /** The lone voice's state: voice 0's phase, slews and DC blocker, copied
        out for a run so that its recursions stay in registers. */
    struct LoneState
    {
        double phase;
        float shapeSlew, squareSlew, dcInput, dcOutput;
    };

    LoneState loneState() const noexcept
    {
        return { voicePhase[0], shapeSlew[0], squareSlew[0], dcInput[0], dcOutput[0] };
    }

    void keepLoneState (const LoneState& st) noexcept
    {
        voicePhase[0] = st.phase;
        shapeSlew[0] = st.shapeSlew;
        squareSlew[0] = st.squareSlew;
        dcInput[0] = st.dcInput;
        dcOutput[0] = st.dcOutput;
    }

    /** renderShapedSaw() or renderShapedSquare() of voice 0 at its phase, which
        then moves on: the same operations on the same values, with what holds
        between samples taken from `lone`. */
    forcedinline float renderLoneVoice() noexcept
    {
        auto st = loneState();
        const float y = renderLoneVoice (lone, st);
        keepLoneState (st);
        return y;
    }

    /** renderLoneVoice() on a copy of the state, for runs that keep it in registers. */
    forcedinline static float renderLoneVoice (const LoneVoice& lv, LoneState& st) noexcept
    {
        float o = stepLoneSlew (lv, st);
        const auto& s = lv.shape;

        float t;
        if (lv.saw)
        {
            if (o > s.knee)
                o = s.knee + kneeDepth * approx::tanh (kneeDrive * (o - s.knee));
            t = sawLevel * approx::tanh ((o + s.sawOffset) * s.sawDrive);
        }
        else
        {
            t = stepLoneSquareSlew (lv, st, approx::tanh ((o + s.squareBias) * s.squareDrive));
        }
        return blockLoneDc (st, t);
    }

    /** The lone voice's PolyBLEP saw at its phase through its slew, the phase
        moved on; returns the slewed value. */
    forcedinline static float stepLoneSlew (const LoneVoice& lv, LoneState& st) noexcept
    {
        const double p = st.phase, d = lv.increment;

        // polyBlep() without its test of d (the increment is at least 1e-7)
        double ramp = 2.0 * p - 1.0;
        if (p < d)
        {
            const double x = p / d;
            ramp -= 2.0 * x - x * x - 1.0;
        }
        else if (p > lv.wrapAhead)
        {
            const double x = (p - 1.0) / d;
            ramp -= x * x + 2.0 * x + 1.0;
        }

        const float o = st.shapeSlew + ((float) ramp - st.shapeSlew) * lv.shape.slew;
        st.shapeSlew = o;

        const double next = p + d;
        st.phase = next >= 1.0 ? next - 1.0 : next;
        return o;
    }

    /** The lone square's slew towards the overdriven value q; returns squareLevel x its state. */
    forcedinline static float stepLoneSquareSlew (const LoneVoice& lv, LoneState& st, float q) noexcept
    {
        st.squareSlew += (q - st.squareSlew) * lv.squareRate;
        return squareLevel * st.squareSlew;
    }

    /** blockDc() of voice 0. */
    forcedinline static float blockLoneDc (LoneState& st, float t) noexcept
    {
        const float y = t - st.dcInput + voiceDcPole * st.dcOutput;
        st.dcInput = t;
        st.dcOutput = y;
        return y;
    }

    /** renderLoneVoice() over a run: each group of four samples takes its
        phase and slew steps one by one, its curves (whose inputs do not wait on
        one another) on four lanes, each lane bit for bit approx::tanh(), then
        the square's slew and the DC blocker sample by sample. The groups are
        staggered: the slew steps run two groups ahead of the DC blocker and the
        curves one group ahead, so that the long wait from a slewed value
        through its curves to the DC blocker overlaps the next groups' steps
        instead of stalling the chains (each chain still steps in order). */
    template <bool saw>
    void runLoneVoice (float* out, int numSamples) noexcept
    {
        const LoneVoice lv = lone;
        auto st = loneState();
        int j = 0;
#if TARNWELL_HAS_SSE2
        const int groups = numSamples / 4;
        if (groups > 0)
        {
            // slewed two groups ahead, shaped one group ahead of the DC blocker
            auto ahead = stepLoneSlews (lv, st);
            auto shaped = shapeLoneSlews<saw> (lv, st, ahead);
            if (groups > 1)
                ahead = stepLoneSlews (lv, st);
            for (int g = 0; g < groups; ++g, j += 4)
            {
                const auto slewed = ahead;
                if (g + 2 < groups)
                    ahead = stepLoneSlews (lv, st);
                const auto t = shaped;
                if (g + 1 < groups)
                    shaped = shapeLoneSlews<saw> (lv, st, slewed);
                for (int i = 0; i < 4; ++i)
                {
                    const float y = blockLoneDc (st, t[i]);
                    if (out != nullptr)
                        out[j + i] = y;
                }
            }
        }
#endif
        for (; j < numSamples; ++j)
        {
            const float y = renderLoneVoice (lv, st);
            if (out != nullptr)
                out[j] = y;
        }
        keepLoneState (st);
    }

#if TARNWELL_HAS_SSE2
    /** stepLoneSlew() four times over, the slewed values on four lanes. */
    forcedinline static approx::Float4 stepLoneSlews (const LoneVoice& lv, LoneState& st) noexcept
    {
        // gathered with shuffles: writing lanes one by one would take the
        // slew's values out through an integer register and back, on the
        // chain from one sample's slew to the next
        const float o0 = stepLoneSlew (lv, st), o1 = stepLoneSlew (lv, st), o2 = stepLoneSlew (lv, st),
                    o3 = stepLoneSlew (lv, st);
        return _mm_setr_ps (o0, o1, o2, o3);
    }

    /** The curves of renderLoneVoice() on four slewed values (the square's
        slew stepping through them in order): what goes into the DC blocker. */
    template <bool saw>
    forcedinline static approx::Float4 shapeLoneSlews (const LoneVoice& lv, LoneState& st, approx::Float4 o) noexcept
    {
        const auto& s = lv.shape;
        if constexpr (saw)
        {
            // soft knee on the top of the ramp, where the ramp is above it
            const approx::Float4 bent = s.knee + kneeDepth * approx::Float4 (approx::tanh4 (kneeDrive * (o - s.knee)));
            o = o > s.knee ? bent : o;
            return sawLevel * approx::Float4 (approx::tanh4 ((o + s.sawOffset) * s.sawDrive));
        }
        else
        {
            const approx::Float4 q = approx::tanh4 ((o + s.squareBias) * s.squareDrive);
            // Zeroed first although the loop writes every lane (see derive()
            // in LadderLanes.h); the compiler drops the zeros.
            approx::Float4 t{};
            for (int i = 0; i < 4; ++i)
                t[i] = stepLoneSquareSlew (lv, st, q[i]);
            return t;
        }
    }
#endif

#if TARNWELL_HAS_SSE2
    /** The shaped path of two or more voices four at a time, sums panned (a
        lone voice takes renderLoneVoice(); five or more voices where the
        processor has AVX take renderVoicesOnEightLanes()). */
    void renderShapedVoices (int numVoices, const ShapeSettings& shape, float& sumLeft, float& sumRight) noexcept
    {
        if (waveform == 0)
            shapeVoicesOnFourLanes<true> (numVoices, shape, sumLeft, sumRight);
        else
            shapeVoicesOnFourLanes<false> (numVoices, shape, sumLeft, sumRight);
    }

    /** The shaped voices four at a time. Past four voices the panned voices
        are summed as eight lanes would sum them: groups 0 and 2 into one
        pair of sums, groups 1 and 3 into another (with the zeros of a group
        past the last voice up to a whole eight), the two pairs added at the
        end; so either width gives the very same bits. Whole groups of four
        skip the masks that keep the lanes past the last voice still. */
    template <bool saw>
    void shapeVoicesOnFourLanes (int numVoices, const ShapeSettings& s, float& sumLeft, float& sumRight) noexcept
    {
        __m128 left[2] = { _mm_setzero_ps(), _mm_setzero_ps() };
        __m128 right[2] = { _mm_setzero_ps(), _mm_setzero_ps() };
        int first = 0;
        for (; first + 4 <= numVoices; first += 4)
            shapeFourVoices<saw, false> (first, numVoices, s, left[(first / 4) & 1], right[(first / 4) & 1]);
        if (first < numVoices)
        {
            shapeFourVoices<saw, true> (first, numVoices, s, left[(first / 4) & 1], right[(first / 4) & 1]);
            first += 4;
        }

        auto l = left[0], r = right[0];
        if (numVoices > 4)
        {
            if (first % 8 != 0)
            {
                // no voice renders here: a zero per lane, panned as eight lanes pan it
                left[1] =
                    _mm_add_ps (left[1], _mm_mul_ps (_mm_setzero_ps(), _mm_load_ps (voicePanLeft.data() + first)));
                right[1] =
                    _mm_add_ps (right[1], _mm_mul_ps (_mm_setzero_ps(), _mm_load_ps (voicePanRight.data() + first)));
            }
            l = _mm_add_ps (l, left[1]);
            r = _mm_add_ps (r, right[1]);
        }
        sumLeft += horizontalSum (l);
        sumRight += horizontalSum (r);
    }

#if TARNWELL_AVX_DISPATCH
    /** The shaped path eight voices at a time on AVX lanes: per voice the
        operations of shapeFourVoices(), and the sums in the order
        shapeVoicesOnFourLanes() takes, so the very same bits. Only where
        approx::cpuHasAvx. */
    template <bool saw>
    TARNWELL_TARGET_AVX void shapeVoicesOnEightLanes (int numVoices, const ShapeSettings& s, float& sumLeft,
                                                      float& sumRight) noexcept
    {
        auto left = _mm256_setzero_ps(), right = _mm256_setzero_ps();
        int first = 0;
        for (; first + 8 <= numVoices; first += 8)
            shapeEightVoices<saw, false> (first, numVoices, s, left, right);
        if (first < numVoices)
            shapeEightVoices<saw, true> (first, numVoices, s, left, right);

        const auto l = _mm_add_ps (_mm256_castps256_ps128 (left), _mm256_extractf128_ps (left, 1));
        const auto r = _mm_add_ps (_mm256_castps256_ps128 (right), _mm256_extractf128_ps (right, 1));
        sumLeft += horizontalSum (l);
        sumRight += horizontalSum (r);
    }

    /** Voices first..first + 7 of the shaped path, added panned to left and
        right; in a partial group the lanes from numVoices on keep their state
        and add nothing. The masks are applied with and, and-not and or, as
        on four lanes. */
    template <bool saw, bool partial>
    TARNWELL_TARGET_AVX void shapeEightVoices (int first, int numVoices, const ShapeSettings& s, __m256& left,
                                               __m256& right) noexcept
    {
        const auto i = (size_t) first;
        const auto heard = (size_t) std::min (numVoices - first, 8);
        const auto live =
            _mm256_castsi256_ps (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (liveRun32.data() + 8 - heard)));

        __m256 ramp;
        sawEightVoices<partial> (i, heard, ramp);
        const auto slewOld = _mm256_loadu_ps (shapeSlew.data() + i);
        const auto o = _mm256_add_ps (slewOld, _mm256_mul_ps (_mm256_sub_ps (ramp, slewOld), _mm256_set1_ps (s.slew)));
        _mm256_storeu_ps (shapeSlew.data() + i, partial ? selectLive (live, o, slewOld) : o);
        __m256 t;
        if constexpr (saw)
        {
            const auto above = _mm256_cmp_ps (o, _mm256_set1_ps (s.knee), _CMP_GT_OS);
            const auto over = partial ? _mm256_and_ps (live, above) : above;
            auto kneed = o;
            if (_mm256_movemask_ps (over) != 0)
            {
                const auto bent = _mm256_add_ps (
                    _mm256_set1_ps (s.knee),
                    _mm256_mul_ps (_mm256_set1_ps (kneeDepth),
                                   approx::tanh8 (_mm256_mul_ps (_mm256_set1_ps (kneeDrive),
                                                                 _mm256_sub_ps (o, _mm256_set1_ps (s.knee))))));
                kneed = _mm256_or_ps (_mm256_and_ps (over, bent), _mm256_andnot_ps (over, o));
            }
            t = _mm256_mul_ps (_mm256_set1_ps (sawLevel),
                               approx::tanh8 (_mm256_mul_ps (_mm256_add_ps (kneed, _mm256_set1_ps (s.sawOffset)),
                                                             _mm256_set1_ps (s.sawDrive))));
        }
        else
        {
            const auto q = approx::tanh8 (
                _mm256_mul_ps (_mm256_add_ps (o, _mm256_set1_ps (s.squareBias)), _mm256_set1_ps (s.squareDrive)));
            const auto squareOld = _mm256_loadu_ps (squareSlew.data() + i);
            const auto square = _mm256_add_ps (
                squareOld, _mm256_mul_ps (_mm256_sub_ps (q, squareOld), _mm256_loadu_ps (squareRates.data() + i)));
            _mm256_storeu_ps (squareSlew.data() + i, partial ? selectLive (live, square, squareOld) : square);
            t = _mm256_mul_ps (_mm256_set1_ps (squareLevel), square);
        }

        const auto inOld = _mm256_loadu_ps (dcInput.data() + i);
        const auto outOld = _mm256_loadu_ps (dcOutput.data() + i);
        const auto y = _mm256_add_ps (_mm256_sub_ps (t, inOld), _mm256_mul_ps (_mm256_set1_ps (voiceDcPole), outOld));
        _mm256_storeu_ps (dcInput.data() + i, partial ? selectLive (live, t, inOld) : t);
        _mm256_storeu_ps (dcOutput.data() + i, partial ? selectLive (live, y, outOld) : y);

        const auto panned = partial ? _mm256_and_ps (live, y) : y;
        left = _mm256_add_ps (left, _mm256_mul_ps (panned, _mm256_loadu_ps (voicePanLeft.data() + i)));
        right = _mm256_add_ps (right, _mm256_mul_ps (panned, _mm256_loadu_ps (voicePanRight.data() + i)));
    }

    /** `next` where live is set, `old` elsewhere. */
    TARNWELL_TARGET_AVX static __m256 selectLive (__m256 live, __m256 next, __m256 old) noexcept
    {
        return _mm256_or_ps (_mm256_and_ps (live, next), _mm256_andnot_ps (live, old));
    }

    /** sawFourVoices() on eight lanes, the first `heard` of them live (the
        saws given by reference: see approx::Float8). */
    template <bool partial>
    TARNWELL_TARGET_AVX void sawEightVoices (size_t i, size_t heard, __m256& saw) noexcept
    {
        const auto one = _mm256_set1_pd (1.0);
        const auto p0 = _mm256_loadu_pd (voicePhase.data() + i), p1 = _mm256_loadu_pd (voicePhase.data() + i + 4);
        const auto p = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (p0)), _mm256_cvtpd_ps (p1), 1);
        const auto d = _mm256_loadu_ps (incrementsFloat.data() + i);
        saw = _mm256_sub_ps (_mm256_add_ps (p, p), _mm256_set1_ps (1.0f));

        const auto isAfter = _mm256_cmp_ps (p, d, _CMP_LT_OS);
        const auto isBefore = _mm256_cmp_ps (p, _mm256_sub_ps (_mm256_set1_ps (1.0f), d), _CMP_GT_OS);
        if (_mm256_movemask_ps (_mm256_or_ps (isAfter, isBefore)) != 0)
        {
            const auto r = _mm256_div_ps (_mm256_set1_ps (1.0f), d);
            const auto below = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (_mm256_sub_pd (p0, one))),
                                                     _mm256_cvtpd_ps (_mm256_sub_pd (p1, one)), 1);
            const auto a = _mm256_mul_ps (_mm256_sub_ps (p, d), r);
            const auto b = _mm256_mul_ps (_mm256_add_ps (below, d), r);
            const auto after = _mm256_and_ps (isAfter, _mm256_mul_ps (a, a));
            const auto before = _mm256_andnot_ps (isAfter, _mm256_and_ps (isBefore, _mm256_mul_ps (b, b)));
            saw = _mm256_sub_ps (_mm256_add_ps (saw, after), before);
        }

        for (size_t h = 0; h < 2; ++h)
        {
            const auto old = h == 0 ? p0 : p1;
            auto next = _mm256_add_pd (old, _mm256_loadu_pd (increments.data() + i + 4 * h));
            next = _mm256_sub_pd (next, _mm256_and_pd (_mm256_cmp_pd (next, one, _CMP_GE_OS), one));
            if constexpr (partial)
            {
                const auto mask = _mm256_castsi256_pd (
                    _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (liveRun64.data() + 8 - heard + 4 * h)));
                next = _mm256_or_pd (_mm256_and_pd (mask, next), _mm256_andnot_pd (mask, old));
            }
            _mm256_storeu_pd (voicePhase.data() + i + 4 * h, next);
        }
    }
#endif

    /** The PolyBLEP saws of voices i..i + 3 at their phases, which then move on
        where `live` is set. The phases run in double; the step's residual is
        worked out in float from the phase and from the phase less one (exact in
        double), and only for the few samples where a voice is near its wrap:
        -((p - d) / d)^2 just after it, ((p - 1 + d) / d)^2 just before it, with
        d the increment (its reciprocal taken only then). */
    template <bool partial>
    __m128 sawFourVoices (size_t i, __m128 live) noexcept
    {
        const auto one = _mm_set1_pd (1.0);
        const auto p0 = _mm_load_pd (voicePhase.data() + i), p1 = _mm_load_pd (voicePhase.data() + i + 2);
        const auto p = _mm_movelh_ps (_mm_cvtpd_ps (p0), _mm_cvtpd_ps (p1));
        const auto d = _mm_load_ps (incrementsFloat.data() + i);
        auto saw = _mm_sub_ps (_mm_add_ps (p, p), _mm_set1_ps (1.0f));

        const auto isAfter = _mm_cmplt_ps (p, d);
        const auto isBefore = _mm_cmpgt_ps (p, _mm_sub_ps (_mm_set1_ps (1.0f), d));
        if (_mm_movemask_ps (_mm_or_ps (isAfter, isBefore)) != 0)
        {
            const auto r = _mm_div_ps (_mm_set1_ps (1.0f), d);
            const auto below = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (p0, one)), _mm_cvtpd_ps (_mm_sub_pd (p1, one)));
            const auto a = _mm_mul_ps (_mm_sub_ps (p, d), r);
            const auto b = _mm_mul_ps (_mm_add_ps (below, d), r);
            const auto after = _mm_and_ps (isAfter, _mm_mul_ps (a, a));
            const auto before = _mm_andnot_ps (isAfter, _mm_and_ps (isBefore, _mm_mul_ps (b, b)));
            saw = _mm_sub_ps (_mm_add_ps (saw, after), before);
        }

        advanceTwoPhases<partial> (i, p0, _mm_castps_pd (_mm_unpacklo_ps (live, live)));
        advanceTwoPhases<partial> (i + 2, p1, _mm_castps_pd (_mm_unpackhi_ps (live, live)));
        return saw;
    }

    /** Moves the phases of voices i and i + 1 on by their increments where
        live (one mask per lane) is set. */
    template <bool partial>
    void advanceTwoPhases (size_t i, __m128d p, __m128d live) noexcept
    {
        const auto one = _mm_set1_pd (1.0);
        auto next = _mm_add_pd (p, _mm_load_pd (increments.data() + i));
        next = _mm_sub_pd (next, _mm_and_pd (_mm_cmpge_pd (next, one), one));
        if constexpr (partial)
            next = _mm_or_pd (_mm_and_pd (live, next), _mm_andnot_pd (live, p));
        _mm_store_pd (voicePhase.data() + i, next);
    }

    /** Voices first..first + 3 of the shaped path, added panned to left and
        right; in a partial group the lanes from numVoices on keep their state
        and add nothing. */
    template <bool saw, bool partial>
    void shapeFourVoices (int first, int numVoices, const ShapeSettings& s, __m128& left, __m128& right) noexcept
    {
        const auto i = (size_t) first;
        const auto k = [] (float v) { return _mm_set1_ps (v); };
        const auto live = partial ? _mm_castsi128_ps (_mm_cmplt_epi32 (
                              _mm_setr_epi32 (first, first + 1, first + 2, first + 3), _mm_set1_epi32 (numVoices)))
                                  : _mm_castsi128_ps (_mm_set1_epi32 (-1));
        const auto store = [&] (float* to, __m128 next, __m128 old)
        {
            if constexpr (partial)
                next = _mm_or_ps (_mm_and_ps (live, next), _mm_andnot_ps (live, old));
            _mm_store_ps (to, next);
        };

        const auto ramp = sawFourVoices<partial> (i, live);
        const auto slewOld = _mm_load_ps (shapeSlew.data() + i);
        const auto o = _mm_add_ps (slewOld, _mm_mul_ps (_mm_sub_ps (ramp, slewOld), k (s.slew)));
        store (shapeSlew.data() + i, o, slewOld);
        __m128 t;
        if constexpr (saw)
        {
            // the knee bends only the top of the ramp, which most samples miss
            const auto over = _mm_and_ps (live, _mm_cmpgt_ps (o, k (s.knee)));
            auto kneed = o;
            if (_mm_movemask_ps (over) != 0)
            {
                const auto bent = _mm_add_ps (
                    k (s.knee),
                    _mm_mul_ps (k (kneeDepth), approx::tanh4 (_mm_mul_ps (k (kneeDrive), _mm_sub_ps (o, k (s.knee))))));
                kneed = _mm_or_ps (_mm_and_ps (over, bent), _mm_andnot_ps (over, o));
            }
            t = _mm_mul_ps (k (sawLevel),
                            approx::tanh4 (_mm_mul_ps (_mm_add_ps (kneed, k (s.sawOffset)), k (s.sawDrive))));
        }
        else
        {
            const auto q = approx::tanh4 (_mm_mul_ps (_mm_add_ps (o, k (s.squareBias)), k (s.squareDrive)));
            const auto squareOld = _mm_load_ps (squareSlew.data() + i);
            const auto square =
                _mm_add_ps (squareOld, _mm_mul_ps (_mm_sub_ps (q, squareOld), _mm_load_ps (squareRates.data() + i)));
            store (squareSlew.data() + i, square, squareOld);
            t = _mm_mul_ps (k (squareLevel), square);
        }

        const auto inOld = _mm_load_ps (dcInput.data() + i);
        const auto outOld = _mm_load_ps (dcOutput.data() + i);
        const auto y = _mm_add_ps (_mm_sub_ps (t, inOld), _mm_mul_ps (k (voiceDcPole), outOld));
        store (dcInput.data() + i, t, inOld);
        store (dcOutput.data() + i, y, outOld);

        const auto heard = partial ? _mm_and_ps (live, y) : y;
        left = _mm_add_ps (left, _mm_mul_ps (heard, _mm_load_ps (voicePanLeft.data() + i)));
        right = _mm_add_ps (right, _mm_mul_ps (heard, _mm_load_ps (voicePanRight.data() + i)));
    }

    /** Eight all-ones lanes then eight zero lanes: read from 8 - n on, the
        mask of the first n of eight lanes. */
    static constexpr std::array<std::int32_t, 16> liveRun32 = {
        -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0
    };
    static constexpr std::array<std::int64_t, 16> liveRun64 = {
        -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0
    };

    static float horizontalSum (__m128 x) noexcept
    {
        const auto pairs = _mm_add_ps (x, _mm_movehl_ps (x, x));
        return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_shuffle_ps (pairs, pairs, _MM_SHUFFLE (1, 1, 1, 1))));
    }

    /** The wavetable path of every voice, four at a time, sums panned; a lone
        voice on its own (five or more voices where the processor has AVX take
        renderVoicesOnEightLanes(), but for tables longer than its frames
        hold). Every lane reads its tables exactly as readWavetableCycle() does. */
    void renderWavetableVoices (int numVoices, const MorphSettings& m, float& sumLeft, float& sumRight) noexcept
    {
        if (numVoices == 1)
        {
            const float s = renderLoneWavetable (voicePhase[0], m);
            sumLeft += s * voicePanLeft[0];
            sumRight += s * voicePanRight[0];
            advancePhase (0, increments[0]);
            return;
        }

        auto left = _mm_setzero_ps(), right = _mm_setzero_ps();
        int first = 0;
        for (; first + 4 <= numVoices; first += 4)
            morphFourVoices<false> (first, numVoices, m, left, right);
        if (first < numVoices)
            morphFourVoices<true> (first, numVoices, m, left, right);
        sumLeft += horizontalSum (left);
        sumRight += horizontalSum (right);
    }

    /** renderWavetable() for a phase the renderer keeps (0 <= phase <= 1, or
        NaN), with the four-lane path's index arithmetic on one lane: the whole
        part truncated instead of floored, a NaN position taken to 0 by the
        max. Same reads and the same result as renderWavetable() there, for
        fewer instructions and no branches before the reads. */
    static float renderLoneWavetable (double phase, const MorphSettings& m) noexcept
    {
        const auto p = _mm_cvtsd_ss (_mm_setzero_ps(), _mm_set_sd (phase));
        const auto whole = _mm_cvtsi32_ss (_mm_setzero_ps(), _mm_cvttss_si32 (p));
        const auto length = (float) m.length;
        const auto position = _mm_max_ss (_mm_mul_ss (_mm_sub_ss (p, whole), _mm_set_ss (length)), _mm_setzero_ps());
        int index = _mm_cvttss_si32 (position);
        const float fraction = _mm_cvtss_f32 (position) - (float) index;
        if (index >= m.length)
            index -= m.length;
        const int next = index + 1 < m.length ? index + 1 : 0;

        const auto read = [index, next, fraction] (const int16_t* cycle)
        {
            const auto a = (float) cycle[index];
            const auto b = (float) cycle[next];
            return (a + (b - a) * fraction) * wavetableSampleScale;
        };

        if (m.amount < 0.5f)
        {
            const float a = read (m.first);
            const float b = read (m.second);
            return a + (b - a) * (2.0f * m.amount);
        }

        const float b = read (m.second);
        const float c = read (m.third);
        return b + (c - b) * (2.0f * m.amount - 1.0f);
    }

    /** Linear interpolation between the table samples at index and next, scaled
        by 1/32767: readWavetableCycle()'s last step on four lanes. */
    static __m128 interpolateFour (const int16_t* cycle, const std::array<std::int32_t, 4>& index,
                                   const std::array<std::int32_t, 4>& next, __m128 fraction) noexcept
    {
        const auto a =
            _mm_cvtepi32_ps (_mm_setr_epi32 (cycle[index[0]], cycle[index[1]], cycle[index[2]], cycle[index[3]]));
        const auto b =
            _mm_cvtepi32_ps (_mm_setr_epi32 (cycle[next[0]], cycle[next[1]], cycle[next[2]], cycle[next[3]]));
        return _mm_mul_ps (_mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), fraction)),
                           _mm_set1_ps (wavetableSampleScale));
    }

    template <bool partial>
    void morphFourVoices (int first, int numVoices, const MorphSettings& m, __m128& left, __m128& right) noexcept
    {
        const auto i = (size_t) first;
        const auto p0 = _mm_load_pd (voicePhase.data() + i), p1 = _mm_load_pd (voicePhase.data() + i + 2);
        const auto p = _mm_movelh_ps (_mm_cvtpd_ps (p0), _mm_cvtpd_ps (p1));

        // The phase's fractional part (it may round up to 1 in float), the
        // position in the cycle, the sample index and the one after it.
        const auto length = _mm_set1_epi32 (m.length);
        const auto whole = _mm_cvtepi32_ps (_mm_cvttps_epi32 (p));
        const auto position =
            _mm_max_ps (_mm_mul_ps (_mm_sub_ps (p, whole), _mm_cvtepi32_ps (length)), _mm_setzero_ps());
        auto index = _mm_cvttps_epi32 (position);
        const auto fraction = _mm_sub_ps (position, _mm_cvtepi32_ps (index));
        index = _mm_sub_epi32 (index, _mm_andnot_si128 (_mm_cmplt_epi32 (index, length), length));
        const auto after = _mm_add_epi32 (index, _mm_set1_epi32 (1));
        const auto next = _mm_and_si128 (after, _mm_cmplt_epi32 (after, length));

        alignas (16) std::array<std::int32_t, 4> at, then;
        _mm_store_si128 (reinterpret_cast<__m128i*> (at.data()), index);
        _mm_store_si128 (reinterpret_cast<__m128i*> (then.data()), next);

        __m128 s;
        if (m.amount < 0.5f)
        {
            const auto a = interpolateFour (m.first, at, then, fraction);
            const auto b = interpolateFour (m.second, at, then, fraction);
            s = _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), _mm_set1_ps (2.0f * m.amount)));
        }
        else
        {
            const auto b = interpolateFour (m.second, at, then, fraction);
            const auto c = interpolateFour (m.third, at, then, fraction);
            s = _mm_add_ps (b, _mm_mul_ps (_mm_sub_ps (c, b), _mm_set1_ps (2.0f * m.amount - 1.0f)));
        }

        const auto live = partial ? _mm_castsi128_ps (_mm_cmplt_epi32 (
                              _mm_setr_epi32 (first, first + 1, first + 2, first + 3), _mm_set1_epi32 (numVoices)))
                                  : _mm_castsi128_ps (_mm_set1_epi32 (-1));
        advanceTwoPhases<partial> (i, p0, _mm_castps_pd (_mm_unpacklo_ps (live, live)));
        advanceTwoPhases<partial> (i + 2, p1, _mm_castps_pd (_mm_unpackhi_ps (live, live)));

        const auto heard = partial ? _mm_and_ps (live, s) : s;
        left = _mm_add_ps (left, _mm_mul_ps (heard, _mm_load_ps (voicePanLeft.data() + i)));
        right = _mm_add_ps (right, _mm_mul_ps (heard, _mm_load_ps (voicePanRight.data() + i)));
    }

#if TARNWELL_AVX_DISPATCH
    /** The wavetable path eight voices at a time on AVX lanes, reading the
        tables from their frames: per voice the operations of morphFourVoices(), and
        the panned voices summed into four lanes in its order, so the very same
        sums. Only where approx::cpuHasAvx. */
    TARNWELL_TARGET_AVX void morphVoicesOnEightLanes (int numVoices, const MorphSettings& m, float& sumLeft,
                                                      float& sumRight) noexcept
    {
        auto left = _mm_setzero_ps(), right = _mm_setzero_ps();
        for (int first = 0; first < numVoices; first += 8)
        {
            const auto s = morphEightVoices (first, numVoices, m);
            const auto l = _mm256_mul_ps (s, _mm256_loadu_ps (voicePanLeft.data() + first));
            const auto r = _mm256_mul_ps (s, _mm256_loadu_ps (voicePanRight.data() + first));
            left = _mm_add_ps (left, _mm256_castps256_ps128 (l));
            right = _mm_add_ps (right, _mm256_castps256_ps128 (r));
            // the four-lane path has no group past the last voice: adding its
            // zeros could turn a sum of -0 into +0
            if (first + 4 < numVoices)
            {
                left = _mm_add_ps (left, _mm256_extractf128_ps (l, 1));
                right = _mm_add_ps (right, _mm256_extractf128_ps (r, 1));
            }
        }
        sumLeft += horizontalSum (left);
        sumRight += horizontalSum (right);
    }

    /** Voices first..first + 7 of the wavetable path (0 past the last voice),
        their phases moved on. The phases lie in 0..1 (or are NaN), so every
        position lies in 0..length and the index arithmetic is exact in float. */
    TARNWELL_TARGET_AVX __m256 morphEightVoices (int first, int numVoices, const MorphSettings& m) noexcept
    {
        const auto i = (size_t) first;
        const auto p0 = _mm256_loadu_pd (voicePhase.data() + i), p1 = _mm256_loadu_pd (voicePhase.data() + i + 4);
        const auto p = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (p0)), _mm256_cvtpd_ps (p1), 1);

        const auto length = _mm256_set1_ps ((float) m.length);
        const auto whole = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (p));
        const auto position = _mm256_max_ps (_mm256_mul_ps (_mm256_sub_ps (p, whole), length), _mm256_setzero_ps());
        auto index = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (position));
        const auto fraction = _mm256_sub_ps (position, index);
        index = _mm256_sub_ps (index, _mm256_andnot_ps (_mm256_cmp_ps (index, length, _CMP_LT_OQ), length));

        // One aligned 16-byte load per voice fetches the sample at its index
        // and the one after it of all three tables (see buildFrames).
        if (m.first != framesFirst)
            buildFrames (m);
        alignas (32) std::array<std::uint32_t, 8> at;
        _mm256_store_si256 (reinterpret_cast<__m256i*> (at.data()), _mm256_cvttps_epi32 (index));
        const bool upper = m.amount >= 0.5f;
        __m256 from, to;
        framePairsEight (at, upper, fraction, from, to);
        const auto s =
            _mm256_add_ps (from, _mm256_mul_ps (_mm256_sub_ps (to, from),
                                                _mm256_set1_ps (upper ? 2.0f * m.amount - 1.0f : 2.0f * m.amount)));

        // The live lanes' masks, from runs of all-ones followed by zeros.
        const bool partial = first + 8 > numVoices;
        const auto heard = (size_t) std::min (numVoices - first, 8);
        const auto live =
            _mm256_castsi256_ps (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (liveRun32.data() + 8 - heard)));
        const auto one = _mm256_set1_pd (1.0);
        for (size_t h = 0; h < 2; ++h)
        {
            const auto old = h == 0 ? p0 : p1;
            auto next = _mm256_add_pd (old, _mm256_loadu_pd (increments.data() + i + 4 * h));
            next = _mm256_sub_pd (next, _mm256_and_pd (_mm256_cmp_pd (next, one, _CMP_GE_OS), one));
            if (partial)
            {
                const auto mask = _mm256_castsi256_pd (
                    _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (liveRun64.data() + 8 - heard + 4 * h)));
                next = _mm256_or_pd (_mm256_and_pd (mask, next), _mm256_andnot_pd (mask, old));
            }
            _mm256_storeu_pd (voicePhase.data() + i + 4 * h, next);
        }
        return partial ? _mm256_and_ps (live, s) : s;
    }

    /** The interpolated reads of eight voices at the frames `at`, from the
        first and second tables (or the second and third where `upper`). */
    TARNWELL_TARGET_AVX void framePairsEight (const std::array<std::uint32_t, 8>& at, bool upper, __m256 fraction,
                                              __m256& from, __m256& to) const noexcept
    {
        __m128i pairs[2][2]; // [table][voices 0..3, 4..7]
        for (size_t q = 0; q < 2; ++q)
        {
            const auto frame = [this, &at, q] (size_t k)
            { return _mm_load_si128 (reinterpret_cast<const __m128i*> (frames.data() + 4 * at[4 * q + k])); };
            const auto v0 = frame (0), v1 = frame (1), v2 = frame (2), v3 = frame (3);
            const auto x01 = upper ? _mm_unpackhi_epi32 (v0, v1) : _mm_unpacklo_epi32 (v0, v1);
            const auto x23 = upper ? _mm_unpackhi_epi32 (v2, v3) : _mm_unpacklo_epi32 (v2, v3);
            pairs[0][q] = _mm_unpacklo_epi64 (x01, x23);
            pairs[1][q] = _mm_unpackhi_epi64 (x01, x23);
        }
        from = interpolatePairs (pairs[0][0], pairs[0][1], fraction);
        to = interpolatePairs (pairs[1][0], pairs[1][1], fraction);
    }

    /** interpolateFour() on eight lanes, from each lane's sample (low half)
        and the one after it (high half). */
    TARNWELL_TARGET_AVX static __m256 interpolatePairs (__m128i low, __m128i high, __m256 fraction) noexcept
    {
        const auto a = _mm256_cvtepi32_ps (
            _mm256_insertf128_si256 (_mm256_castsi128_si256 (_mm_srai_epi32 (_mm_slli_epi32 (low, 16), 16)),
                                     _mm_srai_epi32 (_mm_slli_epi32 (high, 16), 16), 1));
        const auto b = _mm256_cvtepi32_ps (
            _mm256_insertf128_si256 (_mm256_castsi128_si256 (_mm_srai_epi32 (low, 16)), _mm_srai_epi32 (high, 16), 1));
        return _mm256_mul_ps (_mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), fraction)),
                              _mm256_set1_ps (wavetableSampleScale));
    }

    /** Lays the morph's three tables out as frames, one per index k of four
        32-bit words: the first table's sample k in the low half and its sample
        k + 1 (the cycle's start after its last sample) in the high half, then
        the second table's, the second's again and the third's. Either half of
        the morph so finds its two tables in two neighbouring words. Done on the
        audio thread at the first eight-lane render after a table change: a few
        microseconds for the longest tables. */
    void buildFrames (const MorphSettings& m) noexcept
    {
        const auto pack = [] (int16_t a, int16_t b)
        { return (std::uint32_t) (std::uint16_t) a | ((std::uint32_t) (std::uint16_t) b << 16); };
        const int length = std::min (m.length, maxTableLength);
        for (int k = 0; k < length; ++k)
        {
            const int n = k + 1 < length ? k + 1 : 0;
            auto* frame = frames.data() + 4 * (size_t) k;
            frame[0] = pack (m.first[k], m.first[n]);
            frame[1] = pack (m.second[k], m.second[n]);
            frame[2] = frame[1];
            frame[3] = pack (m.third[k], m.third[n]);
        }
        framesFirst = m.first;
    }
#endif
#else
    /** The wavetable path of every voice, sums panned. */
    void renderWavetableVoices (int numVoices, const MorphSettings& m, float& sumLeft, float& sumRight) noexcept
    {
        for (int v = 0; v < numVoices; ++v)
        {
            const float s = renderWavetable (voicePhase[(size_t) v], m);
            sumLeft += s * voicePanLeft[(size_t) v];
            sumRight += s * voicePanRight[(size_t) v];
            advancePhase (v, increments[(size_t) v]);
        }
    }

    /** The shaped path of every voice, sums panned. */
    void renderShapedVoices (int numVoices, const ShapeSettings& s, float& sumLeft, float& sumRight) noexcept
    {
        for (int v = 0; v < numVoices; ++v)
        {
            const double increment = increments[(size_t) v];
            const float y = waveform == 0 ? renderShapedSaw (v, voicePhase[(size_t) v], increment, s)
                                          : renderShapedSquare (v, voicePhase[(size_t) v], increment, s);
            sumLeft += y * voicePanLeft[(size_t) v];
            sumRight += y * voicePanRight[(size_t) v];
            advancePhase (v, increment);
        }
    }
#endif

    //==============================================================================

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

    //==============================================================================
    double sampleRate = 44100.0;
    float frequency = 110.0f;
    int waveform = 0;         // 0 saw, 1 square, 2 wavetable
    int wavetableIndex = 402; // "Saw" of bank "Primary"
    int unisonVoices = 1;     // 1..13
    float morph = 0.0f;       // 0..1
    float detuneCents = 7.0f; // outermost voices, 0..80
    float spread = 0.55f;     // 0..1
    bool analog = false;      // the shaped path: waveform < 2
    float condition = 0.18f;  // 0..1

    // Per voice: phase (0 <= phase < 1), the shaped square's and the slewed
    // saw's one-pole states, the DC blocker's previous input and output, and the
    // unison tables (frequency ratio, left and right gains).
    alignas (16) std::array<double, numLanes> voicePhase{};
    alignas (16) std::array<float, numLanes> squareSlew{};
    alignas (16) std::array<float, numLanes> shapeSlew{};
    alignas (16) std::array<float, numLanes> dcInput{};
    alignas (16) std::array<float, numLanes> dcOutput{};
    alignas (16) std::array<float, numLanes> voiceRatio{};
    alignas (16) std::array<float, numLanes> voicePanLeft{};
    alignas (16) std::array<float, numLanes> voicePanRight{};

    // The inputs the unison tables were last worked out from, and a count of
    // their updates.
    int tablesVoices = -1;
    std::uint32_t tablesDetuneBits = 0, tablesSpreadBits = 0;
    std::uint32_t tablesVersion = 0;

    // Voice increments and what they were worked out from (see refreshIncrements).
    alignas (16) std::array<double, numLanes> increments{};
    alignas (16) std::array<float, numLanes> incrementsFloat{};
    alignas (16) std::array<float, numLanes> squareRates{};
    int incrementsVoices = 0;
    bool incrementsShaped = false; // the shaped path's extras were worked out too
    std::uint32_t incrementsFrequencyBits = 0, incrementsTablesVersion = 0;
    double incrementsRate = 0.0;

    // The output gain and what it was worked out from.
    int gainVoices = 0;
    bool gainAnalog = false;
    float outputGain = 0.0f;

    // Whether renderStereo() takes the lone shaped voice's path (one voice of
    // saw or square), and whether `lone` holds its numbers for the present
    // settings: each setter they come from clears loneCurrent, a new frequency
    // only loneFrequencyCurrent.
    bool loneVoice = false;
    bool loneCurrent = false, loneFrequencyCurrent = false;
    LoneVoice lone{};

#if TARNWELL_AVX_DISPATCH
    // Whether unison of five or more voices runs eight voices per AVX vector.
    bool eightLanes = approx::cpuHasAvx;

    // The eight-lane wavetable path's frames (see buildFrames; 32 KB, for the
    // longest tables of the catalog) and the first table they were laid out
    // from; a longer table would take the four-lane path.
    static constexpr int maxTableLength = 2048;
    alignas (16) std::array<std::uint32_t, 4 * maxTableLength> frames{};
    const int16_t* framesFirst = nullptr;
#endif

    int cachedTableIndex = -1;
    std::array<const int16_t*, 3> tableStart{};
    int tableLength = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Oscillator)
};

} // namespace tarnwell
