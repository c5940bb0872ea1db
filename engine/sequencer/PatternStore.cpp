#include "engine/sequencer/PatternStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/ParameterChoices.h"
#include "engine/sequencer/DozoDevuGenerator.h"
#include "engine/sequencer/LaneStateReader.h"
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
using namespace laneState;

juce::ValueTree PatternStore::saveState() const
{
    juce::ValueTree lane (sequencerStateType);
    lane.setProperty (rootProperty, getRootKey(), nullptr);
    lane.setProperty (scaleProperty, getScale(), nullptr);
    lane.setProperty (styleProperty, getStyle(), nullptr);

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
            node.setProperty (noteProperty, step.note, nullptr);
            node.setProperty (octaveProperty, step.octave, nullptr);
            node.setProperty (activeProperty, step.active, nullptr);
            node.setProperty (accentProperty, step.accent, nullptr);
            node.setProperty (slideProperty, step.slide, nullptr);
            node.setProperty (tieProperty, step.tie, nullptr);
            node.setProperty (gateProperty, step.gate, nullptr);
            node.setProperty (probabilityProperty, step.probability, nullptr);
            node.setProperty (ratchetProperty, step.ratchet, nullptr);
            pattern.appendChild (node, nullptr);
        }
        lane.appendChild (pattern, nullptr);
    }
    return lane;
}

namespace
{
    /** Text built in a fixed buffer, so a lane's 4096 steps cost no allocation. */
    class LineBuffer
    {
    public:
        LineBuffer& operator<< (const char* text) noexcept
        {
            while (*text != 0 && length < sizeof (data))
                data[length++] = *text++;
            return *this;
        }

        LineBuffer& operator<< (int value) noexcept
        {
            length = (size_t) (std::to_chars (data + length, data + sizeof (data), value).ptr - data);
            return *this;
        }

        void writeTo (juce::OutputStream& out)
        {
            out.write (data, length);
            length = 0;
        }

    private:
        char data[512];
        size_t length = 0;
    };
} // namespace

void PatternStore::writeStateXml (juce::OutputStream& out, int oscillator) const
{
    // Names, order and number forms as saveState builds them: ints in decimal,
    // booleans as 1 or 0, none of which the XML writer escapes.
    LineBuffer line;
    line << "<SequencerState generatorRoot=\"" << getRootKey() << "\" generatorScale=\"" << getScale()
         << "\" generatorStyle=\"" << getStyle() << "\" oscillator=\"" << oscillator << "\">";
    line.writeTo (out);

    for (int m = 0; m < numMemories; ++m)
    {
        line << "<Pattern index=\"" << m << "\">";
        line.writeTo (out);
        for (int s = 0; s < numSteps; ++s)
        {
            const auto step = unpackStepWord (getStepWord (m, s));
            line << "<Step index=\"" << s << "\" note=\"" << step.note << "\" octave=\"" << step.octave
                 << "\" active=\"" << (int) step.active << "\" accent=\"" << (int) step.accent << "\" slide=\""
                 << (int) step.slide << "\" tie=\"" << (int) step.tie << "\" gate=\"" << step.gate
                 << "\" probability=\"" << step.probability << "\" ratchet=\"" << step.ratchet << "\"/>";
            line.writeTo (out);
        }
        line << "</Pattern>";
        line.writeTo (out);
    }
    line << "</SequencerState>";
    line.writeTo (out);
}

void PatternStore::restoreState (const juce::ValueTree& state) noexcept { restoreLaneState (*this, state); }

} // namespace tarnwell
