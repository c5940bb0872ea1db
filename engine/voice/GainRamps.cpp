#include "engine/voice/GainRamps.h"

#include <algorithm>
#include <cstring>

#include "engine/BlockSettings.h"
#include "engine/effects/FxRack.h"

namespace tarnwell
{
void GainRamps::start (const Values& target, int numSamples) noexcept
{
    // A value that moved glides there from where the last block left it.
    fromValues = known ? toValues : target;
    toValues = target;
    known = true;
    blockLength = numSamples;
    rendered = 0;

    // Compared by their bits: a value that stands still must keep its own.
    const auto& a = fromValues;
    const auto& b = toValues;
    const auto differ = [] (const auto& x, const auto& y) { return std::memcmp (&x, &y, sizeof (x)) != 0; };
    moved.levels = differ (a.level, b.level) || differ (a.norm, b.norm);
    moved.output = differ (a.finalGain, b.finalGain);
    moved.distortion = differ (a.distortionMix, b.distortionMix) || differ (a.distortionLevel, b.distortionLevel);
    moved.fx = differ (a.fxMix, b.fxMix);
    for (size_t n = 0; n < 2; ++n)
        moved.dadorar[n] = differ (a.dadorarLevel[n], b.dadorarLevel[n]);
}

bool GainRamps::place (float* ramp, int length) noexcept
{
    // Positions count from the start of the whole block, so a block rendered in
    // several pieces glides as one rendered at once.
    const bool ramped = moved.any();
    if (ramped)
    {
        const float total = (float) std::max (blockLength, 1);
        for (int j = 0; j < length; ++j)
            ramp[j] = std::min ((float) (rendered + j + 1) / total, 1.0f);
    }
    rendered += length;
    return ramped;
}

void GainRamps::widen (std::array<bool, 4>& oscHeard, std::array<bool, 4>& slotRuns, bool& postFxRuns,
                       const BlockSettings& s) const noexcept
{
    for (size_t m = 0; m < 4; ++m)
        oscHeard[m] = oscHeard[m] || fromValues.level[m] != 0.0f;
    for (size_t n = 0; n < 4; ++n)
    {
        const bool wasMixed = fromValues.fxMix[n] > FxRack::silentMix;
        slotRuns[n] = slotRuns[n] || (s.fx[n].on && s.fxRoute[n] != 0 && wasMixed);
        postFxRuns = postFxRuns || (s.postFx[n].on && wasMixed);
    }
}

} // namespace tarnwell
