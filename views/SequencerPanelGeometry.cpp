/*
 * Computes the step grid's cell geometry and click hit test, the centred left edges of the two
 * control rows, the clamps for pattern length, bank and selection, and the texts drawn in each
 * cell. No function keeps state, so the panel can call them in any order. All geometry follows
 * from the panel width: the column pitch is one sixteenth of the width less both side margins.
 */
#include "views/SequencerPanelGeometry.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace tarnwell::sequencerPanel
{
namespace
{
    // The grid leaves a 10 px margin on each side; cells start 2 px further in
    // and leave a 4 px gap to the next one.
    constexpr float sideMargin = 10.0f;
    // Cells begin at 12 px, but the hit test measures columns from the 10 px margin, so a click in
    // those first 2 px or in the 4 px gap after a cell still picks that cell's column.
    constexpr float cellInset = 12.0f;
    constexpr float cellGap = 4.0f;

    // Widths of the two control rows (the controls of each with their gaps), the
    // smallest left edge, and the notes the note box lists.
    constexpr int firstRowWidth = 1038;
    constexpr int secondRowWidth = 814;
    constexpr int minRowX = 8;
    constexpr int lowestBoxNote = 24;
    constexpr int highestBoxNote = 96;

    // std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3; NaN and
    // infinities give 0.
    int roundHalfAwayFromZero (float value) noexcept
    {
        if (! std::isfinite (value))
            return 0;
        constexpr float limit = 1.0e9f; // far outside any panel, well inside int
        return (int) std::lround (std::clamp (value, -limit, limit));
    }
} // namespace

//==============================================================================
float cellPitch (int width) noexcept { return (float) (width - 20) * 0.0625f; }

juce::Rectangle<float> cellBounds (int width, int column) noexcept
{
    // With width 980 the pitch is 60, so column 2 starts at 132 and is 56 px wide.
    const auto pitch = cellPitch (width);
    return { cellInset + (float) column * pitch, gridTop, pitch - cellGap, cellHeight };
}

juce::Rectangle<int> roundedArea (float x, float y, float w, float h) noexcept
{
    return { roundHalfAwayFromZero (x), roundHalfAwayFromZero (y), roundHalfAwayFromZero (w),
             roundHalfAwayFromZero (h) };
}

std::optional<int> stepAtPosition (int width, juce::Point<float> position, int visibleBank, int patternLength) noexcept
{
    const auto pitch = cellPitch (width);
    if (! (pitch > 0.0f) || ! std::isfinite (position.x) || ! std::isfinite (position.y))
        return std::nullopt;
    if (position.y < gridTop || position.y > gridBottom)
        return std::nullopt;

    // Clamped as a float first, so a far-off x never overflows the int conversion.
    const auto column = (int) std::clamp (std::trunc ((position.x - sideMargin) / pitch), 0.0f, 15.0f);
    // With width 980 and x 135, (135 - 10) / 60 truncates to column 2; in bank 1 that is step 18,
    // which is rejected when the length is 16.
    const auto step = stepsPerBank * visibleBank + column;
    if (step >= patternLength)
        return std::nullopt;
    return step;
}

//==============================================================================
int firstRowX (int width) noexcept { return std::max ((width - firstRowWidth) / 2, minRowX); }

// Integer division truncates, so width 1000 gives 93 here; the first row's -19 is raised to 8.
int secondRowX (int width) noexcept { return std::max ((width - secondRowWidth) / 2, minRowX); }

//==============================================================================
int clampPatternLength (int steps) noexcept
{
    return steps < minPatternLength ? minPatternLength : std::min (steps, maxPatternLength);
}

int lastBankFor (int patternLength) noexcept
{
    // Length 16 gives bank 0, 17 gives 1 and 64 gives 3; the clamp also keeps lengths outside
    // 4..64 inside 0..3.
    return std::clamp ((patternLength - 1) / stepsPerBank, 0, numBanks - 1);
}

int clampSelection (int selectedStep, int patternLength) noexcept
{
    // Expects a length of at least 1; then -3 gives 0, and 20 with length 16 gives 15.
    return selectedStep < 0 ? 0 : std::min (selectedStep, patternLength - 1);
}

int selectionAfterBankChange (int bank, int selectedStep, int patternLength) noexcept
{
    const auto first = stepsPerBank * bank;
    // With bank 2 and length 40, the bank spans 32..47 but only 32..39 is in use, so selection 5
    // becomes 32 and 45 becomes 39.
    const auto last = std::min (first + stepsPerBank - 1, patternLength - 1);
    if (selectedStep < first)
        return first;
    if (selectedStep > last)
        return last;
    return selectedStep;
}

//==============================================================================
juce::String noteName (int note)
{
    constexpr int middleCOctave = 3;
    return juce::MidiMessage::getMidiNoteName (note, true, true, middleCOctave);
}

int noteBoxIdFor (int note) noexcept
{
    // Note 24 gives id 1 and 96 gives 73; id 0 is what JUCE combo boxes use for no selection, so
    // an unlisted note matches no item.
    return (note >= lowestBoxNote && note <= highestBoxNote) ? note - (lowestBoxNote - 1) : 0;
}

juce::String octaveItemText (int octave)
{
    const auto o = std::clamp (octave, -2, 2);
    return (o > 0 ? "+" : "") + juce::String (o);
}

juce::String cellNoteText (const SequencerStep& step)
{
    auto text = noteName (step.note);
    if (step.octave != 0)
        text << (step.octave > 0 ? "+" : "") << step.octave << "oct";
    return text;
}

juce::String cellFlagsText (const SequencerStep& step)
{
    juce::String text;
    if (step.accent)
        text << "A ";
    if (step.slide)
        text << "S ";
    if (step.tie)
        text << "T ";
    if (step.ratchet > 1)
        text << "x" << step.ratchet;
    return text;
}

juce::String cellGateText (const SequencerStep& step)
{
    return juce::String (step.gate) + "% / P" + juce::String (step.probability);
}

juce::String selectedStepCaption (int selectedStep) { return "SELECTED STEP " + juce::String (selectedStep + 1); }

} // namespace tarnwell::sequencerPanel
