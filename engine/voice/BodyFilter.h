#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "engine/dsp/RestTolerance.h"

namespace tarnwell
{
/** The body path beside the filters: a stereo one-pole low-pass,
    y += c (x - y), on the driven filter input, whose low end the output stage
    mixes back in under the filters (the "body" control sets its corner,
    105..220 Hz, and its share). Audio thread, apart from prepare(). */
class BodyFilter
{
public:
    /** Keeps the rate for setBody() and clears the state. */
    void prepare (double newRate) noexcept
    {
        rate = newRate;
        reset();
    }
    void reset() noexcept { state.fill (0.0f); }

    /** The corner from the "body" control 0..1: 105 Hz + 115 Hz x body. */
    void setBody (float body) noexcept;

    /** Filters a run of both channels at the corner of setBody(). */
    void process (const float* inL, const float* inR, float* outL, float* outR, std::size_t length) noexcept
    {
        process (inL, inR, outL, outR, length, corner);
    }

    /** Filters a run of both channels with the one-pole factor coefficient. */
    void process (const float* inL, const float* inR, float* outL, float* outR, std::size_t length,
                  float coefficient) noexcept
    {
        auto body = state; // a local copy: the stores cannot alias it
        for (std::size_t j = 0; j < length; ++j)
        {
            body[0] += coefficient * (inL[j] - body[0]);
            body[1] += coefficient * (inR[j] - body[1]);
            outL[j] = body[0];
            outR[j] = body[1];
        }
        state = body;
    }

    //==============================================================================
    /** The state it runs on, to compare with later. */
    using RestPoint = std::array<float, 2>;
    void markRestPoint (RestPoint& point) const noexcept;
    /** Whether its state is still that of point (see rest::sameState()). */
    bool standsStill (const RestPoint& point) const noexcept;

private:
    double rate = 44100.0;
    float corner = 0.0f; // the one-pole factor of the corner
    std::array<float, 2> state{};
};

} // namespace tarnwell
