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
} // namespace

void generateDozoDevu (PatternStore& store, int memory, int length, juce::Random& random) noexcept
{
    static constexpr int maxSteps = PatternStore::numSteps;
    static constexpr int baseNote = 48; // root key 0 is C3
    static constexpr int lowestNote = 24, highestNote = 84;

    const int numSteps = length < 4 ? 4 : std::min (length, maxSteps);
    const int storedStyle = store.getStyle();
    const int h = std::clamp (storedStyle, 0, numDozoDevuStyles - 1);
    const int variant = random.nextInt (numDozoDevuVariants); // always the first draw
    const double density = baseDensity (h);
    const int row = std::clamp (store.getScale(), 0, numDozoDevuScales - 1);
    // Any root outside +-1000 semitones pins every note at an end of the range anyway;
    // limiting it keeps the sum from overflowing.
    const int rootKey = std::clamp (store.getRootKey(), -1000, 1000);

    // The phrase length that the octave lifts repeat over: one bar of 16 steps,
    // or the whole pattern when it is shorter.
    const int phrase = std::min (numSteps, 16);

    for (int j = 0; j < numSteps; ++j)
    {
        const int p = j % 8;
        const int t = j % phrase;

        // Degree of the cell position, raised on the second and fourth bar's
        // off-beat ends and lifted on the second half's seventh position.
        int d = dozoDevuDegreePatterns[h][variant][p];
        if ((j & 16) != 0 && (p == 3 || p == 7))
            d = std::clamp (d + 1, 0, numDozoDevuScaleDegrees - 1);
        if (j >= 32 && p == 6 && storedStyle != 2)
            d = std::min (d + 2, numDozoDevuScaleDegrees - 1);

        SequencerStep step;
        step.note =
            std::clamp (rootKey + baseNote + dozoDevuScales[row][std::clamp (d, 0, numDozoDevuScaleDegrees - 1)],
                        lowestNote, highestNote);

        bool octaveUp = false;
        if (storedStyle == 3)
            octaveUp = p == 5 || (t == phrase - 2 && j >= 16);
        else if (storedStyle == 0 && t == phrase - 2)
            octaveUp = random.nextFloat() > 0.6;

        const bool onQuarter = j % 4 == 0;
        const bool q = p == 3 || p == 6;
        const double b = onQuarter ? 0.98 : q ? density + 0.1 : (j % 2 != 0) ? density : density + 0.04;

        const bool active = onQuarter || random.nextFloat() < std::clamp (b, 0.35, 0.98);

        // Every condition that holds makes its own draw, even once the accent is set.
        bool accent = false;
        if (active)
        {
            if (onQuarter)
                accent = random.nextFloat() < 0.48;
            if (q)
                accent = (random.nextFloat() < 0.38) || accent;
            if (p == 0 && j >= 16)
                accent = (random.nextFloat() < 0.25) || accent;
        }

        // Drawn for every step, active or not: 72..96 on the quarters, 52..89 elsewhere.
        step.gate = onQuarter ? 72 + random.nextInt (25) : 52 + random.nextInt (38);
        step.octave = octaveUp ? 1 : 0;
        step.active = active;
        step.accent = accent;
        step.probability = 100;
        step.ratchet = 1;
        store.setStep (memory, j, step);
    }

    // Slides and ties between neighbouring active steps.
    const double chanceOfSlide = slideChance (storedStyle);
    for (int j = 0; j + 1 < numSteps; ++j)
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

    for (int j = numSteps; j < maxSteps; ++j)
        store.setStepWord (memory, j, defaultStepWord);
}

} // namespace tarnwell
