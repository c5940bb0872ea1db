#include "engine/filters/MultimodeFilter.h"

#include <cstring>
#include <limits>

#include "engine/dsp/Lanes.h"

namespace tarnwell
{
namespace
{
    constexpr float pi = 3.14159265358979f;

    /** clamp() that also sends a NaN setting to a safe value instead of keeping it. */
    float clampSetting (float value, float low, float high, float ifNaN) noexcept
    {
        return std::isnan (value) ? ifNaN : std::clamp (value, low, high);
    }

    /** The comb's delay in samples: one period of the cutoff (from 40 Hz up) at
        the process rate, rounded to the nearest whole sample (halves up),
        2..4094. The same numbers as lround() gives, without the library call
        this used to make every sample: a float quotient plus one half is exact
        in double, and truncating a positive value floors it. The quotient is
        limited first, so no value (NaN included, which gives 2) is converted
        out of range. */
    std::int32_t combDelayFor (float processRate, float cutoffHz) noexcept
    {
        constexpr auto longest = (double) MultimodeFilter::maxCombDelaySamples;
        const auto period = processRate / std::max (cutoffHz, 40.0f);
        const auto limited = period > 0.0f ? std::min ((double) period, longest) : 0.0;
        return std::max ((std::int32_t) (limited + 0.5), (std::int32_t) 2);
    }

    /** t = tan(pi hz / rate) of a trapezoidal one-pole at corner hz; its
        coefficient is G = t / (1 + t). */
    float cornerTan (float hz, float rate) noexcept { return approx::tanSmall (pi * hz / rate); }

    /** The coefficients c0, c1, c2 of LoopStability's quadratic from the stages'
        t and t1, the fed-back taps' gains and the wanted shift sigma, for one
        value (double) or lanes of them: the same operations either way, so the
        same numbers. */
    template <typename T>
    [[gnu::always_inline]] inline void loopStabilityTerms (const T& t, const T& t1, double third, double fourth,
                                                           const T& wantedSigma, T& c0, T& c1, T& c2) noexcept
    {
        // The shift must leave the stages' own poles (-t, -t1) stable.
        const T half = 0.5 * (t1 < t ? t1 : t);
        const T sigma = half < wantedSigma ? half : wantedSigma;

        const T b = t - sigma;
        const T e = t1 - sigma;
        const T h = 1.0 + sigma;
        const T g = (third + fourth) * t - third * sigma;
        const T scale = t1 * t * t;

        // (e + p) (b + p)^3 and scale (h - p) (g + third p), lowest power first.
        const T b2 = b * b;
        const T d0 = e * b2 * b;
        const T d1 = 3.0 * e * b2 + b2 * b;
        const T d2 = 3.0 * (e * b + b2);
        const T d3 = e + 3.0 * b;
        const T n0 = scale * h * g;
        const T n1 = scale * (h * third - g);
        const T n2 = -scale * third;

        // a3 a2 a1 - a4 a1^2 - a3^2 a0 with a_i = d_i + k n_i and a4 = 1.
        c0 = d3 * d2 * d1 - d1 * d1 - d3 * d3 * d0;
        c1 = d3 * (d2 * n1 + n2 * d1) - 2.0 * d1 * n1 - d3 * d3 * n0;
        c2 = d3 * n2 * n1 - n1 * n1;
    }

    /** The resonance loop, taken small-signal around silence, as the quadratic
        in the loop gain k whose first positive root is where the loop stops
        decaying at the wanted rate.

        The stages are trapezoidal one-poles, so in the warped frequency
        s = (1 - z^-1) / (1 + z^-1) each is exactly t / (t + s), t = tan(pi f /
        rate), times the slope of its curve (folded into third and fourth, the
        gains of the two fed-back taps). The loop reads the states from before the sub-step, 2 z^-1 / (1 +
        z^-1) times a stage's output, which in s is the factor (1 - s): it adds
        lag and gain towards Nyquist, which is why the discrete loop rings on by
        itself near the top of the range while the same settings are safe lower
        down. With t of stages 2-4 and t1 of stage 1, the closed loop's
        characteristic polynomial (times t1 t^3) is the quartic

            (t1 + s) (t + s)^3 + k t1 t^2 (1 - s) ((third + fourth) t + third s),

        and the loop decays when its roots lie in the left half plane (the
        bilinear map sends that half plane into the unit disc); at least sigma
        to the left of it, the slowest mode shrinks by about 2 sigma per
        sub-step. Shifted by sigma (s = p - sigma) every coefficient is linear in
        k, and the Routh-Hurwitz condition a3 a2 a1 > a4 a1^2 + a3^2 a0 becomes
        c0 + c1 k + c2 k^2 > 0. Its other conditions cannot fail first: a1 or a2
        reaching zero would already have made that quadratic negative. */
    struct LoopStability
    {
        double c0 = 1.0, c1 = 0.0, c2 = 0.0;

        LoopStability (double t, double t1, double third, double fourth, double sigma) noexcept
        {
            loopStabilityTerms (t, t1, third, fourth, sigma, c0, c1, c2);
        }

        /** True when the loop decays at gain k: k lies below the first positive
            root. No division or root, for the common case. */
        bool decaysAt (double k) const noexcept
        {
            const auto value = c0 + k * (c1 + k * c2);
            // Past the first root the quadratic is negative, or positive again
            // beyond a second positive root (c2 > 0, c1 < 0), where it rises.
            return value > 0.0 && (c2 <= 0.0 || c1 >= 0.0 || c1 + 2.0 * c2 * k < 0.0);
        }

        /** The first positive root: the largest gain at which the loop decays;
            infinity when there is none, 0 when even no feedback fails (which the
            shift's limit rules out). */
        double limit() const noexcept
        {
            constexpr auto none = std::numeric_limits<double>::infinity();

            if (! (c0 > 0.0))
                return 0.0;

            if (c2 == 0.0)
                return c1 < 0.0 ? -c0 / c1 : none;

            const auto discriminant = c1 * c1 - 4.0 * c0 * c2;
            if (discriminant < 0.0)
                return none;

            // The two roots without cancellation: q / c2 and c0 / q.
            const auto q = -0.5 * (c1 + std::copysign (std::sqrt (discriminant), c1));
            auto first = none;
            for (const auto r : { q / c2, c0 / q })
                if (r > 0.0 && r < first)
                    first = r;
            return first;
        }
    };

    /** The loop's feedback where it does not decay at the full gain: held at
        the margin below the first root, or as set where that is lower. */
    float heldLoopFeedback (const LoopStability& loop, float feedback, float feedbackShape) noexcept
    {
        const auto limit = MultimodeFilter::loopGainMargin * loop.limit() / (double) feedbackShape;
        return (double) feedback <= limit ? feedback : (float) limit;
    }
} // namespace

MultimodeFilter::MultimodeFilter()
{
    conditionFactor = 1.0f - 0.03f * condition;
    updateStageShapes();
    // A one-pole between 72 and 130 Hz: smoothing for the construction feedback.
    inputSmoothingCoef =
        1.0f - approx::expSmall (-2.0f * pi * ((1.0f - feedback) * 58.0f + 72.0f) / (float) sampleRate);
    combDelay = combDelayFor (processRate, cutoff);
}

MultimodeFilter::~MultimodeFilter() { unlink(); }

//==============================================================================
void MultimodeFilter::prepare (double newSampleRate) noexcept
{
    setSampleRate (newSampleRate);
    dcCoef = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * dcBlockerHz / sampleRate);
    reset();
}

void MultimodeFilter::setSampleRate (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);
    parametersCurrent = false;
    updateCoefficients();
}

void MultimodeFilter::reset() noexcept
{
    unlink();

    if (state.combRingClear == 0)
        combRing.fill (0.0f);

    state = RunningState{};
}

//==============================================================================
// The engine hands every setting over once per block, mostly unchanged. A
// setting that keeps its value leaves everything worked out from it as it is,
// so the setters return at once rather than work the same numbers out again.

void MultimodeFilter::setDrive (float newDrive) noexcept
{
    const auto value = clampSetting (newDrive, 0.0f, 1.0f, 0.0f);
    if (sameBits (value, drive))
        return;

    drive = value;
    parametersCurrent = false;
    updateStageShapes();
    // The drive steepens the stages, which moves the loop's stable range.
    updateCoefficients();
}

void MultimodeFilter::setCharacter (float newCharacter) noexcept
{
    const auto value = clampSetting (newCharacter, 0.0f, 1.0f, 0.5f);
    if (sameBits (value, character))
        return;

    character = value;
    parametersCurrent = false;
    updateStageShapes();
    updateCoefficients();
}

void MultimodeFilter::setCondition (float newCondition) noexcept
{
    const auto value = clampSetting (newCondition, 0.0f, 1.0f, 0.0f);
    if (sameBits (value, condition))
        return;

    condition = value;
    conditionFactor = 1.0f - 0.03f * condition;
    parametersCurrent = false;
    updateStageShapes();
    updateCoefficients();
}

void MultimodeFilter::setTrim (float newTrim) noexcept
{
    const auto value = clampSetting (newTrim, -1.0f, 1.0f, 0.0f);
    if (sameBits (value, trim))
        return;

    trim = value;
    trimFactor = std::exp2 (0.3f * trim);
    parametersCurrent = false;
}

void MultimodeFilter::setOversampling (int factor) noexcept
{
    const auto value = factor < 2 ? 1 : (factor < 4 ? 2 : 4);
    if (value == oversampling)
        return;

    oversampling = value;
    parametersCurrent = false;
    updateCoefficients();
}

void MultimodeFilter::computeParameters (float cutoffHz, float newResonance) noexcept
{
    const auto sr = (float) sampleRate;

    // The trim moves the cutoff by up to 0.3 octave (trimFactor = 2^(0.3 trim));
    // condition pulls it down by up to 3 % (conditionFactor = 1 - 0.03 condition),
    // like a worn part.
    const auto f0 = trimFactor * cutoffHz * conditionFactor;
    // Written as "at least the floor" so that a NaN cutoff lands on the floor.
    cutoff = f0 >= minCutoffHz ? std::min (f0, 0.38f * sr) : minCutoffHz;
    resonance = newResonance > 0.0f ? std::min (newResonance, maxResonance) : 0.0f;

    updateCoefficients();
    lastCutoffHz = cutoffHz;
    lastResonance = newResonance;
    parametersCurrent = true;
}

bool MultimodeFilter::sameCoefficientInputs (const MultimodeFilter& a, const MultimodeFilter& b) noexcept
{
    // Everything computeParameters() reads besides its two arguments.
    return a.sampleRate == b.sampleRate && a.oversampling == b.oversampling && sameBits (a.trim, b.trim)
           && sameBits (a.condition, b.condition) && sameBits (a.character, b.character) && sameBits (a.drive, b.drive);
}

void MultimodeFilter::copyParametersFrom (const MultimodeFilter& other) noexcept
{
    // Everything computeParameters() and updateCoefficients() write.
    cutoff = other.cutoff;
    resonance = other.resonance;
    processRate = other.processRate;
    stageCoef = other.stageCoef;
    inputStageCoef = other.inputStageCoef;
    feedback = other.feedback;
    loopFeedback = other.loopFeedback;
    inputSmoothingCoef = other.inputSmoothingCoef;
    combDelay = other.combDelay;
    lastCutoffHz = other.lastCutoffHz;
    lastResonance = other.lastResonance;
    parametersCurrent = other.parametersCurrent;
}

//==============================================================================
// Coefficients for a run of samples. While the cutoff glides it moves every
// sample, and working the coefficients out one sample at a time (two tangent
// series, the loop's stability quadratic and an exponential, all in double)
// costs a good share of the filter itself. The samples of a run do not depend
// on each other, so they go through side by side on vector lanes. Every lane
// does the very operations of the per-sample path in the same order, without
// fused multiply-adds, so the numbers are the same to the bit. The rare lanes
// whose loop needs its limit, or whose smoothing exponent leaves the series'
// range (rates below about 13 kHz), finish on the scalar code.

namespace
{
    /** What the coefficients of a run share, each worked out as
        computeParameters() and updateCoefficients() do. */
    struct RunInputs
    {
        float trimFactor, conditionFactor, cutoffCeiling, resonance, engineRate;
        float processRate, stageFloor, stageCeiling, inputCeiling, inputFactor, feedbackShape;
        double sigma, third, fourth;
    };

#if TARNWELL_HAS_SSE2 && defined(__GNUC__)
#define TARNWELL_RUN_LANES 1
#define TARNWELL_LANES_INLINE [[gnu::always_inline]] inline

    /** N floats, doubles and float-sized masks as GNU vectors, whose operators
        work lane by lane, each rounded as its scalar counterpart. The helpers
        below take vectors by reference: no vector wider than the baseline's
        registers crosses a call, whose convention would depend on AVX. */
    template <int N>
    struct Lanes;

    template <>
    struct Lanes<2>
    {
        typedef float F __attribute__ ((vector_size (8)));
        typedef double D __attribute__ ((vector_size (16)));
        typedef std::int32_t I __attribute__ ((vector_size (8)));
    };

    template <>
    struct Lanes<4>
    {
        typedef float F __attribute__ ((vector_size (16)));
        typedef double D __attribute__ ((vector_size (32)));
        typedef std::int32_t I __attribute__ ((vector_size (16)));
    };

    /** std::sqrt() of every lane (correctly rounded, as the scalar one). */
    template <class F>
    TARNWELL_LANES_INLINE void sqrtLanes (F& x) noexcept
    {
        if constexpr (sizeof (F) == sizeof (lanes4::Float4))
        {
            x = (F) lanes4::sqrt ((lanes4::Float4) x);
        }
        else
        {
            typedef float Wide __attribute__ ((vector_size (16)));
            const Wide wide = __builtin_shufflevector (x, x, 0, 1, 0, 1);
            const auto root = (Wide) lanes4::sqrt (wide);
            x = __builtin_shufflevector (root, root, 0, 1);
        }
    }

    /** True when every lane of a mask is set. */
    template <class I>
    TARNWELL_LANES_INLINE bool allLanes (const I& mask) noexcept
    {
        if constexpr (sizeof (I) == sizeof (lanes4::Float4))
            return lanes4::signBits ((lanes4::Float4) mask) == 15;
        else
            return (mask[0] & mask[1]) != 0;
    }

    template <class Vector, class Value, std::size_t size>
    TARNWELL_LANES_INLINE void loadLanes (const std::array<Value, size>& from, std::size_t start, Vector& v) noexcept
    {
        std::memcpy (&v, from.data() + start, sizeof v);
    }

    template <class Vector, class Value, std::size_t size>
    TARNWELL_LANES_INLINE void storeLanes (std::array<Value, size>& to, std::size_t start, const Vector& v) noexcept
    {
        std::memcpy (to.data() + start, &v, sizeof v);
    }

    /** The tangents of a run, from its second pass to its third. */
    struct RunTangents
    {
        std::array<float, MultimodeFilter::ParameterRun::maxLength> stage, inputStage;
    };

    /** cornerTan() of a corner kept between the stages' floor and ceiling. */
    template <int N>
    TARNWELL_LANES_INLINE void cornerTanLanes (const typename Lanes<N>::F& hz, const RunInputs& in,
                                               typename Lanes<N>::F& result) noexcept
    {
        using F = typename Lanes<N>::F;
        using D = typename Lanes<N>::D;
        const F corner = hz < in.stageFloor ? in.stageFloor : (in.stageCeiling < hz ? in.stageCeiling : hz);
        const D a = __builtin_convertvector(pi * corner / in.processRate, D);
        const D s = a * a;

        D sine = {}, cosine = {};
        for (const auto c : approx::seriesTerms::sine)
            sine = sine * s + c;
        for (const auto c : approx::seriesTerms::cosine)
            cosine = cosine * s + c;
        sine *= a;
        result = __builtin_convertvector(sine / cosine, F);
    }

    /** The input smoothing's coefficient (the exponential of expSmall(),
        the library's where the exponent leaves the series' range). */
    template <int N>
    TARNWELL_LANES_INLINE void smoothingLanes (const typename Lanes<N>::F& feedback, const RunInputs& in,
                                               typename Lanes<N>::F& coef) noexcept
    {
        using D = typename Lanes<N>::D;
        const typename Lanes<N>::F x = -2.0f * pi * ((1.0f - feedback) * 58.0f + 72.0f) / in.engineRate;

        const D a = __builtin_convertvector(x, D);
        const auto& c = approx::seriesTerms::exp;
        D sum = D{} + c[0];
        for (std::size_t i = 1; i < std::size (c); ++i)
            sum = sum * a + c[i];
        coef = 1.0f - __builtin_convertvector(sum, typename Lanes<N>::F);

        if (! allLanes ((x >= -0.0625f) & (x <= 0.0625f)))
            for (int i = 0; i < N; ++i)
                coef[i] = 1.0f - approx::expSmall (x[i]);
    }

    /** combDelayFor() on every lane. */
    template <int N>
    TARNWELL_LANES_INLINE void combDelayLanes (const typename Lanes<N>::F& cutoff, const RunInputs& in,
                                               typename Lanes<N>::I& delay) noexcept
    {
        using D = typename Lanes<N>::D;
        constexpr auto longest = (double) MultimodeFilter::maxCombDelaySamples;
        const auto period = __builtin_convertvector(in.processRate / (cutoff < 40.0f ? 40.0f : cutoff), D);
        const D limited = period > 0.0 ? (longest < period ? longest : period) : 0.0;
        const auto rounded = __builtin_convertvector(limited + 0.5, typename Lanes<N>::I);
        delay = rounded < 2 ? 2 : rounded;
    }

    /** First pass: the cutoff and all that follows from it but the tangents. */
    template <int N>
    TARNWELL_LANES_INLINE void cutoffLanes (const RunInputs& in, MultimodeFilter::ParameterRun& run,
                                            std::size_t start) noexcept
    {
        using F = typename Lanes<N>::F;
        F hz;
        loadLanes (run.cutoffHz, start, hz);

        // As computeParameters(): a NaN cutoff lands on the floor.
        const F f0 = in.trimFactor * hz * in.conditionFactor;
        constexpr auto lowest = MultimodeFilter::minCutoffHz;
        const F cutoff = f0 >= lowest ? (in.cutoffCeiling < f0 ? in.cutoffCeiling : f0) : lowest;

        F root = cutoff / 4800.0f;
        sqrtLanes (root);
        const F feedback = (0.62f + 0.38f * (root < 0.0f ? 0.0f : (1.0f < root ? 1.0f : root))) * in.resonance;

        F smoothing;
        typename Lanes<N>::I delay;
        smoothingLanes<N> (feedback, in, smoothing);
        combDelayLanes<N> (cutoff, in, delay);

        storeLanes (run.cutoff, start, cutoff);
        storeLanes (run.feedback, start, feedback);
        storeLanes (run.inputSmoothingCoef, start, smoothing);
        storeLanes (run.combDelay, start, delay);
    }

    /** Second pass: both stage corners' tangents and coefficients. */
    template <int N>
    TARNWELL_LANES_INLINE void tangentLanes (const RunInputs& in, MultimodeFilter::ParameterRun& run,
                                             RunTangents& tangents, std::size_t start) noexcept
    {
        using F = typename Lanes<N>::F;
        F cutoff, stageTan, inputStageTan;
        loadLanes (run.cutoff, start, cutoff);

        const F inputCorner = in.inputFactor * cutoff;
        cornerTanLanes<N> (cutoff, in, stageTan);
        cornerTanLanes<N> (inputCorner < in.inputCeiling ? inputCorner : in.inputCeiling, in, inputStageTan);

        storeLanes (tangents.stage, start, stageTan);
        storeLanes (tangents.inputStage, start, inputStageTan);
        storeLanes (run.stageCoef, start, stageTan / (1.0f + stageTan));
        storeLanes (run.inputStageCoef, start, inputStageTan / (1.0f + inputStageTan));
    }

    /** Third pass: the loop's feedback, as updateLoopFeedback() holds it. Where
        the loop decays at the full gain (LoopStability::decaysAt()) it runs
        as set; the other lanes take the scalar path to the limit. */
    template <int N>
    TARNWELL_LANES_INLINE void loopFeedbackLanes (const RunInputs& in, MultimodeFilter::ParameterRun& run,
                                                  const RunTangents& tangents, std::size_t start) noexcept
    {
        using F = typename Lanes<N>::F;
        using D = typename Lanes<N>::D;
        F stageTan, inputStageTan, feedback;
        loadLanes (tangents.stage, start, stageTan);
        loadLanes (tangents.inputStage, start, inputStageTan);
        loadLanes (run.feedback, start, feedback);

        const D t = __builtin_convertvector(stageTan, D);
        const D t1 = __builtin_convertvector(inputStageTan, D);
        const auto third = in.third, fourth = in.fourth;
        const D wantedSigma = D{} + in.sigma;
        D c0, c1, c2;
        loopStabilityTerms (t, t1, third, fourth, wantedSigma, c0, c1, c2);

        const D k = (double) in.feedbackShape * __builtin_convertvector(feedback, D) / MultimodeFilter::loopGainMargin;
        const D value = c0 + k * (c1 + k * c2);
        const auto decays = (value > 0.0) & ((c2 <= 0.0) | (c1 >= 0.0) | (c1 + 2.0 * c2 * k < 0.0));
        const auto settled = (feedback <= 0.0f) | __builtin_convertvector(decays, typename Lanes<N>::I);
        storeLanes (run.loopFeedback, start, feedback);

        if (! allLanes (settled))
            for (int i = 0; i < N; ++i)
                if (! settled[i])
                    run.loopFeedback[start + (std::size_t) i] = heldLoopFeedback (
                        LoopStability (t[i], t1[i], third, fourth, in.sigma), feedback[i], in.feedbackShape);
    }

    /** The whole run in three passes, each over independent groups of N
        samples, so that the processor overlaps the groups' long chains. */
    template <int N>
    TARNWELL_LANES_INLINE void computeRun (const RunInputs& in, MultimodeFilter::ParameterRun& run) noexcept
    {
        const auto length = (std::size_t) run.length;
        RunTangents tangents;
        for (std::size_t start = 0; start < length; start += N)
            cutoffLanes<N> (in, run, start);
        for (std::size_t start = 0; start < length; start += N)
            tangentLanes<N> (in, run, tangents, start);
        for (std::size_t start = 0; start < length; start += N)
            loopFeedbackLanes<N> (in, run, tangents, start);
    }

    void computeRunOnTwoLanes (const RunInputs& in, MultimodeFilter::ParameterRun& run) noexcept
    {
        computeRun<2> (in, run);
    }

#if TARNWELL_AVX_DISPATCH
    TARNWELL_TARGET_AVX void computeRunOnFourLanes (const RunInputs& in, MultimodeFilter::ParameterRun& run) noexcept
    {
        computeRun<4> (in, run);
    }
#endif
#else
#define TARNWELL_RUN_LANES 0
#endif
} // namespace

void MultimodeFilter::computeParameterRun (const MultimodeFilter& left, const MultimodeFilter& right,
                                           const float* cutoffHz, int length, float newResonance, ParameterRun& run,
                                           RunLanes lanes) noexcept
{
    const auto n = (size_t) std::clamp (length, 1, ParameterRun::maxLength);
    run.length = (int) n;
    run.rightShares = sameCoefficientInputs (left, right);
    run.resonanceArgument = newResonance;
    std::copy (cutoffHz, cutoffHz + n, run.cutoffHz.begin());
    // The lanes past the end compute a copy of the last sample.
    std::fill (run.cutoffHz.begin() + (std::ptrdiff_t) n,
               run.cutoffHz.begin() + (std::ptrdiff_t) ((n + 3) & ~(size_t) 3), cutoffHz[n - 1]);

    run.perSample = lanes == RunLanes::perSample || ! TARNWELL_RUN_LANES;
    if (run.perSample)
        return;

    if (left.holdsWholeRun (run))
    {
        left.fillRunWithPresent (run);
        return;
    }

#if TARNWELL_RUN_LANES
    const auto sr = (float) left.sampleRate;
    RunInputs in;
    in.trimFactor = left.trimFactor;
    in.conditionFactor = left.conditionFactor;
    in.cutoffCeiling = 0.38f * sr;
    in.resonance = newResonance > 0.0f ? std::min (newResonance, maxResonance) : 0.0f;
    in.engineRate = sr;
    in.processRate = (float) ((double) left.oversampling * left.sampleRate);
    in.stageCeiling = 0.38f * in.processRate;
    in.stageFloor = std::min (5.0f, in.stageCeiling);
    in.inputCeiling = 0.36f * in.processRate;
    in.inputFactor = 1.55f + 0.24f * left.character + 0.06f * left.condition;
    in.feedbackShape = left.feedbackShape;
    in.sigma = loopDecayPerSecond / (2.0 * (double) in.processRate);
    in.third = left.loopGainThird;
    in.fourth = left.loopGainFourth;
    run.resonance = in.resonance;
    run.processRate = in.processRate;

#if TARNWELL_AVX_DISPATCH
    if (approx::cpuHasAvx && lanes != RunLanes::two)
    {
        computeRunOnFourLanes (in, run);
        return;
    }
#endif
    computeRunOnTwoLanes (in, run);
#endif
}

bool MultimodeFilter::holdsWholeRun (const ParameterRun& run) const noexcept
{
    if (! parametersCurrent || ! sameBits (run.resonanceArgument, lastResonance))
        return false;

    for (int j = 0; j < run.length; ++j)
        if (! sameBits (run.cutoffHz[(size_t) j], lastCutoffHz))
            return false;
    return true;
}

void MultimodeFilter::fillRunWithPresent (ParameterRun& run) const noexcept
{
    run.resonance = resonance;
    run.processRate = processRate;
    const auto n = (size_t) run.length;
    std::fill_n (run.cutoff.begin(), n, cutoff);
    std::fill_n (run.stageCoef.begin(), n, stageCoef);
    std::fill_n (run.inputStageCoef.begin(), n, inputStageCoef);
    std::fill_n (run.feedback.begin(), n, feedback);
    std::fill_n (run.loopFeedback.begin(), n, loopFeedback);
    std::fill_n (run.inputSmoothingCoef.begin(), n, inputSmoothingCoef);
    std::fill_n (run.combDelay.begin(), n, combDelay);
}

//==============================================================================
void MultimodeFilter::updateCoefficients() noexcept
{
    processRate = (float) ((double) oversampling * sampleRate);

    // Every corner stays at or below 0.38 of the process rate, so tan() never
    // gets near pi/2. At rates below about 13 Hz the usual 5 Hz floor would pass
    // that ceiling: the floor then gives way to the ceiling.
    const auto limit = 0.38f * processRate;
    const auto floorHz = std::min (5.0f, limit);

    const auto stageTan = cornerTan (std::clamp (cutoff, floorHz, limit), processRate);
    stageCoef = stageTan / (1.0f + stageTan);

    // The input stage's corner sits 1.55..1.85 times higher than the others'.
    const auto f1 = std::min (0.36f * processRate, (1.55f + 0.24f * character + 0.06f * condition) * cutoff);
    const auto inputStageTan = cornerTan (std::clamp (f1, floorHz, limit), processRate);
    inputStageCoef = inputStageTan / (1.0f + inputStageTan);

    // The loop gain falls to 62 % at low cutoffs, where the ladder would
    // otherwise self-oscillate first.
    feedback = (0.62f + 0.38f * std::clamp (std::sqrt (cutoff / 4800.0f), 0.0f, 1.0f)) * resonance;
    updateLoopFeedback (stageTan, inputStageTan);

    // Smoothing of the input for the resonance bleed: 130 Hz without feedback
    // down to 72 Hz at full feedback.
    inputSmoothingCoef =
        1.0f - approx::expSmall (-2.0f * pi * ((1.0f - feedback) * 58.0f + 72.0f) / (float) sampleRate);

    // One period of the cutoff at the process rate, from 40 Hz up; the ring holds
    // at most 4094 samples of delay.
    combDelay = combDelayFor (processRate, cutoff);
}

void MultimodeFilter::updateLoopFeedback (float stageTan, float inputStageTan) noexcept
{
    // Where the loop is safe, as it is over most of the range at moderate drive,
    // the feedback runs unchanged, to the bit. Near DC z = 1 + 2 s, so a decay
    // rate per second is a shift of rate / (2 processRate) in s.
    if (feedback <= 0.0f)
    {
        loopFeedback = feedback;
        return;
    }

    const LoopStability loop ((double) stageTan, (double) inputStageTan, loopGainThird, loopGainFourth,
                              loopDecayPerSecond / (2.0 * (double) processRate));
    const auto gain = (double) feedbackShape * (double) feedback;

    if (loop.decaysAt (gain / loopGainMargin))
    {
        loopFeedback = feedback;
        return;
    }

    loopFeedback = heldLoopFeedback (loop, feedback, feedbackShape);
}

void MultimodeFilter::updateStageShapes() noexcept
{
    const auto bias = 0.012f * condition + 0.0035f;

    // Drive and bias of each stage: the input stage saturates hardest, and the
    // asymmetry fades along the ladder.
    const std::array<float, 4> stageDrive{ 0.16f + 0.72f * drive + 0.18f * character, 0.05f + 0.18f * drive,
                                           0.05f + 0.2f * drive, 0.05f + 0.22f * drive };
    const std::array<float, 4> stageBias{ bias, 0.55f * bias, 0.42f * bias, 0.32f * bias };

    for (size_t i = 0; i < stageShapes.size(); ++i)
    {
        auto& shape = stageShapes[i];
        shape.gain = 1.0f + std::max (stageDrive[i], 0.0f);
        shape.innerGain = 0.96f * shape.gain;
        shape.bias = stageBias[i];
        shape.innerBias = 0.68f * stageBias[i];
        shape.setSilentTerms();
    }

    inputGain = 1.0f + 2.1f * drive;
    feedbackShape = 2.75f + 0.45f * character;

    // No curve is steeper than 0.515 g + 0.485 x 0.96 g (both tanh terms at their
    // steepest), which it nearly is at zero. Around any other operating point (an
    // offset at the input, a loud signal) the stages are flatter, so a loop that
    // decays at these slopes decays there too.
    std::array<double, 4> slope{};
    for (size_t i = 0; i < stageShapes.size(); ++i)
        slope[i] = 0.515 * (double) stageShapes[i].gain + 0.485 * (double) stageShapes[i].innerGain;

    const auto throughThree = slope[0] * slope[1] * slope[2];
    loopGainThird = 0.22 * throughThree;
    loopGainFourth = 0.78 * throughThree * slope[3];
}

//==============================================================================
// A run of samples through a left/right pair. Sample by sample, the ladder's
// states would leave the registers at the end of every sample and be loaded
// back, lane by lane, at the start of the next one, right on the chain of
// dependent stages. While the pair shares its work, the states stay in a ladder
// that lives through the whole stretch instead; from sample to sample only the
// coefficients change, and the vectors worked out from them do not depend on
// the states, so the processor prepares them beside the chain. The lanes do
// the very operations of runChannel(), so the numbers are the same to the bit.

void MultimodeFilter::processChannelsRun (MultimodeFilter& left, MultimodeFilter& right, const ParameterRun& run,
                                          const float* inL, const float* inR, float* outL, float* outR,
                                          int length) noexcept
{
    jassert (&left != &right && length <= run.length);
    const auto finite = [] (float x) { return std::isfinite (x) ? x : 0.0f; };
    const auto mono = [&] (int j) { return sameBits (finite (inL[j]), finite (inR[j])); };
    // Only when both filters take their numbers from the run are their
    // settings as alike at every sample of it as at the first.
    const bool mayShare = ! run.perSample && run.rightShares;

    for (int j = 0; j < length;)
    {
        setParameters (left, right, run, j);

        // canShareWork() with the link already made: the pair stays shared
        // for as long as the signal stays mono.
        if (mayShare && right.stateSource == &left && mono (j) && sameSettings (left, right))
        {
            auto end = j + 1;
            while (end < length && mono (end))
                ++end;
            left.runSharedStretch (run, inL, outL, outR, j, end);
            right.setParameters (run, end - 1);
            j = end;
            continue;
        }

        float l = inL[j], r = inR[j];
        processChannels (left, right, l, r);
        outL[j] = l;
        outR[j] = r;
        ++j;
    }
}

void MultimodeFilter::runSharedStretch (const ParameterRun& run, const float* in, float* outL, float* outR, int begin,
                                        int end) noexcept
{
    if (oversampling == 1)
        runSharedSamples<1> (run, in, outL, outR, begin, end);
    else if (oversampling == 2)
        runSharedSamples<2> (run, in, outL, outR, begin, end);
    else
        runSharedSamples<4> (run, in, outL, outR, begin, end);
}

void MultimodeFilter::reloadSharedLadder (ladder::Ladder<ladder::Float4>& lanes, const ParameterRun& run, int j,
                                          float firstInput, const ladder::Float4 (&silentQuotient)[4],
                                          const ladder::Float4 (&silentNumerator)[4]) noexcept
{
    using V = ladder::Float4;
    const auto lanesOf = [] (float v) { return V{ v, v, v, v }; };
    setParameters (run, j);
    for (size_t k = 0; k < 4; ++k)
        lanes.coef[k] = lanesOf (stageCoefFor (k));
    lanes.loopScale = lanesOf (feedbackShape * loopFeedback);
    lanes.begin (lanesOf (firstInput));
    lanes.derive (silentQuotient, silentNumerator);
}

template <int steps, typename SubInput>
float MultimodeFilter::runSharedSubSteps (ladder::Ladder<ladder::Float4>& lanes, bool everySubStep,
                                          const SubInput& subInput) noexcept
{
    using V = ladder::Float4;
    float y = 0.0f;
    for (int i = 1; i <= steps; ++i)
    {
        V stage[4], next{};
        if (i < steps)
        {
            const auto v = subInput (i + 1);
            next = V{ v, v, v, v };
        }
        lanes.subStep (stage, i < steps, next);
        if (i == steps || everySubStep)
            y = modelOutput (subInput (i), stage[0][0], stage[1][0], stage[2][0], stage[3][0]);
    }
    return y;
}

template <int steps>
void MultimodeFilter::runSharedSamples (const ParameterRun& run, const float* in, float* outL, float* outR, int begin,
                                        int end) noexcept
{
    using V = ladder::Float4;
    // A local whose address never leaves this function (its helpers are
    // inlined), so that no store through the filter or the outputs can touch
    // it: its states can stay in registers.
    ladder::Ladder<V> lanes;
    const auto pairsOf = [] (const std::array<float, 2>& v) { return V{ v[0], v[1], v[0], v[1] }; };

    // The silent terms, as loadLadder() lays them out: fixed with the settings.
    V silentQuotient[4], silentNumerator[4];
    for (size_t k = 0; k < 4; ++k)
    {
        silentQuotient[k] = pairsOf (stageShapes[k].silentQuotient);
        silentNumerator[k] = pairsOf (stageShapes[k].silentNumerator);
    }

    const auto n = (float) steps;
    const bool everySubStep = model == (int) Model::comb;
    for (int j = begin; j < end; ++j)
    {
        // runLadders() for one filter.
        const auto x = std::isfinite (in[j]) ? in[j] : 0.0f;
        const auto last = state.lastInput;
        const auto step = x - last;
        const auto subInput = [&] (int i) { return last + step * (float) i / n; };

        if (j == begin)
        {
            const auto v = subInput (1);
            loadLadder (lanes, { this, this }, V{ v, v, v, v });
        }
        else
            reloadSharedLadder (lanes, run, j, subInput (1), silentQuotient, silentNumerator);

        const auto out = finishChannel (x, runSharedSubSteps<steps> (lanes, everySubStep, subInput));
        outL[j] = out;
        outR[j] = out;
    }

    storeLadder (lanes, { this, this });
}

//==============================================================================
bool MultimodeFilter::sameSettings (const MultimodeFilter& a, const MultimodeFilter& b) noexcept
{
    // Everything runChannel() and processSubStep() read apart from the running
    // state: the settings and all that is worked out from them.
    const auto same = [] (float x, float y) { return sameBits (x, y); };

    bool shapesSame = true;
    for (size_t i = 0; i < a.stageShapes.size(); ++i)
    {
        const auto& p = a.stageShapes[i];
        const auto& q = b.stageShapes[i];
        shapesSame = shapesSame && same (p.gain, q.gain) && same (p.innerGain, q.innerGain) && same (p.bias, q.bias)
                     && same (p.innerBias, q.innerBias);
    }

    return shapesSame && a.oversampling == b.oversampling && a.model == b.model && a.combDelay == b.combDelay
           && same (a.dcCoef, b.dcCoef) && same (a.stageCoef, b.stageCoef) && same (a.inputStageCoef, b.inputStageCoef)
           && same (a.feedback, b.feedback) && same (a.loopFeedback, b.loopFeedback) && same (a.drive, b.drive)
           && same (a.character, b.character) && same (a.inputGain, b.inputGain)
           && same (a.feedbackShape, b.feedbackShape) && same (a.inputSmoothingCoef, b.inputSmoothingCoef);
}

bool MultimodeFilter::sameRunningState (const MultimodeFilter& a, const MultimodeFilter& b) noexcept
{
    const auto& p = a.state;
    const auto& q = b.state;

    for (size_t i = 0; i < p.stageState.size(); ++i)
        if (! sameBits (p.stageState[i], q.stageState[i]))
            return false;

    return sameBits (p.lastInput, q.lastInput) && sameBits (p.smoothedInput, q.smoothedInput)
           && sameBits (p.dcInput, q.dcInput) && sameBits (p.dcOutput, q.dcOutput)
           && p.combWriteIndex == q.combWriteIndex;
}

//==============================================================================
MultimodeFilter::MovingCoefficients MultimodeFilter::movingCoefficients() const noexcept
{
    // Everything computeParameters() and updateCoefficients() write, but the comb delay.
    return { cutoff,   resonance,    processRate,        stageCoef,    inputStageCoef,
             feedback, loopFeedback, inputSmoothingCoef, lastCutoffHz, lastResonance };
}

void MultimodeFilter::markRestPoint (RestPoint& point) const noexcept
{
    point.state = state;
    point.coefficients = movingCoefficients();
    point.combDelay = combDelay;
    point.parametersCurrent = parametersCurrent;
    point.stateSource = stateSource;
    point.stateFollower = stateFollower;
    point.combRing = combRing;
}

bool MultimodeFilter::standsStill (const RestPoint& point) const noexcept
{
    const auto& p = point.state;
    const std::array<float, 4> now{ state.lastInput, state.smoothedInput, state.dcInput, state.dcOutput };
    const std::array<float, 4> then{ p.lastInput, p.smoothedInput, p.dcInput, p.dcOutput };
    if (! rest::sameStates (state.stageState, p.stageState) || ! rest::sameStates (now, then)
        || state.combWriteIndex != p.combWriteIndex || state.combRingClear != p.combRingClear)
        return false;

    return rest::sameStates (movingCoefficients(), point.coefficients) && combDelay == point.combDelay
           && parametersCurrent == point.parametersCurrent && stateSource == point.stateSource
           && stateFollower == point.stateFollower && rest::sameStates (combRing, point.combRing);
}

bool MultimodeFilter::tryLink (MultimodeFilter& left, MultimodeFilter& right) noexcept
{
    // Only two free filters whose comb rings are both still empty can be told
    // apart by their small running state alone; comparing two rings every
    // sample would cost more than it saves.
    if (left.stateSource != nullptr || left.stateFollower != nullptr || right.stateSource != nullptr
        || right.stateFollower != nullptr)
        return false;

    if (left.state.combRingClear == 0 || right.state.combRingClear == 0 || ! sameRunningState (left, right))
        return false;

    right.stateSource = &left;
    left.stateFollower = &right;
    return true;
}

void MultimodeFilter::unlink() noexcept
{
    if (stateFollower != nullptr)
    {
        // The follower takes over the shared state before this filter moves on
        // alone. Its own ring has stayed empty since the link was made.
        auto& follower = *stateFollower;
        follower.state = state;

        if (state.combRingClear == 0)
            follower.combRing = combRing;

        follower.stateSource = nullptr;
        stateFollower = nullptr;
    }

    if (stateSource != nullptr)
        stateSource->unlink();
}

} // namespace tarnwell
