#include "engine/voice/CutoffFollowers.h"

namespace tarnwell
{
void CutoffFollowers::markRestPoint (RestPoint& point) const noexcept { point = { cutoff1, cutoff2 }; }

bool CutoffFollowers::standsStill (const RestPoint& point) const noexcept
{
    return rest::sameStates (RestPoint{ cutoff1, cutoff2 }, point);
}

} // namespace tarnwell
