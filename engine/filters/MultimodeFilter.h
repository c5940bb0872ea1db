#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include <juce_core/juce_core.h>

#include "engine/dsp/FastApprox.h"
#include "engine/dsp/FastMath.h"

namespace tarnwell
{
/** One channel of the instrument's nonlinear filter.

    Four saturating one-pole stages in a ladder with resonance feedback from the
    third and fourth stage, a 4096-sample comb ring, and ten output models taken
    from the stage outputs. Each stage is a trapezoidal (zero-delay) one-pole
    low-pass (Zavalishin, "The Art of VA Filter Design", ch. 3) fed through an
    asymmetric tanh, so only the resonance loop uses the previous sub-step's
    states. That delay adds lag and gain to the loop towards Nyquist: near the top
    of the range, or with steep (driven) stages, the loop would ring on by itself
    without input, so its gain is held just below that point (see
    getLoopFeedback()); elsewhere it runs as set. The stages run at 1, 2 or 4
    times the engine rate on a linearly interpolated input, without a decimation
    filter.

    Use: prepare() at the engine rate; the settings once per block; then for every
    engine sample setParameters() followed by processChannel() (or
    processChannels() for a left/right pair). processSample() is one bare sub-step.
    Everything but prepare() runs on the audio thread and never allocates. */
class MultimodeFilter
{
public:
    /** The output models, in the order of the filter model choice list. */
    enum class Model
    {
        vantorDiodeLowPass, // 0.7 y3 + 0.3 y4
        lowPass18,          // y3
        ladderLowPass24,    // y4
        highPass,
        bandPass,
        notch,
        morph, // low-pass -> band-pass -> high-pass by the character
        resonator,
        comb,
        formant,
        count
    };

    static constexpr int numModels = (int) Model::count;
    static constexpr int combRingSize = 4096;
    static constexpr int maxCombDelaySamples = combRingSize - 2;
    static constexpr float minCutoffHz = 24.0f;
    static constexpr float maxResonance = 0.985f;
    static constexpr double dcBlockerHz = 7.0;
    /** The resonance loop runs with at most this share of the gain at which its
        slowest small-signal mode would stop decaying at loopDecayPerSecond. */
    static constexpr double loopGainMargin = 0.99;
    /** The slowest decay the resonance loop is allowed, in nepers per second
        (90 dB in about two seconds). */
    static constexpr double loopDecayPerSecond = 5.0;

    MultimodeFilter();
    ~MultimodeFilter();

    //==============================================================================
    /** Sets the engine rate in Hz (below 1 taken as 1), the output DC blocker's
        coefficient for its 7 Hz corner, and resets. Not while rendering. */
    void prepare (double newSampleRate) noexcept;

    /** Sets the engine rate in Hz (below 1 taken as 1) and nothing else. */
    void setSampleRate (double newSampleRate) noexcept;

    /** Sets the output DC blocker's per-sample pole directly (prepare() sets
        exp(-2 pi 7 / rate)). */
    void setDcCoefficient (float newDcCoef) noexcept { dcCoef = newDcCoef; }

    /** Zeroes every stage, the interpolation and smoothing memories, the DC
        blocker and the comb ring; settings and coefficients stay. */
    void reset() noexcept;

    //==============================================================================
    /** Input drive 0..1 (clamped). Also deepens every stage's saturation. */
    void setDrive (float newDrive) noexcept;

    /** Character 0..1 (clamped): first-stage drive and corner, feedback shape,
        and the position of the morph model. */
    void setCharacter (float newCharacter) noexcept;

    /** Condition 0..1 (clamped): stage asymmetry and a slight detuning of the
        cutoff. Takes effect on the cutoff at the next setParameters(). */
    void setCondition (float newCondition) noexcept;

    /** Cutoff trim -1..1 (clamped), 0.3 octave per unit. Takes effect at the next
        setParameters(). */
    void setTrim (float newTrim) noexcept;

    /** Output model 0..9 (the Model order). Any other value outputs the
        low-pass mix of model 0. */
    void setModel (int newModel) noexcept { model = newModel; }

    /** Oversampling factor: 1, 2 or 4 (below 2 gives 1, 2 or 3 gives 2, more 4).
        The coefficients follow the new process rate at once. */
    void setOversampling (int factor) noexcept;

    /** The oversampling factor of a quality setting: 0 "Eco" 1, 1 "Normal" 2,
        anything higher 4. */
    static constexpr int oversamplingForQuality (int quality) noexcept
    {
        return quality <= 0 ? 1 : (quality == 1 ? 2 : 4);
    }

    /** Computes the effective cutoff, the resonance, the process rate, both stage
        coefficients, the feedback and the loop's share of it from a cutoff in Hz (trimmed, then kept
        between 24 Hz and 0.38 x the engine rate) and a resonance (clamped to
        0..0.985). Audio thread, every engine sample before processing. A call
        with the same values as the last one, and no setting changed since,
        costs nothing. */
    void setParameters (float cutoffHz, float newResonance) noexcept
    {
        if (parametersCurrent && sameBits (cutoffHz, lastCutoffHz) && sameBits (newResonance, lastResonance))
            return;

        computeParameters (cutoffHz, newResonance);
    }

    /** setParameters() on a left and a right filter with the same values. When
        both have the same rate, oversampling, trim, condition and character, the
        right one takes a copy of the left one's results instead of working them
        out again (the same numbers either way). Audio thread. */
    static void setParameters (MultimodeFilter& left, MultimodeFilter& right, float cutoffHz,
                               float newResonance) noexcept
    {
        left.setParameters (cutoffHz, newResonance);

        if (sameCoefficientInputs (left, right))
            right.copyParametersFrom (left);
        else
            right.setParameters (cutoffHz, newResonance);
    }

    /** What setParameters() works out, for each sample of a run of up to
        maxLength engine samples. computeParameterRun() fills it for the whole
        run in one pass, several samples side by side on vector lanes;
        setParameters (run, j) then hands sample j over. */
    struct ParameterRun
    {
        static constexpr int maxLength = 64;
        int length = 0;
        bool rightShares = true; // the right filter takes the left one's results
        bool perSample = false;  // nothing worked out: each sample takes the per-sample path
        float resonanceArgument = 0.0f, resonance = 0.0f, processRate = 0.0f;
        // Past length, up to the next multiple of four, the lanes work on a copy
        // of the last sample. Left uninitialised: every entry read was written.
        std::array<float, maxLength> cutoffHz, cutoff, stageCoef, inputStageCoef, feedback, loopFeedback,
            inputSmoothingCoef;
        std::array<std::int32_t, maxLength> combDelay;
    };

    /** How computeParameterRun() works: on the widest lanes the processor
        offers, or (for tests) on a given width, or leaving each sample to the
        per-sample path. Every way gives the same numbers. */
    enum class RunLanes
    {
        widest,
        two,
        four,
        perSample
    };

    /** Works out, for j below length (1..maxLength, clamped), what
        setParameters (cutoffHz[j], newResonance) would set on the left filter
        with its present settings (and on the right one, sharing the left one's
        numbers when its settings match). The settings must stay as they are
        while the run is handed over. Audio thread. */
    static void computeParameterRun (const MultimodeFilter& left, const MultimodeFilter& right, const float* cutoffHz,
                                     int length, float newResonance, ParameterRun& run,
                                     RunLanes lanes = RunLanes::widest) noexcept;

    /** setParameters (cutoffHz[j], newResonance) of the run's arguments, from
        the run's results, on the left filter it was computed for. */
    void setParameters (const ParameterRun& run, int j) noexcept
    {
        if (run.perSample)
        {
            setParameters (run.cutoffHz[(size_t) j], run.resonanceArgument);
            return;
        }

        const auto k = (size_t) j;
        cutoff = run.cutoff[k];
        resonance = run.resonance;
        processRate = run.processRate;
        stageCoef = run.stageCoef[k];
        inputStageCoef = run.inputStageCoef[k];
        feedback = run.feedback[k];
        loopFeedback = run.loopFeedback[k];
        inputSmoothingCoef = run.inputSmoothingCoef[k];
        combDelay = run.combDelay[k];
        lastCutoffHz = run.cutoffHz[k];
        lastResonance = run.resonanceArgument;
        parametersCurrent = true;
    }

    /** setParameters (run, j) on the pair the run was computed for. */
    static void setParameters (MultimodeFilter& left, MultimodeFilter& right, const ParameterRun& run, int j) noexcept
    {
        left.setParameters (run, j);

        if (run.rightShares)
            right.setParameters (run, j);
        else
            right.setParameters (run.cutoffHz[(size_t) j], run.resonanceArgument);
    }

    //==============================================================================
    /** One sub-step at the process rate; returns the selected model's output. A
        NaN or infinite input is taken as 0. */
    float processSample (float x) noexcept
    {
        unlinkIfLinked();
        return processSubStep (std::isfinite (x) ? x : 0.0f);
    }

    /** One engine-rate sample through the whole channel: the oversampled
        sub-steps on an input interpolated from the previous one, the resonance
        bleed of the smoothed input (low-pass models), the output gain and the
        7 Hz DC blocker. A NaN or infinite input is taken as 0. Audio thread. */
    float processChannel (float x) noexcept
    {
        unlinkIfLinked();
        return runChannel (std::isfinite (x) ? x : 0.0f);
    }

    /** processChannel() on a left and a right filter at once, in place. The result
        is bit for bit that of left.processChannel (leftSample) followed by
        right.processChannel (rightSample). While both filters have the same
        settings, the same state and get the same input (a mono signal), the work
        is done once: the right filter then follows the left one's state until the
        inputs or settings part, when it takes over a copy of it. Otherwise the
        two channels are worked side by side, which is faster than one after the
        other. Audio thread. */
    static void processChannels (MultimodeFilter& left, MultimodeFilter& right, float& leftSample,
                                 float& rightSample) noexcept
    {
        jassert (&left != &right);
        const auto l = std::isfinite (leftSample) ? leftSample : 0.0f;
        const auto r = std::isfinite (rightSample) ? rightSample : 0.0f;

        if (canShareWork (left, right, l, r))
        {
            leftSample = rightSample = left.runChannel (l);
            return;
        }

        left.unlinkIfLinked();
        right.unlinkIfLinked();

        if (left.oversampling == right.oversampling)
        {
            std::array<float, 2> out;
            runLanes<2> ({ &left, &right }, { l, r }, out);
            leftSample = out[0];
            rightSample = out[1];
            return;
        }

        leftSample = left.runChannel (l);
        rightSample = right.runChannel (r);
    }

    /** processChannels() on two left/right pairs at once, in place: bit for bit
        processChannels (a, b, aLeft, aRight) followed by processChannels (c, d,
        cLeft, cRight). The two pairs' independent chains of stages run side by
        side, which is faster than one pair after the other (a second filter fed
        the first one's previous output, for one). Audio thread. */
    static void processTwoPairs (MultimodeFilter& a, MultimodeFilter& b, float& aLeft, float& aRight,
                                 MultimodeFilter& c, MultimodeFilter& d, float& cLeft, float& cRight) noexcept
    {
        if (a.oversampling != c.oversampling || a.oversampling != b.oversampling || c.oversampling != d.oversampling)
        {
            processChannels (a, b, aLeft, aRight);
            processChannels (c, d, cLeft, cRight);
            return;
        }

        const auto al = std::isfinite (aLeft) ? aLeft : 0.0f, ar = std::isfinite (aRight) ? aRight : 0.0f;
        const auto cl = std::isfinite (cLeft) ? cLeft : 0.0f, cr = std::isfinite (cRight) ? cRight : 0.0f;
        const bool firstShared = canShareWork (a, b, al, ar);
        if (! firstShared)
        {
            a.unlinkIfLinked();
            b.unlinkIfLinked();
        }
        const bool secondShared = canShareWork (c, d, cl, cr);
        if (! secondShared)
        {
            c.unlinkIfLinked();
            d.unlinkIfLinked();
        }

        if (firstShared && secondShared)
        {
            std::array<float, 2> out;
            runLanes<2> ({ &a, &c }, { al, cl }, out);
            aLeft = aRight = out[0];
            cLeft = cRight = out[1];
        }
        else if (firstShared)
        {
            std::array<float, 3> out;
            runLanes<3> ({ &c, &d, &a }, { cl, cr, al }, out);
            cLeft = out[0];
            cRight = out[1];
            aLeft = aRight = out[2];
        }
        else if (secondShared)
        {
            std::array<float, 3> out;
            runLanes<3> ({ &a, &b, &c }, { al, ar, cl }, out);
            aLeft = out[0];
            aRight = out[1];
            cLeft = cRight = out[2];
        }
        else
        {
            std::array<float, 4> out;
            runLanes<4> ({ &a, &b, &c, &d }, { al, ar, cl, cr }, out);
            aLeft = out[0];
            aRight = out[1];
            cLeft = out[2];
            cRight = out[3];
        }
    }

    /** The saturating curve of every stage: 0.515 tanh(g (a + b)) + 0.485 tanh(0.96
        g (a - 0.68 b)) with g = 1 + max(drive, 0), minus its value at a = 0 so that
        0 passes as 0; the bias b makes it asymmetric. */
    static float asymmetricTanhStage (float a, float drive, float bias) noexcept
    {
        const auto g = 1.0f + std::max (drive, 0.0f);
        const StageShape shape{ g, 0.96f * g, bias, 0.68f * bias, 0.0f };
        return shape.curve (a) - shape.curve (0.0f);
    }

    //==============================================================================
    double getSampleRate() const noexcept { return sampleRate; }
    float getProcessRate() const noexcept { return processRate; }
    float getCutoff() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }
    float getFeedback() const noexcept { return feedback; }
    /** The feedback the ladder's loop runs with: the feedback, held below the
        gain at which the loop would oscillate without input. */
    float getLoopFeedback() const noexcept { return loopFeedback; }
    float getStageCoef() const noexcept { return stageCoef; }
    float getInputStageCoef() const noexcept { return inputStageCoef; }
    float getInputSmoothingCoef() const noexcept { return inputSmoothingCoef; }
    int getCombDelay() const noexcept { return combDelay; }
    float getDcCoef() const noexcept { return dcCoef; }
    float getDrive() const noexcept { return drive; }
    float getCharacter() const noexcept { return character; }
    float getCondition() const noexcept { return condition; }
    float getTrim() const noexcept { return trim; }
    int getOversampling() const noexcept { return oversampling; }
    int getModel() const noexcept { return model; }

    /** True while this filter's state is carried by other's because
        processChannels() found them in step (a diagnostic). */
    bool followsStateOf (const MultimodeFilter& other) const noexcept { return stateSource == &other; }

    /** The previous engine-rate input, where the next interpolation starts. */
    float getLastInput() const noexcept { return stateHolder().state.lastInput; }
    /** The 72..130 Hz low-passed input behind the resonance bleed. */
    float getSmoothedInput() const noexcept { return stateHolder().state.smoothedInput; }
    /** Stage state 0..3 (clamped index). */
    float getStageState (int stage) const noexcept
    {
        return stateHolder().state.stageState[(size_t) std::clamp (stage, 0, 3)];
    }

private:
    //==============================================================================
    /** One stage's saturating curve with its gain and bias worked out once per
        setting; offset is the curve's value at 0. */
    struct StageShape
    {
        float gain = 1.0f;                            // g
        float innerGain = 0.96f;                      // 0.96 g
        float bias = 0.0f;                            // b
        float innerBias = 0.0f;                       // 0.68 b
        float offset = 0.0f;                          // curve (0)
        float outerAtZero = 0.0f, innerAtZero = 0.0f; // the two tanh terms at 0

        float curve (float a) const noexcept
        {
            return 0.515f * approx::tanh (gain * (a + bias)) + 0.485f * approx::tanh (innerGain * (a - innerBias));
        }

        float operator() (float a) const noexcept { return curve (a) - offset; }

        /** G times the curve's two terms at a, summed as the vector path does. */
        float weightedTerms (float a, float g) const noexcept
        {
            return approx::tanh (gain * (a + bias)) * (0.515f * g)
                   + approx::tanh (innerGain * (a - innerBias)) * (0.485f * g);
        }

        /** weightedTerms (0, g) to the bit, from the terms kept by setTermsAtZero(). */
        float weightedOffset (float g) const noexcept
        {
            return outerAtZero * (0.515f * g) + innerAtZero * (0.485f * g);
        }

        void setTermsAtZero() noexcept
        {
            outerAtZero = approx::tanh (gain * (0.0f + bias));
            innerAtZero = approx::tanh (innerGain * (0.0f - innerBias));
            offset = 0.0f;
            offset = curve (0.0f);
        }
    };

    /** Everything that moves from sample to sample and that reset() clears, apart
        from the comb ring itself. Plain floats and ints only, no padding, so two
        states compare by their bits. */
    struct RunningState
    {
        std::array<float, 4> stageState{};
        float lastInput = 0.0f;
        float smoothedInput = 0.0f;
        float dcInput = 0.0f;
        float dcOutput = 0.0f;
        std::int32_t combWriteIndex = 0;
        std::int32_t combRingClear = 1; // the ring holds only zeros (untouched since reset)
    };

    //==============================================================================
    void computeParameters (float cutoffHz, float newResonance) noexcept;
    void updateCoefficients() noexcept;
    void updateLoopFeedback (float stageTan, float inputStageTan) noexcept;
    void updateStageShapes() noexcept;
    static bool sameCoefficientInputs (const MultimodeFilter& a, const MultimodeFilter& b) noexcept;
    void copyParametersFrom (const MultimodeFilter& other) noexcept;
    bool holdsWholeRun (const ParameterRun& run) const noexcept;
    void fillRunWithPresent (ParameterRun& run) const noexcept;

    //==============================================================================
    // Processing. The stages of one filter form a chain of dependent tanh() calls,
    // and their latency, not the arithmetic, sets the pace. The "lanes" helpers
    // therefore run N independent filters side by side, stage by stage: every
    // filter computes exactly what it would alone, while the processor overlaps
    // the chains. N = 1 is the single filter.

    float runChannel (float x) noexcept
    {
        std::array<float, 1> out;
        runLanes<1> ({ this }, { x }, out);
        return out[0];
    }

    float processSubStep (float x) noexcept
    {
        std::array<float, 1> out;
        subStepLanes<1> ({ this }, { x }, out);
        return out[0];
    }

#if TARNWELL_HAS_SSE2
    /** Two filters' stages on the four lanes of a vector: filter p's outer and
        inner tanh term in lanes 0 and 1, filter q's in 2 and 3 (q = p for a
        lone filter). The per-stage vectors are built once per engine sample
        and the stage states stay in vectors (p in lane 0, q in lane 2, the
        others held at 0) over the sub-steps: lane by lane the same operations
        as stageTwo(), so the same numbers, without the trips through scalars. */
    struct PairLanes
    {
        MultimodeFilter* p;
        MultimodeFilter* q;
        __m128 bias[4], gain[4], weight[4], offset[4], coef[4], state[4];
        __m128 inputGain, feedbackShape, loopFeedback;

        void load (MultimodeFilter& first, MultimodeFilter& second) noexcept
        {
            p = &first;
            q = &second;
            for (size_t k = 0; k < 4; ++k)
            {
                const auto& a = p->stageShapes[k];
                const auto& b = q->stageShapes[k];
                const auto ga = p->stageCoefFor (k), gb = q->stageCoefFor (k);
                bias[k] = _mm_setr_ps (a.bias, -a.innerBias, b.bias, -b.innerBias);
                gain[k] = _mm_setr_ps (a.gain, a.innerGain, b.gain, b.innerGain);
                weight[k] = _mm_setr_ps (0.515f * ga, 0.485f * ga, 0.515f * gb, 0.485f * gb);
                offset[k] = _mm_setr_ps (a.weightedOffset (ga), 0.0f, b.weightedOffset (gb), 0.0f);
                coef[k] = _mm_setr_ps (ga, 0.0f, gb, 0.0f);
                state[k] = _mm_setr_ps (p->state.stageState[k], 0.0f, q->state.stageState[k], 0.0f);
            }
            inputGain = _mm_setr_ps (p->inputGain, 0.0f, q->inputGain, 0.0f);
            feedbackShape = _mm_setr_ps (p->feedbackShape, 0.0f, q->feedbackShape, 0.0f);
            loopFeedback = _mm_setr_ps (p->loopFeedback, 0.0f, q->loopFeedback, 0.0f);
        }

        /** One sub-step on inputs (p in lane 0, q in lane 2); the stage outputs
            in the same lanes. */
        void subStep (__m128 x, __m128 (&y)[4]) noexcept
        {
            const auto heldLanes = _mm_castsi128_ps (_mm_setr_epi32 (-1, 0, -1, 0));
            const auto& s = state;
            const auto mix =
                _mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.22f), s[2]), _mm_mul_ps (_mm_set1_ps (0.78f), s[3]));
            auto u = _mm_sub_ps (_mm_mul_ps (inputGain, x), _mm_mul_ps (_mm_mul_ps (mix, feedbackShape), loopFeedback));

            for (size_t k = 0; k < 4; ++k)
            {
                const auto in = _mm_shuffle_ps (u, u, _MM_SHUFFLE (2, 2, 0, 0));
                const auto w = _mm_mul_ps (approx::tanh4 (_mm_mul_ps (_mm_add_ps (in, bias[k]), gain[k])), weight[k]);
                const auto sum = _mm_add_ps (w, _mm_shuffle_ps (w, w, _MM_SHUFFLE (2, 3, 0, 1)));
                const auto rest = _mm_add_ps (offset[k], _mm_mul_ps (state[k], coef[k]));
                const auto out = _mm_and_ps (heldLanes, _mm_add_ps (_mm_sub_ps (sum, rest), state[k]));
                state[k] = _mm_add_ps (out, _mm_sub_ps (out, state[k]));
                y[k] = out;
                u = out;
            }
        }

        void store() noexcept
        {
            for (size_t k = 0; k < 4; ++k)
            {
                alignas (16) std::array<float, 4> lanes;
                _mm_store_ps (lanes.data(), state[k]);
                q->state.stageState[k] = lanes[2];
                p->state.stageState[k] = lanes[0];
            }
        }
    };

    /** The output models of a pair's sub-step (stage outputs in lanes 0 and 2
        of each row): on the last sub-step, and on every one for the comb. */
    static void emitOutputs (MultimodeFilter* p, MultimodeFilter* q, bool twoFilters, bool last, float xp, float xq,
                             const std::array<std::array<float, 4>, 4>& lanes, float& yp, float& yq) noexcept
    {
        if (last || p->model == (int) Model::comb)
            yp = p->modelOutput (xp, lanes[0][0], lanes[1][0], lanes[2][0], lanes[3][0]);
        if (twoFilters && (last || q->model == (int) Model::comb))
            yq = q->modelOutput (xq, lanes[0][2], lanes[1][2], lanes[2][2], lanes[3][2]);
    }

#if TARNWELL_AVX_DISPATCH
    /** The sub-steps of two pairs (four filters) with both pairs' vectors side
        by side in the halves of eight-lane vectors: per lane the operations of
        PairLanes::subStep(), so the same numbers. Only where approx::cpuHasAvx. */
    TARNWELL_TARGET_AVX static void runFourOnEightLanes (std::array<PairLanes, 2>& pairs,
                                                         const std::array<MultimodeFilter*, 4>& f,
                                                         const std::array<float, 4>& step, int steps,
                                                         std::array<float, 4>& y) noexcept
    {
        auto& a = pairs[0];
        auto& b = pairs[1];
#define TARNWELL_JOIN(lo, hi) _mm256_insertf128_ps (_mm256_castps128_ps256 (lo), (hi), 1)
        __m256 bias[4], gain[4], weight[4], offset[4], coef[4], state[4];
        for (size_t k = 0; k < 4; ++k)
        {
            bias[k] = TARNWELL_JOIN (a.bias[k], b.bias[k]);
            gain[k] = TARNWELL_JOIN (a.gain[k], b.gain[k]);
            weight[k] = TARNWELL_JOIN (a.weight[k], b.weight[k]);
            offset[k] = TARNWELL_JOIN (a.offset[k], b.offset[k]);
            coef[k] = TARNWELL_JOIN (a.coef[k], b.coef[k]);
            state[k] = TARNWELL_JOIN (a.state[k], b.state[k]);
        }
        const auto inputGain = TARNWELL_JOIN (a.inputGain, b.inputGain);
        const auto feedbackShape = TARNWELL_JOIN (a.feedbackShape, b.feedbackShape);
        const auto loopFeedback = TARNWELL_JOIN (a.loopFeedback, b.loopFeedback);
#undef TARNWELL_JOIN
        const auto heldLanes = _mm256_castsi256_ps (_mm256_setr_epi32 (-1, 0, -1, 0, -1, 0, -1, 0));
        const auto n = (float) steps;

        for (int j = 1; j <= steps; ++j)
        {
            std::array<float, 4> sub;
            for (size_t i = 0; i < 4; ++i)
                sub[i] = f[i]->state.lastInput + step[i] * (float) j / n;

            const auto x = _mm256_setr_ps (sub[0], 0.0f, sub[1], 0.0f, sub[2], 0.0f, sub[3], 0.0f);
            const auto mix = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (0.22f), state[2]),
                                            _mm256_mul_ps (_mm256_set1_ps (0.78f), state[3]));
            auto u = _mm256_sub_ps (_mm256_mul_ps (inputGain, x),
                                    _mm256_mul_ps (_mm256_mul_ps (mix, feedbackShape), loopFeedback));
            alignas (32) std::array<std::array<float, 8>, 4> lanes;

            for (size_t k = 0; k < 4; ++k)
            {
                const auto in = _mm256_shuffle_ps (u, u, _MM_SHUFFLE (2, 2, 0, 0));
                const auto w =
                    _mm256_mul_ps (approx::tanh8 (_mm256_mul_ps (_mm256_add_ps (in, bias[k]), gain[k])), weight[k]);
                const auto sum = _mm256_add_ps (w, _mm256_shuffle_ps (w, w, _MM_SHUFFLE (2, 3, 0, 1)));
                const auto rest = _mm256_add_ps (offset[k], _mm256_mul_ps (state[k], coef[k]));
                const auto out = _mm256_and_ps (heldLanes, _mm256_add_ps (_mm256_sub_ps (sum, rest), state[k]));
                state[k] = _mm256_add_ps (out, _mm256_sub_ps (out, state[k]));
                _mm256_store_ps (lanes[k].data(), out);
                u = out;
            }

            for (size_t c = 0; c < 2; ++c)
            {
                std::array<std::array<float, 4>, 4> half;
                for (size_t k = 0; k < 4; ++k)
                    for (size_t l = 0; l < 4; ++l)
                        half[k][l] = lanes[k][4 * c + l];
                emitOutputs (f[2 * c], f[2 * c + 1], true, j == steps, sub[2 * c], sub[2 * c + 1], half, y[2 * c],
                             y[2 * c + 1]);
            }
        }

        for (size_t k = 0; k < 4; ++k)
        {
            a.state[k] = _mm256_castps256_ps128 (state[k]);
            b.state[k] = _mm256_extractf128_ps (state[k], 1);
        }
    }
#endif

    /** One engine sample through N filters of the same oversampling. */
    template <size_t N>
    static void runLanes (const std::array<MultimodeFilter*, N>& f, const std::array<float, N>& x,
                          std::array<float, N>& out) noexcept
    {
        constexpr size_t numPairs = (N + 1) / 2;
        const auto steps = f[0]->oversampling;
        const auto n = (float) steps;
        std::array<float, N> step, y{};
        std::array<PairLanes, numPairs> pairs;

        for (size_t i = 0; i < N; ++i)
            step[i] = x[i] - f[i]->state.lastInput;
        for (size_t c = 0; c < numPairs; ++c)
            pairs[c].load (*f[2 * c], *f[std::min (2 * c + 1, N - 1)]);

            // The input is interpolated linearly from the previous sample's; the last
            // sub-step's output is the result (no decimation filter), so the output
            // models are worked out for it alone, but for the comb, whose ring takes
            // every sub-step.
#if TARNWELL_AVX_DISPATCH
        if constexpr (N == 4)
            if (approx::cpuHasAvx)
            {
                runFourOnEightLanes (pairs, f, step, steps, y);
                for (auto& pair : pairs)
                    pair.store();
                for (size_t i = 0; i < N; ++i)
                    out[i] = f[i]->finishChannel (x[i], y[i]);
                return;
            }
#endif

        for (int j = 1; j <= steps; ++j)
        {
            std::array<float, N> sub;
            for (size_t i = 0; i < N; ++i)
                sub[i] = f[i]->state.lastInput + step[i] * (float) j / n;

            for (size_t c = 0; c < numPairs; ++c)
            {
                const auto i = 2 * c, k = std::min (2 * c + 1, N - 1);
                __m128 stage[4];
                pairs[c].subStep (_mm_setr_ps (sub[i], 0.0f, sub[k], 0.0f), stage);

                alignas (16) std::array<std::array<float, 4>, 4> lanes;
                for (size_t s = 0; s < 4; ++s)
                    _mm_store_ps (lanes[s].data(), stage[s]);
                emitOutputs (f[i], f[k], k != i, j == steps, sub[i], sub[k], lanes, y[i], y[k]);
            }
        }

        for (auto& pair : pairs)
            pair.store();
        for (size_t i = 0; i < N; ++i)
            out[i] = f[i]->finishChannel (x[i], y[i]);
    }
#else
    /** One engine sample through N filters of the same oversampling. */
    template <size_t N>
    static void runLanes (const std::array<MultimodeFilter*, N>& f, const std::array<float, N>& x,
                          std::array<float, N>& out) noexcept
    {
        const auto steps = f[0]->oversampling;
        const auto n = (float) steps;
        std::array<float, N> step, sub, y{};

        for (size_t i = 0; i < N; ++i)
            step[i] = x[i] - f[i]->state.lastInput;

        // The input is interpolated linearly from the previous sample's; the last
        // sub-step's output is the result (no decimation filter).
        for (int j = 1; j <= steps; ++j)
        {
            for (size_t i = 0; i < N; ++i)
                sub[i] = f[i]->state.lastInput + step[i] * (float) j / n;
            subStepLanes<N> (f, sub, y);
        }

        for (size_t i = 0; i < N; ++i)
            out[i] = f[i]->finishChannel (x[i], y[i]);
    }
#endif

    /** One sub-step of N filters, stage by stage. */
    template <size_t N>
    static void subStepLanes (const std::array<MultimodeFilter*, N>& f, const std::array<float, N>& x,
                              std::array<float, N>& out) noexcept
    {
        std::array<float, N> u, y1, y2, y3, y4;

        // Resonance from the states as they stand before this sub-step.
        for (size_t i = 0; i < N; ++i)
        {
            const auto& m = *f[i];
            const auto& s = m.state.stageState;
            u[i] = m.inputGain * x[i] - (0.22f * s[2] + 0.78f * s[3]) * m.feedbackShape * m.loopFeedback;
        }

        stageLanes<N> (f, 0, u, y1);
        stageLanes<N> (f, 1, y1, y2);
        stageLanes<N> (f, 2, y2, y3);
        stageLanes<N> (f, 3, y3, y4);

        for (size_t i = 0; i < N; ++i)
            out[i] = f[i]->modelOutput (x[i], y1[i], y2[i], y3[i], y4[i]);
    }

    /** Stage k of N filters, two at a time (their four tanh terms side by side):
        each a trapezoidal one-pole of its saturated input with coefficient G,
        v = (curve (in) - s) G, y = s + v, s' = y + v. G is folded into the
        curve's two weights and the offset, so that from the tanh terms to y are
        one multiply and three adds; the offset is taken off as the same sum of
        the same terms at 0, so silence stays exactly silent. */
    template <size_t N>
    static void stageLanes (const std::array<MultimodeFilter*, N>& f, size_t k, const std::array<float, N>& in,
                            std::array<float, N>& out) noexcept
    {
        for (size_t i = 0; i < N; i += 2)
        {
            const auto j = i + 1 < N ? i + 1 : i;
            float second;
            f[i]->stageTwo (*f[j], k, in[i], in[j], out[i], second);
            out[j] = second;
        }

        for (size_t i = 0; i < N; ++i)
        {
            auto& s = f[i]->state.stageState[k];
            s = out[i] + (out[i] - s);
        }
    }

    float stageCoefFor (size_t k) const noexcept { return k == 0 ? inputStageCoef : stageCoef; }

    /** Stage k's output y of this filter for input a and of other for input b,
        without touching the states. */
    void stageTwo (const MultimodeFilter& other, size_t k, float a, float b, float& outThis,
                   float& outOther) const noexcept
    {
        const auto& p = stageShapes[k];
        const auto& q = other.stageShapes[k];
        const auto gp = stageCoefFor (k), gq = other.stageCoefFor (k);
        const auto sp = state.stageState[k], sq = other.state.stageState[k];
        const auto restP = p.weightedOffset (gp) + sp * gp;
        const auto restQ = q.weightedOffset (gq) + sq * gq;
#if TARNWELL_HAS_SSE2
        const auto in = _mm_setr_ps (a, a, b, b);
        const auto bias = _mm_setr_ps (p.bias, -p.innerBias, q.bias, -q.innerBias);
        const auto gain = _mm_setr_ps (p.gain, p.innerGain, q.gain, q.innerGain);
        const auto weight = _mm_setr_ps (0.515f * gp, 0.485f * gp, 0.515f * gq, 0.485f * gq);
        const auto w = _mm_mul_ps (approx::tanh4 (_mm_mul_ps (_mm_add_ps (in, bias), gain)), weight);
        const auto sum = _mm_add_ps (w, _mm_shuffle_ps (w, w, _MM_SHUFFLE (2, 3, 0, 1)));
        const auto y =
            _mm_add_ps (_mm_sub_ps (sum, _mm_setr_ps (restP, 0.0f, restQ, 0.0f)), _mm_setr_ps (sp, 0.0f, sq, 0.0f));
        outThis = _mm_cvtss_f32 (y);
        outOther = _mm_cvtss_f32 (_mm_movehl_ps (y, y));
#else
        outThis = sp + (p.weightedTerms (a, gp) - restP);
        outOther = sq + (q.weightedTerms (b, gq) - restQ);
#endif
    }

    float modelOutput (float x, float y1, float y2, float y3, float y4) noexcept
    {
        const auto lp = 0.7f * y3 + 0.3f * y4;
        const auto bp = std::clamp (1.55f * (y2 - y4), -2.5f, 2.5f);
        const auto hp = x - lp;

        switch (model)
        {
            case (int) Model::lowPass18:
                return y3;
            case (int) Model::ladderLowPass24:
                return y4;
            case (int) Model::highPass:
                return hp;
            case (int) Model::bandPass:
                return 0.72f * bp;
            case (int) Model::notch:
                return 0.78f * x - 0.52f * bp;
            case (int) Model::morph:
                return character < 0.5f ? lp + (bp - lp) * 2.0f * character
                                        : bp + (hp - bp) * (2.0f * character - 1.0f);
            case (int) Model::resonator:
                return (1.35f * feedback + 0.72f) * 0.42f * bp + 0.1f * lp;
            case (int) Model::comb:
                return processComb (x, lp);
            case (int) Model::formant:
                return 0.36f * (1.25f * (y1 - y3) + 0.7f * (y2 - y4)) + 0.42f * lp;
            default:
                return lp;
        }
    }

    /** After the sub-steps: the input memories, the resonance bleed, the output
        gain and the 7 Hz DC blocker. */
    float finishChannel (float x, float y) noexcept
    {
        auto& s = state;
        s.lastInput = x;
        s.smoothedInput += inputSmoothingCoef * (x - s.smoothedInput);

        // The low-pass models let a little of the smoothed input bleed around the
        // resonance, which keeps the bass under a screaming peak.
        if (model == (int) Model::vantorDiodeLowPass || model == (int) Model::lowPass18
            || model == (int) Model::ladderLowPass24 || model == (int) Model::morph)
            y += (drive * 0.03f + 0.018f) * s.smoothedInput * feedback;

        const auto v = (feedback * 0.08f + 1.0f - drive * 0.12f) * y;

        const auto out = v - s.dcInput + dcCoef * s.dcOutput;
        s.dcInput = v;
        s.dcOutput = out;
        return out;
    }

    float processComb (float x, float lp) noexcept
    {
        auto& s = state;
        const auto r = s.combWriteIndex - combDelay < 0 ? s.combWriteIndex - combDelay + combRingSize
                                                        : s.combWriteIndex - combDelay;
        const auto u = combRing[(size_t) r];
        const auto x2 = 0.28f * lp + 0.72f * x;

        combRing[(size_t) s.combWriteIndex] = fastTanh ((0.72f * feedback + 0.2f) * u + x2);
        s.combWriteIndex = (s.combWriteIndex + 1) & (combRingSize - 1);
        s.combRingClear = 0;
        return 0.64f * x2 + 0.62f * u;
    }

    //==============================================================================
    // Sharing the work of a left/right pair.
    const MultimodeFilter& stateHolder() const noexcept { return stateSource != nullptr ? *stateSource : *this; }

    static bool sameSettings (const MultimodeFilter& a, const MultimodeFilter& b) noexcept;
    static bool sameRunningState (const MultimodeFilter& a, const MultimodeFilter& b) noexcept;

    static bool canShareWork (MultimodeFilter& left, MultimodeFilter& right, float l, float r) noexcept
    {
        if (! sameBits (l, r) || ! sameSettings (left, right))
            return false;

        if (right.stateSource == &left)
            return true;

        return tryLink (left, right);
    }

    static bool tryLink (MultimodeFilter& left, MultimodeFilter& right) noexcept;

    void unlinkIfLinked() noexcept
    {
        if (stateFollower != nullptr || stateSource != nullptr)
            unlink();
    }
    void unlink() noexcept;

    static bool sameBits (float a, float b) noexcept
    {
        return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
    }

    //==============================================================================
    double sampleRate = 44100.0;
    float processRate = 88200.0f;
    RunningState state;
    float dcCoef = 0.999f;
    float cutoff = 800.0f;
    float stageCoef = 0.1f;
    float inputStageCoef = 0.14f;
    float resonance = 0.0f;
    float feedback = 0.0f;
    float loopFeedback = 0.0f; // feedback held inside the loop's stable range
    float drive = 0.0f;
    float character = 0.5f;
    float condition = 0.18f;
    float trim = 0.0f;
    int oversampling = 2;

    // Factors of the cutoff that change only with their setting.
    float trimFactor = 1.0f;      // 2^(0.3 trim)
    float conditionFactor = 1.0f; // 1 - 0.03 condition (set in the constructor)
    int model = 0;

    // Worked out from the settings above.
    float inputGain = 1.0f;       // 1 + 2.1 drive
    float feedbackShape = 2.975f; // 2.75 + 0.45 character
    // Small-signal gains of the fed-back mix through the stages' steepest slopes:
    // 0.22 through stages 1-3 and 0.78 through all four.
    double loopGainThird = 0.22;
    double loopGainFourth = 0.78;
    float inputSmoothingCoef = 0.0f; // one-pole of the smoothed input, 72..130 Hz
    std::int32_t combDelay = 2;      // comb delay in sub-steps, 2..4094
    std::array<StageShape, 4> stageShapes;

    // The arguments of the last setParameters(), while nothing else it reads has
    // changed since.
    bool parametersCurrent = false;
    float lastCutoffHz = 0.0f;
    float lastResonance = 0.0f;

    // While stateSource is set, this filter's running state is the one *stateSource
    // holds (and stateSource->stateFollower points back here).
    MultimodeFilter* stateSource = nullptr;
    MultimodeFilter* stateFollower = nullptr;

    std::array<float, combRingSize> combRing{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultimodeFilter)
};

} // namespace tarnwell
