#pragma once

#include <juce_core/juce_core.h>

namespace tarnwell
{
class PatternStore;

/** The "Dozo Devu" acid-line generator behind PatternStore::generateDozoDevu.

    Builds the line from 8-step cells of scale degrees (one of four variants of
    the style's cell, chosen by the first draw), lifts the degrees on the later
    bars, draws which off-quarter steps play (the quarter steps always play),
    accents and gates, then adds slides and ties between neighbouring active
    steps. Root key, scale and style come from the store. The number and order
    of the draws from random are fixed, so a seeded generator always gives the
    same pattern.

    Fills steps 0..N-1 of memory (clamped 0..63), N = 4 when length < 4, else
    min (length, 64), and sets steps N..63 to the default word. Every word is
    written with one atomic store. Message thread; no allocation. */
void generateDozoDevu (PatternStore& store, int memory, int length, juce::Random& random) noexcept;

} // namespace tarnwell
