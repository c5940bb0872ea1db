#pragma once

namespace tarnwell
{
struct BlockSettings;

/** Where the two filters' cutoffs head, as exponents: octaves above the
    cutoff controls. Filter 1's adds the accent sweep, the main envelope, key
    tracking, the filter motion and the tension and acid macros; filter 2's
    its own envelope amount and key tracking, the motion and the tension.
    Audio thread; keeps no state between samples, only the block's settings. */
class CutoffTargets
{
public:
    /** Nothing to size or clear: the settings come with set(). */
    void prepare (double) noexcept {}
    void reset() noexcept {}

    /** The block's settings. */
    void set (const BlockSettings& s) noexcept;

    /** Filter 1's exponent at one sample: the accent sweep, the main envelope,
        the key's note and the filter motion's offset in octaves. */
    float exponent1 (float sweep, float mainEnvelope, float keyNote, float motion) const noexcept
    {
        return sweepScale * sweep * accentAmount * accentToCutoff + (mainEnvelope * 3.15f - 0.62f) * envMod
               + (keyNote - 36.0f) / 12.0f * keyTrack + motion + macroOffset1;
    }

    /** Filter 2's exponent at one sample. */
    float exponent2 (float mainEnvelope, float keyNote, float motion) const noexcept
    {
        return (keyNote - 36.0f) / 12.0f * keyTrack2 + (mainEnvelope * 2.4f - 0.45f) * envAmount2 + motion
               + macroOffset2;
    }

private:
    float sweepScale = 0.0f, accentAmount = 0.0f, accentToCutoff = 0.0f, envMod = 0.0f, keyTrack = 0.0f;
    float macroOffset1 = 0.0f, keyTrack2 = 0.0f, envAmount2 = 0.0f, macroOffset2 = 0.0f;
};

} // namespace tarnwell
