/*
 * Derives the block's gain scales that at() applies to every sample.
 */
#include "engine/voice/AccentVca.h"

namespace tarnwell
{
void AccentVca::set (float vcaAmount, float accentToDrive, float acid, float resonance, float body) noexcept
{
    amount = vcaAmount;
    driveScale = accentToDrive * 0.42f + 0.12f + acid * 0.22f;
    acidScale = acid * 0.3f + 0.34f;
    // A body of 0 keeps the body gain at 0.
    bodyMix = (resonance * 0.15f + 0.04f) * body;
}

} // namespace tarnwell
