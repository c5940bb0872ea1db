#pragma once

namespace tarnwell
{
/** The accent circuit's gains on the voice, sample by sample from the accent
    envelopes and the accent sweep: the drive of the mix into the filters, the
    VCA after them and the share of the body path. Their scales follow the
    accent, acid, resonance and body controls, set once per block. Audio
    thread; keeps no state between samples. */
class AccentVca
{
public:
    /** One sample's gains. */
    struct Gains
    {
        float drive, vca, body;
    };

    /** Nothing to size or clear: the scales come with set(). */
    void prepare (double) noexcept {}
    void reset() noexcept {}

    /** The block's scales: the accent circuit's VCA amount, the accent's share
        in the drive, the acid macro, the resonance and the body control. */
    void set (float vcaAmount, float accentToDrive, float acid, float resonance, float body) noexcept;

    /** The VCA amount of set(), which also scales the gate level of an accented note. */
    float getAmount() const noexcept { return amount; }

    /** The gains at one sample: the level of the last accent, the accent
        envelope, the accent sweep, the envelope's drive charge and the
        accent amount. */
    Gains at (float lastAccent, float envelope, float sweep, float driveCharge, float accentAmount) const noexcept
    {
        return { ((lastAccent * 0.07f + 0.035f) * envelope + 1.0f) * (driveScale * sweep * accentAmount + 1.0f),
                 (driveCharge * accentAmount * amount * acidScale + 1.0f) * (envelope * 0.075f + 1.0f),
                 (envelope * 0.08f + 1.0f) * bodyMix };
    }

private:
    float amount = 0.62f, driveScale = 0.0f, acidScale = 0.0f, bodyMix = 0.0f;
};

} // namespace tarnwell
