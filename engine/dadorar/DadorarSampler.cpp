#include "engine/dadorar/DadorarSampler.h"

namespace tarnwell
{
void DadorarSampler::setParameters (const DadorarSettings& newSettings) noexcept
{
    // Settings first: a new sample then starts from rest at the start of the region
    // these settings give.
    player.setSettings (newSettings);

    if (slot.hasNewSample())
        player.setSample (slot.pickUp());
}

void DadorarSampler::keepParameters() noexcept
{
    player.keepSettings();

    if (slot.hasNewSample())
        player.setSample (slot.pickUp());
}

} // namespace tarnwell
