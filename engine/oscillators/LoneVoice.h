#pragma once

#include "engine/oscillators/ShapedVoice.h"

#include <juce_core/juce_core.h>

namespace tarnwell::oscillator
{
/** What one shaped voice heard alone works out from the frequency, the rate,
    the waveform, the condition and the unison tables: the numbers the unison
    kernels would work out each sample, here once per change. */
struct LoneVoice
{
    double increment;
    double wrapAhead; // 1 - increment: where the step's residual before the wrap begins
    ShapeSettings shape;
    float squareRate;
    float panLeft, panRight, gain;
    bool saw;
};

/** The lone voice's state: voice 0's phase, slews and DC blocker, copied out
    for a run so that its recursions stay in registers. */
struct LoneState
{
    double phase;
    float shapeSlew, squareSlew, dcInput, dcOutput;
};

/** One shaped voice heard alone, sample by sample or over a run: the same
    operations on the same values as ShapedVoice's saw() or square() of voice
    0, with what holds between samples taken from a LoneVoice. */
namespace lone
{
    /** The voice's PolyBLEP saw at its phase through its slew, the phase
        moved on; returns the slewed value. */
    forcedinline float stepSlew (const LoneVoice& lv, LoneState& st) noexcept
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

    /** The square's slew towards the overdriven value q; returns squareLevel x its state. */
    forcedinline float stepSquareSlew (const LoneVoice& lv, LoneState& st, float q) noexcept
    {
        st.squareSlew += (q - st.squareSlew) * lv.squareRate;
        return shaped::squareLevel * st.squareSlew;
    }

    /** ShapedVoice::blockDc() of voice 0. */
    forcedinline float blockDc (LoneState& st, float t) noexcept
    {
        const float y = t - st.dcInput + shaped::voiceDcPole * st.dcOutput;
        st.dcInput = t;
        st.dcOutput = y;
        return y;
    }

    /** One sample of the voice, its state moved on. */
    forcedinline float render (const LoneVoice& lv, LoneState& st) noexcept
    {
        const float o = stepSlew (lv, st);
        const auto& s = lv.shape;
        float t;
        if (lv.saw)
            t = shaped::sawLevel * approx::tanh ((bendKnee (o, s) + s.sawOffset) * s.sawDrive);
        else
            t = stepSquareSlew (lv, st, approx::tanh ((o + s.squareBias) * s.squareDrive));
        return blockDc (st, t);
    }

#if TARNWELL_HAS_SSE2
    /** stepSlew() four times over, the slewed values on four lanes. */
    forcedinline approx::Float4 stepSlews (const LoneVoice& lv, LoneState& st) noexcept
    {
        // gathered with shuffles: writing lanes one by one would take the
        // slew's values out through an integer register and back, on the
        // chain from one sample's slew to the next
        const float o0 = stepSlew (lv, st), o1 = stepSlew (lv, st), o2 = stepSlew (lv, st), o3 = stepSlew (lv, st);
        approx::Float4 o;
        lanes::Four::set (o0, o1, o2, o3, o);
        return o;
    }

    /** The curves of render() on four slewed values (the square's slew
        stepping through them in order): what goes into the DC blocker. */
    template <bool saw>
    forcedinline approx::Float4 shapeSlews (const LoneVoice& lv, LoneState& st, approx::Float4 o) noexcept
    {
        using namespace shaped;
        using Four = lanes::Four;
        const auto& s = lv.shape;
        approx::Float4 curve;
        if constexpr (saw)
        {
            // soft knee on the top of the ramp, where the ramp is above it
            Four::tanh (kneeDrive * (o - s.knee), curve);
            const approx::Float4 bent = s.knee + kneeDepth * curve;
            o = o > s.knee ? bent : o;
            Four::tanh ((o + s.sawOffset) * s.sawDrive, curve);
            return sawLevel * curve;
        }
        else
        {
            Four::tanh ((o + s.squareBias) * s.squareDrive, curve);
            // Zeroed first although the loop writes every lane (see derive()
            // in LadderLanes.h); the compiler drops the zeros.
            approx::Float4 t{};
            for (int i = 0; i < 4; ++i)
                t[i] = stepSquareSlew (lv, st, curve[i]);
            return t;
        }
    }
#endif

    /** render() over a run, each sample's output into out (or dropped where
        out is nullptr): each group of four samples takes its phase and slew
        steps one by one, its curves (whose inputs do not wait on one another)
        on four lanes, each lane bit for bit approx::tanh(), then the square's
        slew and the DC blocker sample by sample. The groups are staggered: the
        slew steps run two groups ahead of the DC blocker and the curves one
        group ahead, so that the long wait from a slewed value through its
        curves to the DC blocker overlaps the next groups' steps instead of
        stalling the chains (each chain still steps in order). */
    template <bool saw>
    void run (const LoneVoice& source, LoneState& st, float* out, int numSamples) noexcept
    {
        const LoneVoice lv = source;
        int j = 0;
#if TARNWELL_HAS_SSE2
        const int groups = numSamples / 4;
        if (groups > 0)
        {
            // slewed two groups ahead, shaped one group ahead of the DC blocker
            auto ahead = stepSlews (lv, st);
            auto curved = shapeSlews<saw> (lv, st, ahead);
            if (groups > 1)
                ahead = stepSlews (lv, st);
            for (int g = 0; g < groups; ++g, j += 4)
            {
                const auto slewed = ahead;
                if (g + 2 < groups)
                    ahead = stepSlews (lv, st);
                const auto t = curved;
                if (g + 1 < groups)
                    curved = shapeSlews<saw> (lv, st, slewed);
                for (int i = 0; i < 4; ++i)
                {
                    const float y = blockDc (st, t[i]);
                    if (out != nullptr)
                        out[j + i] = y;
                }
            }
        }
#endif
        for (; j < numSamples; ++j)
        {
            const float y = render (lv, st);
            if (out != nullptr)
                out[j] = y;
        }
    }
} // namespace lone
} // namespace tarnwell::oscillator
