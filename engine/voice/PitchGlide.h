#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/dsp/RestTolerance.h"

namespace tarnwell
{
/** The pitch of one oscillator, in (fractional) MIDI notes, on its way to the
    note it was last given: a one-pole glide that snaps to the target once it is
    within 0.002 of a semitone, or a jump. Audio thread. */
class PitchGlide
{
public:
    /** Back to rest on note 36. */
    void reset() noexcept
    {
        pitch = target = 36.0f;
        coefficient = 1.0f;
        gliding = false;
    }

    /** One-pole factor of a glide that covers 99 % of its distance in `seconds`
        (at least 5 ms) at rate. */
    static float coefficientFor (float seconds, double rate) noexcept
    {
        constexpr float ln100 = 4.6051702f; // ln(100)
        return (float) (1.0 - std::exp (-ln100 / (std::max (seconds, 0.005f) * rate)));
    }

    /** Sets a new target note: glides there with the one-pole coefficient (see
        coefficientFor()), or jumps at once. */
    void start (float note, float glideCoefficient, bool glide) noexcept
    {
        target = note;
        coefficient = glideCoefficient;
        gliding = glide;
        if (! glide)
            pitch = note;
    }

    /** One sample; returns the pitch. */
    float advance() noexcept
    {
        if (gliding)
        {
            pitch += (target - pitch) * coefficient;
            if (std::abs (target - pitch) < 0.002f)
            {
                pitch = target;
                gliding = false;
            }
        }
        else
        {
            pitch = target;
        }
        return pitch;
    }

    float getPitch() const noexcept { return pitch; }

    /** False while the pitch holds still: advance() then keeps returning it. */
    bool isGliding() const noexcept { return gliding; }

    /** Pitch, target and coefficient, and whether it glides, to compare with later. */
    struct RestPoint
    {
        std::array<float, 3> values{};
        bool gliding = false;
    };
    void markRestPoint (RestPoint& point) const noexcept { point = { { pitch, target, coefficient }, gliding }; }
    /** Whether it is still as point holds it (see rest::sameState()). */
    bool standsStill (const RestPoint& point) const noexcept
    {
        return gliding == point.gliding
               && rest::sameStates (std::array<float, 3>{ pitch, target, coefficient }, point.values);
    }

private:
    float pitch = 36.0f, target = 36.0f, coefficient = 1.0f;
    bool gliding = false;
};

} // namespace tarnwell
