#include "engine/sequencer/DozoDevuGenerator.h"

#include <algorithm>
#include <cstdlib>

#include "engine/sequencer/PatternStore.h"
#include "engine/tables/DozoDevuTables.h"

namespace tarnwell
{
namespace
{
    // Chance that an off-quarter step plays, before the per-position lifts, by style.
    double baseDensity (int clampedStyle) noexcept
    {
        switch (clampedStyle)
        {
            case 1:
                return 0.82; // ROLLING
            case 2:
                return 0.66; // HYPNOTIC
            case 3:
                return 0.76; // RAVE
            default:
                return 0.72; // PEAK-TIME, DARK
        }
    }

    // Chance of a slide on a slide spot, by the stored style value.
    double slideChance (int storedStyle) noexcept
    {
        if (storedStyle == 3)
            return 0.58; // RAVE
        if (storedStyle == 2)
            return 0.3; // HYPNOTIC
        return 0.44;
    }

    constexpr int maxSteps = PatternStore::numSteps;

    /** What a pattern's steps are generated from, read once per pattern. */
    struct GeneratorSetup
    {
        int numSteps = 0;
        int storedStyle = 0; // the store's style value as it is
        int style = 0;       // the same clamped to a table row
        int variant = 0;
        double density = 0.0;
        int scaleRow = 0;
        int rootKey = 0;
        int phrase = 0; // the length the octave lifts repeat over
    };

    /** Step j's note: the degree of its cell position, raised on the second and fourth
        bar's off-beat ends and lifted on the second half's seventh position, in the
        scale above the root, within the note range. */
    int stepNote (const GeneratorSetup& g, int j) noexcept
    {
        static constexpr int baseNote = 48; // root key 0 is C3
        static constexpr int lowestNote = 24, highestNote = 84;
        const int p = j % 8;

        int d = dozoDevuDegreePatterns[g.style][g.variant][p];
        if ((j & 16) != 0 && (p == 3 || p == 7))
            d = std::clamp (d + 1, 0, numDozoDevuScaleDegrees - 1);
        if (j >= 32 && p == 6 && g.storedStyle != 2)
            d = std::min (d + 2, numDozoDevuScaleDegrees - 1);

        return std::clamp (g.rootKey + baseNote
                               + dozoDevuScales[g.scaleRow][std::clamp (d, 0, numDozoDevuScaleDegrees - 1)],
                           lowestNote, highestNote);
    }

    /** Whether step j plays an octave up: fixed spots for RAVE, a draw near the
        phrase's end for PEAK-TIME. */
    bool drawOctaveUp (const GeneratorSetup& g, int j, juce::Random& random) noexcept
    {
        const int t = j % g.phrase;
        if (g.storedStyle == 3)
            return j % 8 == 5 || (t == g.phrase - 2 && j >= 16);
        if (g.storedStyle == 0 && t == g.phrase - 2)
            return random.nextFloat() > 0.6;
        return false;
    }

    /** Whether an active step is accented. Every condition that holds makes its own
        draw, even once the accent is set. */
    bool drawAccent (int j, bool onQuarter, bool offBeatEnd, juce::Random& random) noexcept
    {
        bool accent = false;
        if (onQuarter)
            accent = random.nextFloat() < 0.48;
        if (offBeatEnd)
            accent = (random.nextFloat() < 0.38) || accent;
        if (j % 8 == 0 && j >= 16)
            accent = (random.nextFloat() < 0.25) || accent;
        return accent;
    }

    /** Step j of a pattern, its draws in a fixed order: octave, whether it plays,
        accent, gate. */
    SequencerStep generatedStep (const GeneratorSetup& g, int j, juce::Random& random) noexcept
    {
        const int p = j % 8;
        SequencerStep step;
        step.note = stepNote (g, j);
        const bool octaveUp = drawOctaveUp (g, j, random);

        const bool onQuarter = j % 4 == 0;
        const bool q = p == 3 || p == 6;
        const double b = onQuarter ? 0.98 : q ? g.density + 0.1 : (j % 2 != 0) ? g.density : g.density + 0.04;

        const bool active = onQuarter || random.nextFloat() < std::clamp (b, 0.35, 0.98);
        const bool accent = active && drawAccent (j, onQuarter, q, random);

        // Drawn for every step, active or not: 72..96 on the quarters, 52..89 elsewhere.
        step.gate = onQuarter ? 72 + random.nextInt (25) : 52 + random.nextInt (38);
        step.octave = octaveUp ? 1 : 0;
        step.active = active;
        step.accent = accent;
        step.probability = 100;
        step.ratchet = 1;
        return step;
    }

    /** Slides and ties between neighbouring active steps. */
    void addSlidesAndTies (PatternStore& store, int memory, const GeneratorSetup& g, juce::Random& random) noexcept
    {
        const double chanceOfSlide = slideChance (g.storedStyle);
        for (int j = 0; j + 1 < g.numSteps; ++j)
        {
            auto current = store.getStep (memory, j);
            const auto next = store.getStep (memory, j + 1);
            if (! current.active || ! next.active)
                continue;

            const int interval = std::abs ((next.octave - current.octave) * 12 + next.note - current.note);
            const bool slideSpot = j % 8 == 2 || j % 8 == 6;

            if (slideSpot && interval <= 12 && random.nextFloat() < chanceOfSlide)
                current.slide = true;
            else if (interval <= 3 && j % 8 == 4 && random.nextFloat() < 0.18)
                current.tie = true;
            else
                continue;

            current.gate = 100;
            current.ratchet = 1;
            store.setStep (memory, j, current);
        }
    }
} // namespace

void generateDozoDevu (PatternStore& store, int memory, int length, juce::Random& random) noexcept
{
    GeneratorSetup g;
    g.numSteps = length < 4 ? 4 : std::min (length, maxSteps);
    g.storedStyle = store.getStyle();
    g.style = std::clamp (g.storedStyle, 0, numDozoDevuStyles - 1);
    g.variant = random.nextInt (numDozoDevuVariants); // always the first draw
    g.density = baseDensity (g.style);
    g.scaleRow = std::clamp (store.getScale(), 0, numDozoDevuScales - 1);
    // Any root outside +-1000 semitones pins every note at an end of the range anyway;
    // limiting it keeps the sum from overflowing.
    g.rootKey = std::clamp (store.getRootKey(), -1000, 1000);
    // One bar of 16 steps, or the whole pattern when it is shorter.
    g.phrase = std::min (g.numSteps, 16);

    for (int j = 0; j < g.numSteps; ++j)
        store.setStep (memory, j, generatedStep (g, j, random));

    addSlidesAndTies (store, memory, g, random);

    for (int j = g.numSteps; j < maxSteps; ++j)
        store.setStepWord (memory, j, defaultStepWord);
}

} // namespace tarnwell
