#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "engine/dsp/RestTolerance.h"

namespace tarnwell
{
/** The stereo DC blocker at the end of the voice chain: a first-order high-pass
    y[n] = x[n] - x[n-1] + p y[n-1] with its pole p at 0.9975 (about 17 Hz at
    44.1 kHz), a zero at DC and unit gain towards Nyquist. It takes away the
    offset the biased saturation and the asymmetry stage leave.

    The pole is the same at every rate, as the voice chain has always run it.
    Audio thread, apart from prepare(). */
class DcBlocker
{
public:
    static constexpr float pole = 0.9975f;

    /** The pole does not depend on the rate: only clears the state. */
    void prepare (double) noexcept { reset(); }

    /** Clears the inputs and outputs it remembers. */
    void reset() noexcept
    {
        lastInput.fill (0.0f);
        lastOutput.fill (0.0f);
    }

    /** Blocks DC in both channels of a run of samples, in place. */
    void process (float* left, float* right, std::size_t length) noexcept
    {
        // Local copies of the state: the stores below cannot alias them.
        auto input = lastInput, output = lastOutput;
        for (std::size_t j = 0; j < length; ++j)
        {
            const float yL = left[j], yR = right[j];
            const float dL = yL - input[0] + pole * output[0];
            input[0] = yL;
            output[0] = dL;
            const float dR = yR - input[1] + pole * output[1];
            input[1] = yR;
            output[1] = dR;
            left[j] = dL;
            right[j] = dR;
        }
        lastInput = input;
        lastOutput = output;
    }

    /** Sets an output smaller in size than level to exactly 0: a one-pole never
        reaches zero on its own. */
    void flushOutputBelow (float level) noexcept;

    //==============================================================================
    /** The state it runs on, to compare with later. */
    struct RestPoint
    {
        std::array<float, 2> input{}, output{};
    };
    void markRestPoint (RestPoint& point) const noexcept;
    /** Whether its state is still that of point (see rest::sameState()):
        running on silence would then change nothing. */
    bool standsStill (const RestPoint& point) const noexcept;

private:
    std::array<float, 2> lastInput{}, lastOutput{};
};

} // namespace tarnwell
