#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "engine/modulation/ModulationMatrix.h"

namespace tarnwell
{
/** The ten drawn curves as a "ModulationShapeState" tree: "points" = 32, then
    five "EnvelopeDrawCurve" and five "LfoDrawCurve" children, each with
    "index" and "p0".."p31" (the float points widened to double). Caller's
    thread (host state, presets). */
juce::ValueTree saveCurveState (const ModulationMatrix& matrix);

/** Writes the curves from a "ModulationShapeState" tree; a tree of another
    type is ignored, and so are children other than "EnvelopeDrawCurve" and
    "LfoDrawCurve". Each child's "index" is clamped 0..4 (0 when absent); a
    missing "pJ", or one that is not a number, leaves point J unchanged; values
    are clamped to the curve's range. Later children win. Caller's thread,
    while the audio thread may read the curves (each point one 32-bit store). */
void restoreCurveState (ModulationMatrix& matrix, const juce::ValueTree& state);

} // namespace tarnwell
