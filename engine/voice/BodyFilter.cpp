#include "engine/voice/BodyFilter.h"

namespace tarnwell
{
void BodyFilter::markRestPoint (RestPoint& point) const noexcept { point = state; }

bool BodyFilter::standsStill (const RestPoint& point) const noexcept { return rest::sameStates (state, point); }

} // namespace tarnwell
