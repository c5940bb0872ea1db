#pragma once

#include "engine/dsp/FastApprox.h"
#include "engine/dsp/FastMath.h"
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
    /** The per-voice state arrays hold 13 voices padded to whole groups of four,
        which the shaped path works on side by side. */
    static constexpr int numLanes = 16;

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
    alignas (16) std::array<double, numLanes> voicePhase{};
    /** One-pole state of each voice's shaped square. */
    alignas (16) std::array<float, numLanes> squareSlew{};
    /** One-pole state of each voice's slewed saw. */
    alignas (16) std::array<float, numLanes> shapeSlew{};
    /** DC blocker state of each voice: previous input and previous output. */
    alignas (16) std::array<float, numLanes> dcInput{};
    alignas (16) std::array<float, numLanes> dcOutput{};
    /** Frequency ratio and left/right gains of each voice (from updateUnisonSpread). */
    alignas (16) std::array<float, numLanes> voiceRatio{};
    alignas (16) std::array<float, numLanes> voicePanLeft{};
    alignas (16) std::array<float, numLanes> voicePanRight{};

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

            renderShapedVoices (numVoices, shape, sumLeft, sumRight);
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

#if TARNWELL_HAS_SSE2
    /** 1 / x to about 48 bits (the float estimate refined twice by Newton's
        step), without a division. For 1e-7 <= x <= 0.45. */
    static __m128d reciprocal (__m128d x) noexcept
    {
        const auto two = _mm_set1_pd (2.0);
        auto r = _mm_cvtps_pd (_mm_rcp_ps (_mm_cvtpd_ps (x)));
        r = _mm_mul_pd (r, _mm_sub_pd (two, _mm_mul_pd (x, r)));
        return _mm_mul_pd (r, _mm_sub_pd (two, _mm_mul_pd (x, r)));
    }
#endif

    /** Works out the increments of the rendered voices' lanes again (with their reciprocals and
        the shaped square's slew rates), unless the frequency, the rate and the
        unison tables are those they were last worked out from: the pitch mostly
        holds still from sample to sample. */
    void refreshIncrements (int numVoices) noexcept
    {
        const auto frequencyBits = std::bit_cast<std::uint32_t> (frequency);
        if (numVoices <= incrementsVoices && frequencyBits == incrementsFrequencyBits && sampleRate == incrementsRate
            && tablesVersion == incrementsTablesVersion)
            return;

#if TARNWELL_HAS_SSE2
        if (numVoices == 1)
        {
            // the lone voice is rendered without vectors (see renderShapedVoices)
            increments[0] = voiceIncrement (0);
            squareRates[0] = squareSlewRate (increments[0]);
            incrementsVoices = 1;
            incrementsFrequencyBits = frequencyBits;
            incrementsRate = sampleRate;
            incrementsTablesVersion = tablesVersion;
            return;
        }

        // Whole vectors only, so that the renderer's vector reads of them are
        // served straight from these stores.
        const auto rate = _mm_set1_pd (sampleRate);
        const auto lo = _mm_set1_pd (1.0e-7), hi = _mm_set1_pd (0.45);
        const auto lanes = (size_t) (numVoices + 3) & ~(size_t) 3;
        for (size_t i = 0; i < lanes; i += 4)
        {
            const auto hz = _mm_mul_ps (_mm_load_ps (voiceRatio.data() + i), _mm_set1_ps (frequency));
            __m128d inc[2];
            for (size_t h = 0; h < 2; ++h)
            {
                const auto x = _mm_div_pd (_mm_cvtps_pd (h == 0 ? hz : _mm_movehl_ps (hz, hz)), rate);
                const auto above = _mm_cmpgt_pd (x, lo);
                inc[h] = _mm_or_pd (_mm_and_pd (above, _mm_min_pd (x, hi)), _mm_andnot_pd (above, lo));
                _mm_store_pd (increments.data() + i + 2 * h, inc[h]);
                _mm_store_pd (reciprocals.data() + i + 2 * h, reciprocal (inc[h]));
            }
            const auto incFloat = _mm_movelh_ps (_mm_cvtpd_ps (inc[0]), _mm_cvtpd_ps (inc[1]));
            const auto k = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (34.0f), incFloat), _mm_set1_ps (0.075f));
            _mm_store_ps (squareRates.data() + i,
                          _mm_min_ps (_mm_max_ps (k, _mm_set1_ps (0.025f)), _mm_set1_ps (0.62f)));
        }
#else
        for (int v = 0; v < numLanes; ++v)
        {
            increments[(size_t) v] = voiceIncrement (v);
            reciprocals[(size_t) v] = 1.0 / increments[(size_t) v];
            squareRates[(size_t) v] = squareSlewRate (increments[(size_t) v]);
        }
#endif

#if TARNWELL_HAS_SSE2
        incrementsVoices = (int) lanes;
#else
        incrementsVoices = numLanes;
#endif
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
            o = s.knee + 0.18f * approx::tanh (4.8f * (o - s.knee));

        return blockDc (v, 0.96f * approx::tanh ((o + s.sawOffset) * s.sawDrive));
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
        return blockDc (v, 0.83f * state);
    }

    static float squareSlewRate (double increment) noexcept
    {
        return clampNanSafe (34.0f * (float) increment + 0.075f, 0.025f, 0.62f);
    }

#if TARNWELL_HAS_SSE2
    /** The shaped path of every voice, four at a time, sums panned; a lone
        voice on its own, which is cheaper than a vector of one. */
    void renderShapedVoices (int numVoices, const ShapeSettings& shape, float& sumLeft, float& sumRight) noexcept
    {
        if (numVoices == 1)
        {
            const double increment = increments[0];
            const float y = waveform == 0 ? renderShapedSaw (0, voicePhase[0], increment, shape)
                                          : renderShapedSquare (0, voicePhase[0], increment, shape);
            sumLeft += y * voicePanLeft[0];
            sumRight += y * voicePanRight[0];
            advancePhase (0, increment);
            return;
        }

        for (int first = 0; first < numVoices; first += 4)
            shapeFourVoices (first, numVoices, shape, sumLeft, sumRight);
    }

    /** The PolyBLEP saws of voices i and i + 1 at their phases, which move on
        where `live` (both halves of a lane set) is set. */
    __m128 sawTwoVoices (size_t i, __m128d live) noexcept
    {
        const auto one = _mm_set1_pd (1.0), two = _mm_set1_pd (2.0);
        const auto p = _mm_load_pd (voicePhase.data() + i);
        const auto inc = _mm_load_pd (increments.data() + i);
        const auto r = _mm_load_pd (reciprocals.data() + i);

        // 2t - t^2 - 1 just after the wrap, t^2 + 2t + 1 just before it
        const auto t1 = _mm_mul_pd (p, r);
        const auto after = _mm_sub_pd (_mm_sub_pd (_mm_mul_pd (two, t1), _mm_mul_pd (t1, t1)), one);
        const auto t2 = _mm_mul_pd (_mm_sub_pd (p, one), r);
        const auto before = _mm_add_pd (_mm_add_pd (_mm_mul_pd (t2, t2), _mm_mul_pd (two, t2)), one);
        const auto isAfter = _mm_cmplt_pd (p, inc);
        const auto isBefore = _mm_andnot_pd (isAfter, _mm_cmpgt_pd (p, _mm_sub_pd (one, inc)));
        const auto blep = _mm_or_pd (_mm_and_pd (isAfter, after), _mm_and_pd (isBefore, before));
        const auto saw = _mm_sub_pd (_mm_sub_pd (_mm_mul_pd (two, p), one), blep);

        auto next = _mm_add_pd (p, inc);
        next = _mm_sub_pd (next, _mm_and_pd (_mm_cmpge_pd (next, one), one));
        _mm_store_pd (voicePhase.data() + i, _mm_or_pd (_mm_and_pd (live, next), _mm_andnot_pd (live, p)));
        return _mm_cvtpd_ps (saw);
    }

    /** Voices first..first + 3 of the shaped path; lanes from numVoices on keep
        their state and add nothing. */
    void shapeFourVoices (int first, int numVoices, const ShapeSettings& s, float& sumLeft, float& sumRight) noexcept
    {
        const auto i = (size_t) first;
        const auto k = [] (float v) { return _mm_set1_ps (v); };
        const auto liveBits =
            _mm_cmplt_epi32 (_mm_setr_epi32 (first, first + 1, first + 2, first + 3), _mm_set1_epi32 (numVoices));
        const auto live = _mm_castsi128_ps (liveBits);
        const auto keep = [&] (__m128 next, __m128 old)
        { return _mm_or_ps (_mm_and_ps (live, next), _mm_andnot_ps (live, old)); };

        const auto saw =
            _mm_movelh_ps (sawTwoVoices (i, _mm_castsi128_pd (_mm_unpacklo_epi32 (liveBits, liveBits))),
                           sawTwoVoices (i + 2, _mm_castsi128_pd (_mm_unpackhi_epi32 (liveBits, liveBits))));

        const auto slewOld = _mm_load_ps (shapeSlew.data() + i);
        const auto o = _mm_add_ps (slewOld, _mm_mul_ps (_mm_sub_ps (saw, slewOld), k (s.slew)));
        _mm_store_ps (shapeSlew.data() + i, keep (o, slewOld));
        __m128 t;
        if (waveform == 0)
        {
            // the knee bends only the top of the ramp, which most samples miss
            const auto over = _mm_and_ps (live, _mm_cmpgt_ps (o, k (s.knee)));
            auto kneed = o;
            if (_mm_movemask_ps (over) != 0)
            {
                const auto bent = _mm_add_ps (
                    k (s.knee),
                    _mm_mul_ps (k (0.18f), approx::tanh4 (_mm_mul_ps (k (4.8f), _mm_sub_ps (o, k (s.knee))))));
                kneed = _mm_or_ps (_mm_and_ps (over, bent), _mm_andnot_ps (over, o));
            }
            t = _mm_mul_ps (k (0.96f),
                            approx::tanh4 (_mm_mul_ps (_mm_add_ps (kneed, k (s.sawOffset)), k (s.sawDrive))));
        }
        else
        {
            const auto q = approx::tanh4 (_mm_mul_ps (_mm_add_ps (o, k (s.squareBias)), k (s.squareDrive)));
            const auto squareOld = _mm_load_ps (squareSlew.data() + i);
            const auto square =
                _mm_add_ps (squareOld, _mm_mul_ps (_mm_sub_ps (q, squareOld), _mm_load_ps (squareRates.data() + i)));
            _mm_store_ps (squareSlew.data() + i, keep (square, squareOld));
            t = _mm_mul_ps (k (0.83f), square);
        }

        const auto inOld = _mm_load_ps (dcInput.data() + i);
        const auto outOld = _mm_load_ps (dcOutput.data() + i);
        const auto y = _mm_add_ps (_mm_sub_ps (t, inOld), _mm_mul_ps (k (0.9975f), outOld));
        _mm_store_ps (dcInput.data() + i, keep (t, inOld));
        _mm_store_ps (dcOutput.data() + i, keep (y, outOld));

        const auto heard = _mm_and_ps (live, y);
        sumLeft += horizontalSum (_mm_mul_ps (heard, _mm_load_ps (voicePanLeft.data() + i)));
        sumRight += horizontalSum (_mm_mul_ps (heard, _mm_load_ps (voicePanRight.data() + i)));
    }

    static float horizontalSum (__m128 x) noexcept
    {
        const auto pairs = _mm_add_ps (x, _mm_movehl_ps (x, x));
        return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_shuffle_ps (pairs, pairs, _MM_SHUFFLE (1, 1, 1, 1))));
    }
#else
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
    alignas (16) std::array<double, numLanes> increments{};
    alignas (16) std::array<double, numLanes> reciprocals{};
    alignas (16) std::array<float, numLanes> squareRates{};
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
