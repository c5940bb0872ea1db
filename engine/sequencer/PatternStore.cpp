#include "engine/sequencer/PatternStore.h"

#include <algorithm>
#include <cmath>

#include "engine/ParameterChoices.h"
#include "engine/sequencer/DozoDevuGenerator.h"
#include "engine/tables/FactoryPatterns.h"

namespace tarnwell
{
PatternStore::PatternStore() noexcept { clearAllMemories(); }

//==============================================================================
SequencerStep PatternStore::getStep (int memory, int step) const noexcept
{
    return unpackStepWord (getStepWord (memory, step));
}

void PatternStore::setStep (int memory, int step, const SequencerStep& newStep) noexcept
{
    setStepWord (memory, step, packStepWord (newStep));
}

void PatternStore::clearMemory (int memory) noexcept
{
    for (int step = 0; step < numSteps; ++step)
        setStepWord (memory, step, defaultStepWord);
}

void PatternStore::clearAllMemories() noexcept
{
    for (int memory = 0; memory < numMemories; ++memory)
        clearMemory (memory);
}

void PatternStore::writeNote (int memory, int firstStep, int note, int lengthPercent, bool accent) noexcept
{
    static constexpr int stepPercent = 100;

    // A note longer than one step becomes a run of tied full steps ending in the
    // remainder (267 gives 100 tied, 100 tied, 67).
    int remaining = lengthPercent;
    for (int step = firstStep; remaining > 0 && step < numSteps; ++step)
    {
        if (step >= 0)
        {
            SequencerStep s;
            s.note = note;
            s.octave = 0;
            s.active = true;
            s.accent = accent && step == firstStep;
            s.tie = remaining > stepPercent;
            s.gate = std::min (remaining, stepPercent);
            s.probability = 100;
            s.ratchet = 1;
            setStep (memory, step, s);
        }
        remaining -= stepPercent;
    }
}

void PatternStore::loadFactoryPatterns() noexcept
{
    for (int pattern = 0; pattern < numFactoryPatterns; ++pattern)
    {
        clearMemory (pattern);

        const auto& entry = factoryPatterns[pattern];
        for (int e = entry.firstEvent; e < entry.firstEvent + entry.numEvents; ++e)
        {
            const auto& event = factoryPatternEvents[e];
            writeNote (pattern, event.step, event.note, event.length, event.accent != 0);
        }
    }
}

//==============================================================================
void PatternStore::generateDozoDevu (int memory, int length)
{
    // One generator per thread, seeded from the clock the first time it is used.
    thread_local juce::Random random;
    generateDozoDevu (memory, length, random);
}

void PatternStore::generateDozoDevu (int memory, int length, juce::Random& random) noexcept
{
    tarnwell::generateDozoDevu (*this, memory, length, random);
}

void PatternStore::rotate (int memory, int count, int direction) noexcept
{
    if (count < 2)
        return;

    const int n = std::min (count, numSteps);
    const int shift = ((direction % n) + n) % n; // -1 gives n - 1
    if (shift == 0)
        return;

    std::array<SequencerStep, numSteps> steps;
    for (int k = 0; k < n; ++k)
        steps[(size_t) k] = getStep (memory, k);

    for (int k = 0; k < n; ++k)
        setStep (memory, (k + shift) % n, steps[(size_t) k]);
}

void PatternStore::transpose (int memory, int count, int semitones) noexcept
{
    const int n = std::clamp (count, 1, numSteps);

    for (int k = 0; k < n; ++k)
    {
        auto s = getStep (memory, k);
        // Summed in 64 bits so that any semitone count just pins the note at 0 or 127.
        s.note = (int) std::clamp ((juce::int64) s.note + semitones, (juce::int64) 0, (juce::int64) 127);
        setStep (memory, k, s);
    }
}

//==============================================================================
namespace
{
    const juce::Identifier sequencerStateType ("SequencerState");
    const juce::Identifier patternType ("Pattern");
    const juce::Identifier stepType ("Step");
    const juce::Identifier indexProperty ("index");

    /** Reads a property as a number (decimal text from XML included) and clamps it;
        text that is not a finite number, or digits too large for an int, never
        wrap around. */
    int readInt (const juce::ValueTree& tree, const juce::Identifier& name, int defaultValue, int lo, int hi)
    {
        if (! tree.hasProperty (name))
            return std::clamp (defaultValue, lo, hi);

        const auto& v = tree.getProperty (name);
        const double d = v.isString() ? v.toString().getDoubleValue() : (double) v;
        if (! std::isfinite (d))
            return std::clamp (defaultValue, lo, hi);
        return (int) std::clamp (std::trunc (d), (double) lo, (double) hi);
    }
} // namespace

juce::ValueTree PatternStore::saveState() const
{
    juce::ValueTree lane (sequencerStateType);
    lane.setProperty ("generatorRoot", getRootKey(), nullptr);
    lane.setProperty ("generatorScale", getScale(), nullptr);
    lane.setProperty ("generatorStyle", getStyle(), nullptr);

    for (int m = 0; m < numMemories; ++m)
    {
        juce::ValueTree pattern (patternType);
        pattern.setProperty (indexProperty, m, nullptr);

        for (int s = 0; s < numSteps; ++s)
        {
            // Fields as stored, unclamped.
            const auto step = unpackStepWord (getStepWord (m, s));
            juce::ValueTree node (stepType);
            node.setProperty (indexProperty, s, nullptr);
            node.setProperty ("note", step.note, nullptr);
            node.setProperty ("octave", step.octave, nullptr);
            node.setProperty ("active", step.active, nullptr);
            node.setProperty ("accent", step.accent, nullptr);
            node.setProperty ("slide", step.slide, nullptr);
            node.setProperty ("tie", step.tie, nullptr);
            node.setProperty ("gate", step.gate, nullptr);
            node.setProperty ("probability", step.probability, nullptr);
            node.setProperty ("ratchet", step.ratchet, nullptr);
            pattern.appendChild (node, nullptr);
        }
        lane.appendChild (pattern, nullptr);
    }
    return lane;
}

void PatternStore::restoreState (const juce::ValueTree& state) noexcept
{
    if (! state.isValid() || ! state.hasType (sequencerStateType))
        return;

    setRootKey (readInt (state, "generatorRoot", 0, 0, 11));
    setScale (readInt (state, "generatorScale", 0, 0, numDozoDevuScales - 1));
    setStyle (readInt (state, "generatorStyle", 0, 0, (int) GeneratorStyle::count - 1));

    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        const auto pattern = state.getChild (i);
        if (! pattern.hasType (patternType))
            continue;

        const int m = readInt (pattern, indexProperty, i, 0, 63);

        for (int j = 0; j < pattern.getNumChildren(); ++j)
        {
            const auto node = pattern.getChild (j);
            if (! node.hasType (stepType))
                continue;

            SequencerStep step;
            step.note = readInt (node, "note", 36, 0, 127);
            step.octave = readInt (node, "octave", 0, -2, 2);
            step.active = (bool) node.getProperty ("active", true);
            step.accent = (bool) node.getProperty ("accent", false);
            step.slide = (bool) node.getProperty ("slide", false);
            step.tie = (bool) node.getProperty ("tie", false);
            step.gate = readInt (node, "gate", 82, 10, 100);
            step.probability = readInt (node, "probability", 100, 0, 100);
            step.ratchet = readInt (node, "ratchet", 1, 1, 4);
            setStepWord (m, readInt (node, indexProperty, j, 0, 63), packStepWord (step));
        }
    }
}

} // namespace tarnwell
