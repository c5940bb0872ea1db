#include "engine/voice/AccentEnvelope.h"

#include <bit>
#include <cmath>

namespace tarnwell
{
namespace
{
    /** Per-sample factor of an exponential decay to e^-1 after the given time,
        the time floored at 1 ms. */
    float decayFactor (float seconds, float rate) noexcept
    {
        return std::exp (-1.0f / (std::max (seconds, 0.001f) * rate));
    }
} // namespace

void AccentEnvelope::prepare (double newSampleRate) noexcept
{
    sampleRate = std::max (newSampleRate, 1.0);
    reset();
    updateCoefficients();
}

void AccentEnvelope::reset() noexcept
{
    mainEnvelope = 0.0f;
    accentFollower = 0.0f;
    accentLevel = 0.0f;
    accentCharge = 0.0f;
    driveCharge = 0.0f;
    accentEnvelope = 0.0f;
    accentFlag = false;
}

void AccentEnvelope::setDecayTimes (float newDecay, float newAccentDecay) noexcept
{
    decay = newDecay;
    accentDecay = newAccentDecay;

    if (std::bit_cast<std::uint32_t> (decay) == coefficientsDecayBits
        && std::bit_cast<std::uint32_t> (accentDecay) == coefficientsAccentDecayBits && sampleRate == coefficientsRate)
        return;

    updateCoefficients();
}

void AccentEnvelope::updateCoefficients() noexcept
{
    coefficientsDecayBits = std::bit_cast<std::uint32_t> (decay);
    coefficientsAccentDecayBits = std::bit_cast<std::uint32_t> (accentDecay);
    coefficientsRate = sampleRate;

    // The whole update runs in single precision.
    const auto sr = (float) sampleRate;

    decayCoef = decayFactor (decay, sr);
    // An accented note decays on a blend of both times, kept within 75..850 ms.
    accentedDecayCoef = decayFactor (std::clamp (0.52f * accentDecay + 0.48f * decay, 0.075f, 0.85f), sr);
    accentLevelCoef = decayFactor (accentDecay, sr);
    // The charges outlive the accent itself: that memory is what makes accents stack.
    chargeCoef = decayFactor (0.34f * accentDecay + 0.24f, sr);
    driveChargeCoef = decayFactor (0.3f * accentDecay + 0.06f, sr);
    accentEnvelopeCoef = std::exp (-1.0f / (sr * 0.01f));          // 10 ms
    followerAttackCoef = 1.0f - std::exp (-1.0f / (sr * 0.0038f)); // 3.8 ms
    followerReleaseCoef = 1.0f - std::exp (-1.0f / (sr * 0.02f));  // 20 ms
}

} // namespace tarnwell
