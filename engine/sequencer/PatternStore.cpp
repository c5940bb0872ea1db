/*
 * Keeps each step as a packed word: getStep and setStep unpack and pack around getStepWord and
 * setStepWord. Clearing, factory loading, rotation and transposition all go through them, so every
 * change lands as one step word at a time. Factory patterns become memories 0 onwards, each
 * cleared and then written note by note through writeNote. Generation hands the store to the free
 * generateDozoDevu.
 */
#include "engine/sequencer/PatternStore.h"

#include <algorithm>
#include <cmath>

#include "engine/ParameterChoices.h"
#include "engine/sequencer/DozoDevuGenerator.h"
#include "engine/tables/FactoryPatterns.h"

namespace tarnwell
{
// Every memory starts as all default step words.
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
    // Steps before 0 are skipped but still use up length: firstStep -1 with 150 drops 100, then
    // writes gate 50, untied, at step 0. A note running past the last step is cut off there.
    for (int step = firstStep; remaining > 0 && step < numSteps; ++step)
    {
        if (step >= 0)
        {
            SequencerStep s;
            s.note = note;
            s.octave = 0;
            s.active = true;
            // Only the first step carries the accent, so a note starting before step 0 has no
            // accent at all.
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
        // Cleared first, so steps after the pattern's last event hold the default word.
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
    // The overload keeps the same generator, so repeated calls on one thread continue its
    // sequence.
    generateDozoDevu (memory, length, random);
}

void PatternStore::generateDozoDevu (int memory, int length, juce::Random& random) noexcept
{
    tarnwell::generateDozoDevu (*this, memory, length, random);
}

void PatternStore::rotate (int memory, int count, int direction) noexcept
{
    // A run of fewer than two steps is left as it is.
    if (count < 2)
        return;

    const int n = std::min (count, numSteps);
    // Step k moves to (k + shift) % n; direction 17 over 16 steps gives shift 1, moving step 15 to
    // step 0. Steps at n and beyond are untouched.
    const int shift = ((direction % n) + n) % n; // -1 gives n - 1
    if (shift == 0)
        return;

    // Copied out first because the writes overwrite steps not yet read.
    std::array<SequencerStep, numSteps> steps;
    for (int k = 0; k < n; ++k)
        steps[(size_t) k] = getStep (memory, k);

    for (int k = 0; k < n; ++k)
        setStep (memory, (k + shift) % n, steps[(size_t) k]);
}

void PatternStore::transpose (int memory, int count, int semitones) noexcept
{
    // A count of 0 or less still transposes step 0; the octave field is left unchanged.
    const int n = std::clamp (count, 1, numSteps);

    for (int k = 0; k < n; ++k)
    {
        auto s = getStep (memory, k);
        // Summed in 64 bits so that any semitone count just pins the note at 0 or 127.
        s.note = (int) std::clamp ((juce::int64) s.note + semitones, (juce::int64) 0, (juce::int64) 127);
        setStep (memory, k, s);
    }
}

} // namespace tarnwell
