#pragma once

namespace tarnwell
{
/** The settings of one effect slot for one block, built by the engine from the slot's
    parameters ("fx1On", "fx1Type", "fx1A" .. "fx1D", "fx1Mix" for slot 1). The route
    is held by the engine beside these settings. Plain values: the rack clamps them
    where it reads them, so out-of-range or NaN values are safe. */
struct FxSlotSettings
{
    /** The slot's switch ("fx1On" above 0.5). */
    bool on = false;

    /** Effect program 0..99 = category x 10 + variant; clamped by the rack. */
    int program = 0;

    /** The four program knobs, 0..1 each; their meaning depends on the category. */
    float paramA = 0.5f;
    float paramB = 0.35f;
    float paramC = 0.55f;
    float paramD = 0.5f;

    /** Wet share 0..1 (the mix knob scaled by the space macro). */
    float mix = 0.25f;
};

} // namespace tarnwell
