#pragma once

#include <algorithm>
#include <cmath>

#include <juce_data_structures/juce_data_structures.h>

#include "engine/StateIndex.h"
#include "engine/sequencer/PatternStore.h"

namespace tarnwell
{
/** The names of a lane's "SequencerState" tree. Made once: building an
    identifier from text takes the global string pool's lock, and a lane reads
    and writes these names 4096 times each. */
namespace laneState
{
    inline const juce::Identifier sequencerStateType ("SequencerState");
    inline const juce::Identifier patternType ("Pattern");
    inline const juce::Identifier stepType ("Step");
    inline const juce::Identifier indexProperty ("index");
    inline const juce::Identifier rootProperty ("generatorRoot");
    inline const juce::Identifier scaleProperty ("generatorScale");
    inline const juce::Identifier styleProperty ("generatorStyle");
    inline const juce::Identifier noteProperty ("note");
    inline const juce::Identifier octaveProperty ("octave");
    inline const juce::Identifier activeProperty ("active");
    inline const juce::Identifier accentProperty ("accent");
    inline const juce::Identifier slideProperty ("slide");
    inline const juce::Identifier tieProperty ("tie");
    inline const juce::Identifier gateProperty ("gate");
    inline const juce::Identifier probabilityProperty ("probability");
    inline const juce::Identifier ratchetProperty ("ratchet");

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
} // namespace laneState

/** PatternStore::restoreState for a juce::ValueTree or any node type with the
    same reading calls (isValid, hasType, getNumChildren, getChild, hasProperty,
    getProperty with and without a default), so that a state read straight from
    text restores exactly as its tree would. */
template <typename Node>
void restoreLaneState (PatternStore& store, const Node& state) noexcept
{
    using namespace laneState;

    if (! state.isValid() || ! state.hasType (sequencerStateType))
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
        const auto m = readStateIndex (pattern, indexProperty, i, PatternStore::numMemories);
        if (! m.has_value())
            continue;

        for (int j = 0; j < pattern.getNumChildren(); ++j)
        {
            const auto& node = pattern.getChild (j);
            if (! node.hasType (stepType))
                continue;
            const auto s = readStateIndex (node, indexProperty, j, PatternStore::numSteps);
            if (! s.has_value())
                continue;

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
            store.setStepWord (*m, *s, packStepWord (step));
        }
    }
}

} // namespace tarnwell
