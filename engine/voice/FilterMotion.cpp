#include "engine/voice/FilterMotion.h"

namespace tarnwell
{
bool FilterMotion::standsStill() const noexcept { return ! (lastDepth > 0.0f); }

} // namespace tarnwell
