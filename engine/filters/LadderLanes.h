#pragma once

#include "engine/dsp/FastApprox.h"

namespace tarnwell
{
/** The stages of up to four ladder filters on the lanes of one vector: filter f's
    two tanh terms (the outer and the inner one of its saturating curve) in lanes
    2f and 2f + 1. Written with the compiler's vector types, so the same code runs
    four lanes (two filters) on SSE2 and eight (four filters) on AVX, lane by lane
    the very same operations, so the same numbers.

    The stages form one chain of dependent tanh() calls per sub-step, and its
    latency, not the arithmetic, sets the filter's pace. The chain is therefore
    kept as short as the algebra allows: a stage's output is never formed on the
    way to the next stage. With the stage's curve terms t = (t_o, t_i) = q n (the
    tanh's quotient and numerator), its coefficient G, weights W = G (0.515,
    0.485), state s and the silent terms t0 (the terms at zero input),

        y = W . (t - t0) + (s - s G)

    and the next stage's arguments gain (y + bias) are worked out straight from q
    and n as

        (q (n A) - q0 (n0 A)) + gain (s - s G + bias) + (q' (n' B) - q0' (n0' B))

    with A = gain W, B = gain W' (' swaps the two terms of a filter). The
    resonance loop feeds the fourth stage's terms into the first stage's
    arguments of the next sub-step the same way. The silent products are
    subtracted as they are computed from the silent terms, so silence passes
    as exact zeros through every stage. The stage outputs and new states are
    worked out beside the chain, after it in the code, so that the processor,
    which starts ready work oldest first, gives the chain the way. */
namespace ladder
{
    using approx::Float4;
    using approx::Float8;
    using approx::lanesOf;
    using approx::tanhParts;

    // The helpers below take and give vectors by reference: they are inlined
    // into the AVX code, and a vector of eight passed by value to or from a
    // function without AVX would have to change its calling convention.

    /** out = v with the two lanes of every filter exchanged. */
    template <typename V>
    [[gnu::always_inline]] inline void swapTerms (const V& v, V& out) noexcept
    {
        if constexpr (lanesOf<V> == 4)
            out = __builtin_shufflevector (v, v, 1, 0, 3, 2);
        else
            out = __builtin_shufflevector (v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    }

    /** One engine sample's constants of the stages and the running states of up
        to lanesOf<V> / 2 filters; see load() in the filter for how they are made. */
    template <typename V>
    struct Ladder
    {
        static constexpr int numFilters = lanesOf<V> / 2;

        // Per stage: the tanh terms' gains and biases (b, -0.68 b), the stage
        // coefficient G, the weights W, the silent terms' weighted sum parts
        // q0 (n0 W), and the link into the next stage's (for the fourth, the
        // first's) arguments with its silent parts.
        V gain[4], bias[4], coef[4], weight[4], silentWeighted[4];
        V linkA[4], linkB[4], silentA[4], silentB[4];
        V state[4]; // each filter's stage state, in both of its lanes
        V inputGain, loopScale;
        V argument; // the first stage's arguments for the coming sub-step

        /** Works out the derived vectors from gain, bias, coef, inputGain,
            loopScale and the silent tanh parts q0 and n0 of every stage. */
        [[gnu::always_inline]] void derive (const V (&q0)[4], const V (&n0)[4]) noexcept
        {
            // Zeroed first although the loop writes every lane: clang takes a
            // write of one lane for a read of the whole vector and would warn
            // of a read before the vector is set. The zeros cost nothing: the
            // compiler folds them away with the constants.
            V termWeights{};
            for (int i = 0; i < lanesOf<V>; ++i)
                termWeights[i] = i % 2 == 0 ? 0.515f : 0.485f;

            for (int k = 0; k < 4; ++k)
            {
                weight[k] = coef[k] * termWeights;
                silentWeighted[k] = q0[k] * (n0[k] * weight[k]);
                // The loop takes 0.78 of the fourth stage's new state, 2 y - s.
                const V next = k < 3 ? gain[k + 1] : gain[0] * (loopScale * -1.56f);
                V swappedWeight, swappedQ0, swappedN0;
                swapTerms (weight[k], swappedWeight);
                swapTerms (q0[k], swappedQ0);
                swapTerms (n0[k], swappedN0);
                linkA[k] = next * weight[k];
                linkB[k] = next * swappedWeight;
                silentA[k] = q0[k] * (n0[k] * linkA[k]);
                silentB[k] = swappedQ0 * (swappedN0 * linkB[k]);
            }
        }

        /** The first stage's arguments from the states, for input x. */
        [[gnu::always_inline]] void begin (const V& x) noexcept
        {
            const V mix = 0.22f * state[2] + 0.78f * state[3];
            argument = gain[0] * ((inputGain * x - loopScale * mix) + bias[0]);
        }

        /** One sub-step; the stage outputs in y. With another sub-step to come,
            its input xNext sets up its first stage's arguments. */
        [[gnu::always_inline]] void subStep (V (&y)[4], bool another, const V& xNext) noexcept
        {
            // Locals, so that the chain stays in registers: y may alias members.
            V arg = argument, s[4] = { state[0], state[1], state[2], state[3] }, out[4];
            for (int k = 0; k < 4; ++k)
            {
                V q, n, swappedQ, swappedN, swappedTerms;
                tanhParts (arg, q, n);
                swapTerms (q, swappedQ);
                swapTerms (n, swappedN);
                const V held = s[k] - s[k] * coef[k];
                const V direct = q * (n * linkA[k]) - silentA[k];
                const V crossed = swappedQ * (swappedN * linkB[k]) - silentB[k];

                if (k < 3)
                    arg = (direct + gain[k + 1] * (held + bias[k + 1])) + crossed;
                else if (another)
                {
                    const V mix = 0.22f * s[2] + 0.78f * ((held + held) - s[3]);
                    arg = (direct + gain[0] * ((inputGain * xNext - loopScale * mix) + bias[0])) + crossed;
                }

                const V terms = q * (n * weight[k]) - silentWeighted[k];
                swapTerms (terms, swappedTerms);
                out[k] = (terms + swappedTerms) + held;

                s[k] = out[k] + (out[k] - s[k]);
            }

            argument = arg;
            for (int k = 0; k < 4; ++k)
            {
                state[k] = s[k];
                y[k] = out[k];
            }
        }
    };
} // namespace ladder
} // namespace tarnwell
