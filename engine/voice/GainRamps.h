#pragma once

#include <array>
#include <cstddef>

namespace tarnwell
{
struct BlockSettings;

/** The gain ramps: the gain-type values (the oscillators' levels and their
    norm, the output gain, the distortion's mix and level, the sample layers'
    levels and the effect slots' mixes) glide across each block, sample by
    sample, from the last block's values to this one's, so that host automation
    moves them without a step at the block edge. A value that stands still keeps
    its one value for the block, bit for bit as without ramps. The ramp runs
    over the whole block, however many pieces it is rendered in. Audio thread,
    apart from prepare(). */
class GainRamps
{
public:
    /** The block's gain-type values. */
    struct Values
    {
        std::array<float, 4> level{};
        float norm = 0.0f, finalGain = 0.0f, distortionMix = 0.0f, distortionLevel = 0.0f;
        std::array<float, 2> dadorarLevel{};
        std::array<float, 4> fxMix{};
    };

    /** Which groups of them glide in this block. */
    struct Moves
    {
        bool levels = false, output = false, distortion = false, fx = false;
        std::array<bool, 2> dadorar{};
        bool any() const noexcept { return levels || output || distortion || fx || dadorar[0] || dadorar[1]; }
    };

    /** Positions do not depend on the rate: only forgets the last block. */
    void prepare (double) noexcept { reset(); }
    /** The next block starts at its own values. */
    void reset() noexcept { known = false; }

    /** Starts a block of numSamples that ends at target, from where the last
        block ended (from target itself after a reset). */
    void start (const Values& target, int numSamples) noexcept;

    /** The positions of the block's next length samples (0 at the block's
        start, 1 at its last sample) into ramp, when a value glides; returns
        whether one does. */
    bool place (float* ramp, int length) noexcept;

    /** A value on its way to or from zero is heard for the whole block: adds
        the oscillators, the effect slots on them and the post chain that the
        block's start still hears to those the settings run. */
    void widen (std::array<bool, 4>& oscHeard, std::array<bool, 4>& slotRuns, bool& postFxRuns,
                const BlockSettings& s) const noexcept;

    const Moves& moves() const noexcept { return moved; }
    /** Where the block's values start and end. */
    const Values& from() const noexcept { return fromValues; }
    const Values& to() const noexcept { return toValues; }

    /** The value between from and to at position 0..1. */
    static float glide (float from, float to, float position) noexcept { return from + (to - from) * position; }

    float level (std::size_t m, float position) const noexcept
    {
        return glide (fromValues.level[m], toValues.level[m], position);
    }
    float norm (float position) const noexcept { return glide (fromValues.norm, toValues.norm, position); }
    float finalGain (float position) const noexcept
    {
        return glide (fromValues.finalGain, toValues.finalGain, position);
    }
    float distortionMix (float position) const noexcept
    {
        return glide (fromValues.distortionMix, toValues.distortionMix, position);
    }
    float distortionLevel (float position) const noexcept
    {
        return glide (fromValues.distortionLevel, toValues.distortionLevel, position);
    }
    float dadorarLevel (std::size_t n, float position) const noexcept
    {
        return glide (fromValues.dadorarLevel[n], toValues.dadorarLevel[n], position);
    }
    float fxMix (std::size_t n, float position) const noexcept
    {
        return glide (fromValues.fxMix[n], toValues.fxMix[n], position);
    }

private:
    Values fromValues, toValues;
    Moves moved;
    bool known = false;
    int blockLength = 0, rendered = 0;
};

} // namespace tarnwell
