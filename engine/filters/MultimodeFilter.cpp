#include "engine/filters/MultimodeFilter.h"

#include <limits>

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
            // The shift must leave the stages' own poles (-t, -t1) stable.
            sigma = std::min (sigma, 0.5 * std::min (t, t1));

            const auto b = t - sigma;
            const auto e = t1 - sigma;
            const auto h = 1.0 + sigma;
            const auto g = (third + fourth) * t - third * sigma;
            const auto scale = t1 * t * t;

            // (e + p) (b + p)^3 and scale (h - p) (g + third p), lowest power first.
            const auto b2 = b * b;
            const auto d0 = e * b2 * b;
            const auto d1 = 3.0 * e * b2 + b2 * b;
            const auto d2 = 3.0 * (e * b + b2);
            const auto d3 = e + 3.0 * b;
            const auto n0 = scale * h * g;
            const auto n1 = scale * (h * third - g);
            const auto n2 = -scale * third;

            // a3 a2 a1 - a4 a1^2 - a3^2 a0 with a_i = d_i + k n_i and a4 = 1.
            c0 = d3 * d2 * d1 - d1 * d1 - d3 * d3 * d0;
            c1 = d3 * (d2 * n1 + n2 * d1) - 2.0 * d1 * n1 - d3 * d3 * n0;
            c2 = d3 * n2 * n1 - n1 * n1;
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

    const auto limit = loopGainMargin * loop.limit() / (double) feedbackShape;
    loopFeedback = (double) feedback <= limit ? feedback : (float) limit;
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
