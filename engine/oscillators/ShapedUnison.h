#pragma once

#include "engine/oscillators/ShapedVoice.h"

#include <algorithm>

namespace tarnwell::oscillator
{
#if TARNWELL_HAS_SSE2
/** The shaped saw or square of two or more voices, one group of lanes
    (four voices, or eight with AVX) at a time, written once over the lane
    type: every lane computes the operations of ShapedVoice, but for the
    PolyBLEP residual, which the lanes work out in float from the phase and
    from the phase less one (exact in double), and only for the few samples
    where a voice is near its wrap: -((p - d) / d)^2 just after it,
    ((p - 1 + d) / d)^2 just before it, d the increment.

    The panned voices are summed as eight lanes sum them, whatever the width:
    voices 0..3 and 8..11 into the low four sums, 4..7 and 12..15 into the high
    four (a lane past the last voice adds a zero, panned), the halves added at
    the end; so four and eight lanes give the very same bits. */
namespace shapedUnison
{
    /** The PolyBLEP saws of the group of lanes from i on, whose phases then
        move on (only the first `heard` in a partial group). */
    template <typename L, bool partial>
    [[gnu::always_inline]] inline void saws (VoiceLanes& voices, size_t i, int heard, typename L::Float& saw) noexcept
    {
        using Float = typename L::Float;
        typename L::Double p[2];
        Float phase, d, isAfter, isBefore, near;
        loadGroupPhases<L> (voices, i, p, phase);
        L::load (voices.incrementsFloat.data() + i, d);
        saw = (phase + phase) - 1.0f;

        L::lessThan (phase, d, isAfter);
        L::greaterThan (phase, 1.0f - d, isBefore);
        L::bitOr (isAfter, isBefore, near);
        if (L::any (near))
        {
            Float below, after, before;
            const Float r = 1.0f / d;
            L::narrow (p[0] - 1.0, p[1] - 1.0, below);
            const Float a = (phase - d) * r;
            const Float b = (below + d) * r;
            L::bitAnd (isAfter, a * a, after);
            L::bitAnd (isBefore, b * b, before);
            L::bitAndNot (isAfter, before, before);
            saw = (saw + after) - before;
        }
        advanceGroupPhases<L, partial> (voices, i, heard, p);
    }

    /** The saw's knee and final curve on the slewed values o. */
    template <typename L, bool partial>
    [[gnu::always_inline]] inline void sawCurve (const typename L::Float& o, const typename L::Float& live,
                                                 const ShapeSettings& s, typename L::Float& t) noexcept
    {
        using namespace shaped;
        typename L::Float knee, over, kneed = o, curve;
        L::broadcast (s.knee, knee);
        L::greaterThan (o, knee, over);
        if constexpr (partial)
            L::bitAnd (live, over, over);
        // the knee bends only the top of the ramp, which most samples miss
        if (L::any (over))
        {
            typename L::Float bent;
            L::tanh (kneeDrive * (o - knee), bent);
            L::select (over, knee + kneeDepth * bent, o, kneed);
        }
        L::tanh ((kneed + s.sawOffset) * s.sawDrive, curve);
        t = sawLevel * curve;
    }

    /** Stores next where the lanes are live (all of them in a whole group), old elsewhere. */
    template <typename L, bool partial>
    [[gnu::always_inline]] inline void keep (float* to, const typename L::Float& live, const typename L::Float& next,
                                             const typename L::Float& old) noexcept
    {
        if constexpr (partial)
        {
            typename L::Float kept;
            L::select (live, next, old, kept);
            L::store (to, kept);
        }
        else
            L::store (to, next);
    }

    /** The square's curve and slew on the slewed values o. */
    template <typename L, bool partial>
    [[gnu::always_inline]] inline void squareCurve (VoiceLanes& voices, size_t i, const typename L::Float& o,
                                                    const typename L::Float& live, const ShapeSettings& s,
                                                    typename L::Float& t) noexcept
    {
        typename L::Float q, old, rate;
        L::tanh ((o + s.squareBias) * s.squareDrive, q);
        L::load (voices.squareSlew.data() + i, old);
        L::load (voices.squareRates.data() + i, rate);
        const typename L::Float square = old + (q - old) * rate;
        keep<L, partial> (voices.squareSlew.data() + i, live, square, old);
        t = shaped::squareLevel * square;
    }

    /** The group of voices from `first` on, added panned to left and right; in
        a partial group the lanes from numVoices on keep their state and add
        nothing. */
    template <typename L, bool saw, bool partial>
    [[gnu::always_inline]] inline void group (VoiceLanes& voices, int first, int numVoices, const ShapeSettings& s,
                                              typename L::Float& left, typename L::Float& right) noexcept
    {
        using Float = typename L::Float;
        const auto i = (size_t) first;
        const int heard = std::min (numVoices - first, L::width);
        Float live{}, ramp, slewOld, t, inOld, outOld, panLeft, panRight;
        if constexpr (partial)
            L::firstLanes (heard, live);

        saws<L, partial> (voices, i, heard, ramp);
        L::load (voices.shapeSlew.data() + i, slewOld);
        const Float o = slewOld + (ramp - slewOld) * s.slew;
        keep<L, partial> (voices.shapeSlew.data() + i, live, o, slewOld);
        if constexpr (saw)
            sawCurve<L, partial> (o, live, s, t);
        else
            squareCurve<L, partial> (voices, i, o, live, s, t);

        L::load (voices.dcInput.data() + i, inOld);
        L::load (voices.dcOutput.data() + i, outOld);
        Float y = (t - inOld) + shaped::voiceDcPole * outOld;
        keep<L, partial> (voices.dcInput.data() + i, live, t, inOld);
        keep<L, partial> (voices.dcOutput.data() + i, live, y, outOld);

        if constexpr (partial)
            L::bitAnd (live, y, y);
        L::load (voices.panLeft.data() + i, panLeft);
        L::load (voices.panRight.data() + i, panRight);
        left = left + y * panLeft;
        right = right + y * panRight;
    }

    /** The low and high four of the eight lanes' sums; `end` is where the
        groups ended. Four lanes add the zeros of a group past the last voice
        up to a whole eight, as eight lanes do. */
    template <typename L, size_t sums>
    [[gnu::always_inline]] inline void foldSums (int numVoices, int end, typename L::Float (&sum)[sums],
                                                 const float* pan, approx::Float4& total) noexcept
    {
        if constexpr (L::width == 8)
        {
            approx::Float4 high;
            L::halves (sum[0], total, high);
            total = total + high;
        }
        else
        {
            total = sum[0];
            if (numVoices <= 4)
                return;
            if (end % 8 != 0)
            {
                typename L::Float gain;
                L::load (pan + end, gain);
                sum[1] = sum[1] + typename L::Float{} * gain;
            }
            total = total + sum[1];
        }
    }
} // namespace shapedUnison

/** The shaped voices of an oscillator, two or more (on eight lanes five or
    more), their sums panned added to sumLeft and sumRight, their phases
    moved on. */
template <typename L, bool saw>
[[gnu::always_inline]] inline void renderShapedUnison (VoiceLanes& voices, int numVoices, const ShapeSettings& s,
                                                       float& sumLeft, float& sumRight) noexcept
{
    constexpr size_t sums = 8 / L::width;
    typename L::Float left[sums]{}, right[sums]{};
    int first = 0;
    size_t group = 0;
    for (; first + L::width <= numVoices; first += L::width, ++group)
        shapedUnison::group<L, saw, false> (voices, first, numVoices, s, left[group % sums], right[group % sums]);
    if (first < numVoices)
    {
        shapedUnison::group<L, saw, true> (voices, first, numVoices, s, left[group % sums], right[group % sums]);
        first += L::width;
    }

    approx::Float4 l, r;
    shapedUnison::foldSums<L> (numVoices, first, left, voices.panLeft.data(), l);
    shapedUnison::foldSums<L> (numVoices, first, right, voices.panRight.data(), r);
    sumLeft += lanes::sumAcross (l);
    sumRight += lanes::sumAcross (r);
}

#endif

/** The shaped voices one by one through ShapedVoice, for builds without
    vector lanes: the PolyBLEP residual in double there, so not the lane
    kernel's bits. */
inline void renderShapedUnisonOneByOne (VoiceLanes& voices, bool saw, int numVoices, const ShapeSettings& s,
                                        float& sumLeft, float& sumRight) noexcept
{
    for (int v = 0; v < numVoices; ++v)
    {
        const auto i = (size_t) v;
        ShapedVoice voice{ voices, i };
        const double increment = voices.increments[i];
        const float y = saw ? voice.saw (voices.phase[i], increment, s) : voice.square (voices.phase[i], increment, s);
        sumLeft += y * voices.panLeft[i];
        sumRight += y * voices.panRight[i];
        voices.advancePhase (v);
    }
}
} // namespace tarnwell::oscillator
