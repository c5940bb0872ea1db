#pragma once

#include <algorithm>
#include <cstdint>

namespace tarnwell
{
/** The voice's main (filter) envelope together with its accent circuit.

    Every note restarts a decaying main envelope. Accented notes also charge two
    stores (accentCharge and the faster driveCharge) that decay between notes, so
    accents that follow each other closely find some charge left over and stack:
    a run of accents drives the filter and the amplifier progressively harder, as
    on a classic acid bass line.

    The engine owns one and works on it directly: it writes decay, accentDecay and
    accentStack every block, sets mainEnvelope, accentEnvelope and accentFlag on a
    note start, and reads the six running values in its per-sample chain. That is
    why the state is public. Audio thread only, apart from prepare(). */
class AccentEnvelope
{
public:
    AccentEnvelope() = default;

    //==============================================================================
    /** Sets the rate in Hz (below 1 taken as 1), clears the running values and
        recomputes the coefficients. Not while rendering. */
    void prepare (double newSampleRate) noexcept;

    /** Clears the six running values and the accent flag; settings and
        coefficients stay. */
    void reset() noexcept;

    /** Recomputes the eight per-sample coefficients from decay, accentDecay and
        sampleRate. Call after changing any of them. Audio thread. */
    void updateCoefficients() noexcept;

    /** Sets decay and accentDecay (seconds, as the engine clamps them) and
        recomputes the coefficients, unless they were last worked out from these
        very times at the current rate: the engine calls this every block, and
        the times seldom change. Audio thread. */
    void setDecayTimes (float newDecay, float newAccentDecay) noexcept;

    //==============================================================================
    /** Stacks one accent of the given strength (clamped to 0..1; a NaN counts as
        0). Does not touch mainEnvelope or accentEnvelope. Audio thread. */
    void trigger (float amount) noexcept
    {
        const auto a = amount > 0.0f ? std::min (amount, 1.0f) : 0.0f;
        const auto s = accentStack;

        // The old charge is scaled down by the stack factor before the new
        // accent is added: a full stack keeps 86 % of it, no stack 18 %.
        accentCharge = std::clamp ((0.68f * s + 0.18f) * accentCharge + a, 0.0f, 2.25f);
        // An isolated accent gives 0.82..1.1 x a; a charged store lifts it.
        accentLevel = std::clamp ((0.28f * accentCharge + 0.82f) * a, 0.0f, 1.95f);
        driveCharge = std::clamp ((0.34f * s + 0.1f) * driveCharge + a, 0.0f, 1.65f);
    }

    /** Advances the circuit by one sample: every value decays by its factor and
        the follower chases the accent level. Audio thread, once per sample before
        the filter cutoffs are computed. */
    void step() noexcept
    {
        mainEnvelope *= accentFlag ? accentedDecayCoef : decayCoef;

        // The follower chases the level as it was before this sample's decay.
        const auto level = accentLevel;
        accentLevel *= accentLevelCoef;
        accentCharge *= chargeCoef;
        accentFollower +=
            (level - accentFollower) * (accentFollower < level ? followerAttackCoef : followerReleaseCoef);
        accentFollower = std::clamp (accentFollower, 0.0f, maxFollower);
        driveCharge *= driveChargeCoef;
        accentEnvelope *= accentEnvelopeCoef;

        // Values that have decayed below audibility end at exactly 0, so a resting
        // circuit costs nothing downstream and never sits on denormals.
        flushTiny (mainEnvelope);
        flushTiny (accentFollower);
        flushTiny (accentLevel);
        flushTiny (accentCharge);
        flushTiny (driveCharge);
        flushTiny (accentEnvelope);
    }

    //==============================================================================
    static constexpr float flushThreshold = 1.0e-7f;
    static constexpr float maxFollower = 2.1f;

    double sampleRate = 44100.0;

    float mainEnvelope = 0.0f;   /**< 1 at a note start, decaying. */
    float accentFollower = 0.0f; /**< Smoothed follower of accentLevel (the sweep), 0..2.1. */
    float accentLevel = 0.0f;    /**< Stacked accent level set by trigger(), 0..1.95. */
    float accentCharge = 0.0f;   /**< Memory of recent accents, 0..2.25. */
    float driveCharge = 0.0f;    /**< Faster accent store read by the saturation, 0..1.65. */
    float accentEnvelope = 0.0f; /**< Short accent envelope read by resonance and VCA. */

    float decay = 0.32f;       /**< Main envelope decay time in seconds (engine: 0.04..1.5). */
    float accentDecay = 0.2f;  /**< Accent decay time in seconds (engine: 0.08..0.4). */
    float accentStack = 0.72f; /**< How strongly accents stack, 0..1. */

    // Placeholders until updateCoefficients() runs.
    float decayCoef = 0.999f;
    float accentedDecayCoef = 0.999f;
    float accentLevelCoef = 0.999f;
    float chargeCoef = 0.999f;
    float followerAttackCoef = 0.1f;
    float followerReleaseCoef = 0.01f;
    float driveChargeCoef = 0.999f;
    float accentEnvelopeCoef = 0.99f;

    bool accentFlag = false; /**< The sounding note is accented. */

private:
    // The inputs of the last updateCoefficients().
    std::uint32_t coefficientsDecayBits = 0, coefficientsAccentDecayBits = 0;
    double coefficientsRate = 0.0;

    // Written as "not at least the threshold" so that a NaN the engine might
    // have written ends at 0 as well instead of sticking.
    static void flushTiny (float& value) noexcept
    {
        if (! (value >= flushThreshold))
            value = 0.0f;
    }
};

} // namespace tarnwell
