#include "engine/voice/CutoffTargets.h"

#include "engine/BlockSettings.h"

namespace tarnwell
{
void CutoffTargets::set (const BlockSettings& s) noexcept
{
    // The sweep opens the filter further the more it resonates.
    sweepScale = s.resonance * 0.92f + 0.22f;
    accentAmount = s.accentAmount;
    accentToCutoff = s.accentToCutoff;
    envMod = s.envMod;
    keyTrack = s.keyTrack;
    macroOffset1 = s.tension * 0.3f + s.acid * 0.42f;
    keyTrack2 = s.filter2KeyTrack;
    envAmount2 = s.filter2EnvAmount;
    macroOffset2 = s.tension * 0.22f;
}

} // namespace tarnwell
