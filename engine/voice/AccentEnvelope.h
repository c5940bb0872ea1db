#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/dsp/RestTolerance.h"

namespace tarnwell
{
/** The voice's main (filter) envelope together with its accent circuit.

    Every note restarts a decaying main envelope. Accented notes also charge two
    stores (the accent charge and the faster drive charge) that decay between notes,
    so accents that follow each other closely find some charge left over and stack:
    a run of accents drives the filter and the amplifier progressively harder, as
    on a classic acid bass line.

    The engine hands over the decay times and the stack once per block, starts a
    note with noteOn() and, in its per-sample chain, calls step() and reads the
    running values through the getters. Audio thread only, apart from prepare(). */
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

    //==============================================================================
    /** Sets the main decay and the accent decay in seconds (the engine keeps them
        within 0.04..1.5 and 0.08..0.4; below 1 ms counts as 1 ms) and recomputes
        the coefficients, unless they were last worked out from these very times at
        the current rate: the engine calls this every block, and the times seldom
        change. Audio thread. */
    void setDecayTimes (float newDecay, float newAccentDecay) noexcept;

    /** Sets how strongly accents stack, 0..1: the share of the stores' old charge
        that a new accent keeps. Audio thread. */
    void setStack (float newStack) noexcept { accentStack = newStack; }

    //==============================================================================
    /** Starts a note of the given accent strength (0..1; a NaN counts as 0 for the
        stores). A new note restarts the main envelope and sets the accent envelope
        from its strength; a legato note lets the main envelope run on and only
        raises the accent envelope (never lowering what a previous accent left). An
        accented note also stacks one accent into the stores. Audio thread. */
    void noteOn (bool accented, float amount, bool legato) noexcept
    {
        if (! legato)
        {
            accentFlag = accented;
            mainEnvelope = 1.0f;
            accentEnvelope = accented ? std::clamp (amount * 0.58f + 0.36f, 0.0f, 1.25f) : 0.0f;
        }
        else if (accented)
        {
            accentEnvelope = std::max (amount * 0.34f + 0.22f, accentEnvelope);
        }

        if (accented)
            trigger (amount);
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
    /** 1 at a note start, decaying. */
    float getMainEnvelope() const noexcept { return mainEnvelope; }
    /** Smoothed follower of the accent level (the filter sweep), 0..2.1. */
    float getAccentFollower() const noexcept { return accentFollower; }
    /** Stacked accent level of the last accents, 0..1.95. */
    float getAccentLevel() const noexcept { return accentLevel; }
    /** Memory of recent accents, 0..2.25. */
    float getAccentCharge() const noexcept { return accentCharge; }
    /** Faster accent store read by the saturation, 0..1.65. */
    float getDriveCharge() const noexcept { return driveCharge; }
    /** Short accent envelope read by resonance and VCA, 0..1.25. */
    float getAccentEnvelope() const noexcept { return accentEnvelope; }
    /** The sounding note is accented. */
    bool isAccented() const noexcept { return accentFlag; }

    /** True when every running value has decayed to exactly 0, so step() changes
        nothing until the next note. */
    bool isAtRest() const noexcept
    {
        return mainEnvelope == 0.0f && accentFollower == 0.0f && accentLevel == 0.0f && accentCharge == 0.0f
               && driveCharge == 0.0f && accentEnvelope == 0.0f;
    }

    /** True when every running value is smaller in size than limit (a NaN never is). */
    bool isQuietBelow (float limit) const noexcept
    {
        for (float v : { mainEnvelope, accentFollower, accentLevel, accentCharge, driveCharge, accentEnvelope })
            if (! (std::abs (v) < limit))
                return false;
        return true;
    }

    /** Sets every running value smaller in size than limit to exactly 0, so that a
        resting voice leaves no residue to compare. */
    void flushBelow (float limit) noexcept
    {
        for (float* v : { &mainEnvelope, &accentFollower, &accentLevel, &accentCharge, &driveCharge, &accentEnvelope })
            if (std::abs (*v) < limit)
                *v = 0.0f;
    }

    /** The running values and the accent flag, to compare with later. */
    struct RestPoint
    {
        std::array<float, 6> values{};
        bool accented = false;
    };
    void markRestPoint (RestPoint& point) const noexcept { point = { runningValues(), accentFlag }; }
    /** Whether the running values and the flag are still those of point (see
        rest::sameState()): step() would then change nothing that matters. */
    bool standsStill (const RestPoint& point) const noexcept
    {
        return accentFlag == point.accented && rest::sameStates (runningValues(), point.values);
    }

    static constexpr float flushThreshold = 1.0e-7f;
    static constexpr float maxFollower = 2.1f;

private:
    //==============================================================================
    /** Stacks one accent of the given strength (clamped to 0..1; a NaN counts as
        0) into the stores. */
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

    std::array<float, 6> runningValues() const noexcept
    {
        return { mainEnvelope, accentFollower, accentLevel, accentCharge, driveCharge, accentEnvelope };
    }

    /** Recomputes the eight per-sample coefficients from the decay times and the
        rate. */
    void updateCoefficients() noexcept;

    // Written as "not at least the threshold" so that a NaN (a NaN strength reaches
    // the accent envelope) ends at 0 as well instead of sticking.
    static void flushTiny (float& value) noexcept
    {
        if (! (value >= flushThreshold))
            value = 0.0f;
    }

    //==============================================================================
    double sampleRate = 44100.0;

    float mainEnvelope = 0.0f;
    float accentFollower = 0.0f;
    float accentLevel = 0.0f;
    float accentCharge = 0.0f;
    float driveCharge = 0.0f;
    float accentEnvelope = 0.0f;
    bool accentFlag = false;

    float decay = 0.32f;       // main envelope decay time in seconds
    float accentDecay = 0.2f;  // accent decay time in seconds
    float accentStack = 0.72f; // 0..1

    // Placeholders until updateCoefficients() runs.
    float decayCoef = 0.999f;
    float accentedDecayCoef = 0.999f;
    float accentLevelCoef = 0.999f;
    float chargeCoef = 0.999f;
    float followerAttackCoef = 0.1f;
    float followerReleaseCoef = 0.01f;
    float driveChargeCoef = 0.999f;
    float accentEnvelopeCoef = 0.99f;

    // The inputs of the last updateCoefficients().
    std::uint32_t coefficientsDecayBits = 0, coefficientsAccentDecayBits = 0;
    double coefficientsRate = 0.0;
};

} // namespace tarnwell
