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
#include "engine/dsp/RestTolerance.h"
#include "engine/filters/LadderLanes.h"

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
    processChannels() for a left/right pair, or processChannelsRun() for a pair
    and a ParameterRun of samples). processSample() is one bare sub-step.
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

    /** For every j below length (at most run.length): setParameters (left,
        right, run, j), then processChannels() on inL[j] and inR[j] into outL[j]
        and outR[j], bit for bit. While the pair shares its work (a mono signal,
        the right filter following the left one's state), the stages' states stay
        in registers from sample to sample rather than going through the filters'
        members. The outputs may be the inputs. Audio thread. */
    static void processChannelsRun (MultimodeFilter& left, MultimodeFilter& right, const ParameterRun& run,
                                    const float* inL, const float* inR, float* outL, float* outR, int length) noexcept;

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
        const bool firstShared = shareOrUnlink (a, b, al, ar);
        const bool secondShared = shareOrUnlink (c, d, cl, cr);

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

    /** canShareWork() on a pair and its (finite) inputs; where it cannot share,
        both filters are unlinked. */
    [[gnu::always_inline]] static bool shareOrUnlink (MultimodeFilter& left, MultimodeFilter& right, float l,
                                                      float r) noexcept
    {
        const bool shared = canShareWork (left, right, l, r);
        if (! shared)
        {
            left.unlinkIfLinked();
            right.unlinkIfLinked();
        }
        return shared;
    }

    /** The saturating curve of every stage: 0.515 tanh(g (a + b)) + 0.485 tanh(0.96
        g (a - 0.68 b)) with g = 1 + max(drive, 0), minus its value at a = 0 so that
        0 passes as 0; the bias b makes it asymmetric. */
    static float asymmetricTanhStage (float a, float drive, float bias) noexcept
    {
        const auto g = 1.0f + std::max (drive, 0.0f);
        const StageShape shape{ g, 0.96f * g, bias, 0.68f * bias };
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

    //==============================================================================
    struct RestPoint;
    /** Records in point everything of the filter that moves while it runs, to
        compare with later. Audio thread. */
    void markRestPoint (RestPoint& point) const noexcept;
    /** Whether everything that moves while it runs is still as point holds it
        (see rest::sameState()): running on would then change nothing. */
    bool standsStill (const RestPoint& point) const noexcept;

private:
    //==============================================================================
    /** One stage's saturating curve with its gain and bias worked out once per
        setting; offset is the curve's value at 0. */
    struct StageShape
    {
        float gain = 1.0f;       // g
        float innerGain = 0.96f; // 0.96 g
        float bias = 0.0f;       // b
        float innerBias = 0.0f;  // 0.68 b
        // The two tanh terms at zero input, as the ladder lanes take them apart
        // (outer, inner): tanh = quotient * numerator.
        std::array<float, 2> silentQuotient{}, silentNumerator{};

        float curve (float a) const noexcept
        {
            return 0.515f * approx::tanh (gain * (a + bias)) + 0.485f * approx::tanh (innerGain * (a - innerBias));
        }

        /** The silent terms, from the arguments the ladder lanes give its tanh
            at zero input. */
        void setSilentTerms() noexcept
        {
            ladder::Float4 quotient, numerator;
            ladder::tanhParts (ladder::Float4{ gain * bias, innerGain * -innerBias, 0.0f, 0.0f }, quotient, numerator);
            silentQuotient = { quotient[0], quotient[1] };
            silentNumerator = { numerator[0], numerator[1] };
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

    /** What setParameters() works out, as floats in a fixed order. */
    using MovingCoefficients = std::array<float, 10>;
    MovingCoefficients movingCoefficients() const noexcept;

public:
    /** What moves while the filter runs: the running state and the comb ring,
        what setParameters() works out, and the link of a shared running state. */
    struct RestPoint
    {
        RunningState state;
        MovingCoefficients coefficients{};
        std::int32_t combDelay = 0;
        bool parametersCurrent = false;
        const MultimodeFilter* stateSource = nullptr;
        const MultimodeFilter* stateFollower = nullptr;
        std::array<float, combRingSize> combRing{};
    };

private:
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
        ladder::Ladder<ladder::Float4> lanes;
        const auto in = ladder::Float4{} + x;
        loadLadder (lanes, { this, this }, in);
        ladder::Float4 y[4];
        lanes.subStep (y, false, in);
        storeLadder (lanes, { this, this });
        return modelOutput (x, y[0][0], y[1][0], y[2][0], y[3][0]);
    }

    /** Fills a ladder's lanes with the stage settings and states of its filters
        (a filter may fill several slots: only the first slot's state is kept)
        and begins the first sub-step with input x. The first stage's arguments
        come before the derived vectors, which have time to spare: the
        processor starts ready work oldest first. */
    template <typename V>
    [[gnu::always_inline]] static void loadLadder (ladder::Ladder<V>& lanes,
                                                   const std::array<MultimodeFilter*, ladder::Ladder<V>::numFilters>& f,
                                                   const V& x) noexcept
    {
        V silentQuotient[4], silentNumerator[4];
        for (size_t i = 0; i < f.size(); ++i)
        {
            const auto& m = *f[i];
            const auto outer = (int) (2 * i), inner = outer + 1;
            for (size_t k = 0; k < 4; ++k)
            {
                const auto& shape = m.stageShapes[k];
                lanes.gain[k][outer] = shape.gain;
                lanes.gain[k][inner] = shape.innerGain;
                lanes.bias[k][outer] = shape.bias;
                lanes.bias[k][inner] = -shape.innerBias;
                lanes.coef[k][outer] = lanes.coef[k][inner] = m.stageCoefFor (k);
                lanes.state[k][outer] = lanes.state[k][inner] = m.state.stageState[k];
                silentQuotient[k][outer] = shape.silentQuotient[0];
                silentQuotient[k][inner] = shape.silentQuotient[1];
                silentNumerator[k][outer] = shape.silentNumerator[0];
                silentNumerator[k][inner] = shape.silentNumerator[1];
            }
            lanes.inputGain[outer] = lanes.inputGain[inner] = m.inputGain;
            lanes.loopScale[outer] = lanes.loopScale[inner] = m.feedbackShape * m.loopFeedback;
        }
        lanes.begin (x);
        lanes.derive (silentQuotient, silentNumerator);
    }

    template <typename V>
    [[gnu::always_inline]] static void
    storeLadder (const ladder::Ladder<V>& lanes,
                 const std::array<MultimodeFilter*, ladder::Ladder<V>::numFilters>& f) noexcept
    {
        // Backwards, so that a filter in several slots keeps its first slot's state.
        for (size_t i = f.size(); i-- > 0;)
            for (size_t k = 0; k < 4; ++k)
                f[i]->state.stageState[k] = lanes.state[k][(int) (2 * i)];
    }

    /** The sub-steps of one engine sample on L ladders of V lanes, filter i of
        f in ladder i / perLadder, slot i % perLadder. The input is interpolated
        linearly from the previous sample's; the last sub-step's output is the
        result (no decimation filter), so the output models are worked out for
        it alone, but for the comb, whose ring takes every sub-step. */
    template <typename V, size_t L, size_t N>
    [[gnu::always_inline]] static void runLadders (std::array<ladder::Ladder<V>, L>& ladders,
                                                   const std::array<MultimodeFilter*, N>& f,
                                                   const std::array<float, N>& x, std::array<float, N>& y) noexcept
    {
        constexpr size_t perLadder = (size_t) ladder::Ladder<V>::numFilters;
        static_assert (N <= perLadder * L);
        const auto slot = [&] (size_t c, size_t s) { return std::min (c * perLadder + s, N - 1); };
        const auto steps = f[0]->oversampling;
        const auto n = (float) steps;
        std::array<float, N> step;
        for (size_t i = 0; i < N; ++i)
            step[i] = x[i] - f[i]->state.lastInput;
        const auto subInput = [&] (size_t i, int j) { return f[i]->state.lastInput + step[i] * (float) j / n; };
        // (Filled in place: a lambda returning an eight-lane vector would not
        // share the AVX code's calling convention.)
        const auto fillInputs = [&] (V& v, size_t c, int j)
        {
            for (size_t s = 0; s < perLadder; ++s)
                v[(int) (2 * s)] = v[(int) (2 * s + 1)] = subInput (slot (c, s), j);
        };

        for (size_t c = 0; c < L; ++c)
        {
            V first;
            fillInputs (first, c, 1);
            loadLadder (ladders[c], ladderMembers<V> (f, c), first);
        }

        for (int j = 1; j <= steps; ++j)
            for (size_t c = 0; c < L; ++c)
            {
                V stage[4], next{};
                if (j < steps)
                    fillInputs (next, c, j + 1);
                ladders[c].subStep (stage, j < steps, next);
                for (size_t s = 0; s < perLadder; ++s)
                {
                    const auto i = c * perLadder + s;
                    auto& m = *f[slot (c, s)];
                    if (i < N && (j == steps || m.model == (int) Model::comb))
                    {
                        const auto lane = (int) (2 * s);
                        y[i] = m.modelOutput (subInput (i, j), stage[0][lane], stage[1][lane], stage[2][lane],
                                              stage[3][lane]);
                    }
                }
            }

        for (size_t c = 0; c < L; ++c)
            storeLadder (ladders[c], ladderMembers<V> (f, c));
    }

    /** The filters of ladder c when f fills the ladders in order; the last one
        repeated in the slots past the end of f. */
    template <typename V, size_t N>
    [[gnu::always_inline]] static std::array<MultimodeFilter*, ladder::Ladder<V>::numFilters>
    ladderMembers (const std::array<MultimodeFilter*, N>& f, size_t c) noexcept
    {
        constexpr size_t perLadder = (size_t) ladder::Ladder<V>::numFilters;
        std::array<MultimodeFilter*, perLadder> members;
        for (size_t s = 0; s < perLadder; ++s)
            members[s] = f[std::min (c * perLadder + s, N - 1)];
        return members;
    }

#if TARNWELL_AVX_DISPATCH
    /** Four filters on the eight lanes of AVX vectors: per lane the operations
        of two four-lane ladders, so the same numbers. Only where approx::cpuHasAvx. */
    template <size_t N>
    TARNWELL_TARGET_AVX static void runOnEightLanes (const std::array<MultimodeFilter*, N>& f,
                                                     const std::array<float, N>& x, std::array<float, N>& y) noexcept
    {
        std::array<ladder::Ladder<ladder::Float8>, 1> ladders;
        runLadders (ladders, f, x, y);
    }
#endif

    /** One engine sample through N filters of the same oversampling. */
    template <size_t N>
    static void runLanes (const std::array<MultimodeFilter*, N>& f, const std::array<float, N>& x,
                          std::array<float, N>& out) noexcept
    {
        std::array<float, N> y{};
#if TARNWELL_AVX_DISPATCH
        if constexpr (N > 2)
            if (approx::cpuHasAvx)
            {
                runOnEightLanes (f, x, y);
                for (size_t i = 0; i < N; ++i)
                    out[i] = f[i]->finishChannel (x[i], y[i]);
                return;
            }
#endif
        std::array<ladder::Ladder<ladder::Float4>, (N + 1) / 2> ladders;
        runLadders (ladders, f, x, y);
        for (size_t i = 0; i < N; ++i)
            out[i] = f[i]->finishChannel (x[i], y[i]);
    }

    float stageCoefFor (size_t k) const noexcept { return k == 0 ? inputStageCoef : stageCoef; }

    /** Samples begin..end of a run through this filter alone, its stage states
        kept in a ladder's registers throughout; the result goes to both
        outputs. The parameters of sample begin are set already. */
    void runSharedStretch (const ParameterRun& run, const float* in, float* outL, float* outR, int begin,
                           int end) noexcept;
    template <int steps>
    void runSharedSamples (const ParameterRun& run, const float* in, float* outL, float* outR, int begin,
                           int end) noexcept;
    /** What loadLadder() sets from the coefficients, for sample j of a run after
        its first: the parameters of sample j, the first stage's arguments for
        firstInput, then the derived terms. */
    [[gnu::always_inline]] inline void reloadSharedLadder (ladder::Ladder<ladder::Float4>& lanes,
                                                           const ParameterRun& run, int j, float firstInput,
                                                           const ladder::Float4 (&silentQuotient)[4],
                                                           const ladder::Float4 (&silentNumerator)[4]) noexcept;
    /** The sub-steps of one sample on a ladder loaded for it; subInput (i) is the
        input of sub-step i. Returns the output of the last sub-step. */
    template <int steps, typename SubInput>
    [[gnu::always_inline]] inline float runSharedSubSteps (ladder::Ladder<ladder::Float4>& lanes, bool everySubStep,
                                                           const SubInput& subInput) noexcept;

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
