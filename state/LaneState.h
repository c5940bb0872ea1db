#pragma once

#include <algorithm>
#include <cmath>

#include <juce_data_structures/juce_data_structures.h>

#include "engine/sequencer/PatternStore.h"
#include "state/StateIndex.h"
#include "state/StateSchema.h"

namespace tarnwell
{
/** One lane saved as a "SequencerState": root key, scale, style and all 64 x 64
    steps as stored (fields unclamped). Any thread; takes no lock. */
juce::ValueTree saveLaneState (const PatternStore& store);

/** saveLaneState with an int property "oscillator" added last, written as the
    framework's single-line XML writer writes that tree, straight from the step
    words (a lane is 4096 elements; building them as a tree first takes most of
    a host save). Any thread; takes no lock. */
void writeLaneStateXml (const PatternStore& store, juce::OutputStream& out, int oscillator);

namespace laneState
{
    /** Reads a property as a number (decimal text from XML included) and clamps
        it; text that is not a finite number, or digits too large for an int,
        never wrap around. */
    template <typename Node>
    int readInt (const Node& tree, const juce::Identifier& name, int defaultValue, int lo, int hi)
    {
        if (! tree.hasProperty (name))
            return std::clamp (defaultValue, lo, hi);

        const auto& v = tree.getProperty (name);
        const double d = v.isString() ? v.toString().getDoubleValue() : (double) v;
        if (! std::isfinite (d))
            return std::clamp (defaultValue, lo, hi);
        return (int) std::clamp (std::trunc (d), (double) lo, (double) hi);
    }

    /** A "Step" as a word: missing fields take their defaults, the others are clamped. */
    template <typename Node>
    StepWord readStep (const Node& node)
    {
        using namespace stateSchema;

        SequencerStep step;
        step.note = readInt (node, noteProperty, 36, 0, 127);
        step.octave = readInt (node, octaveProperty, 0, -2, 2);
        step.active = (bool) node.getProperty (activeProperty, true);
        step.accent = (bool) node.getProperty (accentProperty, false);
        step.slide = (bool) node.getProperty (slideProperty, false);
        step.tie = (bool) node.getProperty (tieProperty, false);
        step.gate = readInt (node, gateProperty, 82, 10, 100);
        step.probability = readInt (node, probabilityProperty, 100, 0, 100);
        step.ratchet = readInt (node, ratchetProperty, 1, 1, 4);
        return packStepWord (step);
    }

    /** The "Step" children of one "Pattern" into memory m. */
    template <typename Node>
    void readPattern (PatternStore& store, int m, const Node& pattern)
    {
        using namespace stateSchema;

        for (int j = 0; j < pattern.getNumChildren(); ++j)
        {
            const auto& node = pattern.getChild (j);
            if (! node.hasType (stepType))
                continue;
            if (const auto s = readStateIndex (node, indexProperty, j, PatternStore::numSteps))
                store.setStepWord (m, *s, readStep (node));
        }
    }
} // namespace laneState

/** Writes a lane from a "SequencerState" (anything else is ignored), for a
    juce::ValueTree or any node type with the same reading calls (isValid,
    hasType, getNumChildren, getChild, hasProperty, getProperty with and
    without a default), so that a state read straight from text restores
    exactly as its tree would. Missing values take their defaults, out-of-range
    values are clamped; a "Pattern" or "Step" whose number names no memory or
    step (0..63) is skipped. Each step is one 32-bit store. Steps the tree does
    not name keep their words. */
template <typename Node>
void restoreLaneState (PatternStore& store, const Node& state) noexcept
{
    using namespace stateSchema;
    using laneState::readInt;

    if (! state.isValid() || ! state.hasType (sequencerType))
        return;

    store.setRootKey (readInt (state, rootProperty, 0, 0, 11));
    store.setScale (readInt (state, scaleProperty, 0, 0, 9));
    store.setStyle (readInt (state, styleProperty, 0, 0, 4));

    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        const auto& pattern = state.getChild (i);
        if (! pattern.hasType (patternType))
            continue;

        // A memory or step number outside the store (a newer or damaged file) is
        // skipped: clamping it would overwrite the last real memory or step.
        if (const auto m = readStateIndex (pattern, indexProperty, i, PatternStore::numMemories))
            laneState::readPattern (store, *m, pattern);
    }
}

} // namespace tarnwell
