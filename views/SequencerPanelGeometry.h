#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include "engine/sequencer/StepWord.h"

/** Plain functions behind the sequencer panel: grid geometry, the mouse hit
    test, the layout origins of the two control rows, the bank and length rules
    and the texts the grid draws. Kept apart from the component so that each can
    be checked without painting. All geometry is in the panel's own pixels. */
namespace tarnwell::sequencerPanel
{
static constexpr int stepsPerBank = 16;
static constexpr int numBanks = 4;
static constexpr int minPatternLength = 4;
static constexpr int maxPatternLength = 64;

/** Cells span y 12..154; a click outside that band selects nothing. */
static constexpr float gridTop = 12.0f;
static constexpr float gridBottom = 154.0f;
static constexpr float cellHeight = 142.0f;

//==============================================================================
/** Column pitch of the 16-cell grid: one sixteenth of the width less a 10 px
    margin on each side. Zero or negative on a panel 20 px wide or less. */
float cellPitch (int width) noexcept;

/** The rectangle of cell column (0..15): (12 + column x pitch, 12, pitch - 4, 142).
    Its width is zero or negative on a panel narrower than 84 px. */
juce::Rectangle<float> cellBounds (int width, int column) noexcept;

/** A text area with x, y, width and height each rounded to the nearest whole
    pixel, halves away from zero; a non-finite value counts as 0. */
juce::Rectangle<int> roundedArea (float x, float y, float w, float h) noexcept;

/** The step that a click at position selects, or nothing: a click above or below
    the cells, on a panel too narrow to hold a column, at a non-finite position or
    on a step at or past the pattern length selects nothing. Clicks in the side
    margins pick the first or last column; a click in the gap after a cell picks it. */
std::optional<int> stepAtPosition (int width, juce::Point<float> position, int visibleBank, int patternLength) noexcept;

//==============================================================================
/** Left edge of the first control row (1038 px wide, centred, at least 8). */
int firstRowX (int width) noexcept;

/** Left edge of the second control row (814 px wide, centred, at least 8). */
int secondRowX (int width) noexcept;

//==============================================================================
/** The panel's pattern length for a requested step count: 4 for 3 or less,
    else at most 64. */
int clampPatternLength (int steps) noexcept;

/** The last bank (0..3) that holds steps of a pattern of length (4..64). */
int lastBankFor (int patternLength) noexcept;

/** The selected step kept inside the pattern: 0 if negative, else at most length - 1. */
int clampSelection (int selectedStep, int patternLength) noexcept;

/** The selection after the grid moves to bank: a step below the bank moves to its
    first step, a step past the bank's last step in use (or past the pattern when
    the whole bank lies past it) moves there, any other stays. */
int selectionAfterBankChange (int bank, int selectedStep, int patternLength) noexcept;

//==============================================================================
/** The name of a MIDI note with sharps and middle C in octave 3: 24 "C0", 60 "C3",
    0 "C-2", 127 "G8". Empty outside 0..127. */
juce::String noteName (int note);

/** Note box item id (1..73) of a note that the box lists (24..96), or 0. */
int noteBoxIdFor (int note) noexcept;

/** Octave box item text for an octave, clamped to -2..2: "-2", "-1", "0", "+1", "+2". */
juce::String octaveItemText (int octave);

/** The cell's note line: the note name, then for a non-zero octave an explicit
    sign, the octave and "oct" ("C1+1oct", "C1-2oct"). */
juce::String cellNoteText (const SequencerStep& step);

/** The cell's flag line: "A " when accented, "S " when sliding, "T " when tied,
    then "x" and the ratchet count when above 1 ("A T x3"); empty when none applies. */
juce::String cellFlagsText (const SequencerStep& step);

/** The cell's gate and probability line: "82% / P100". */
juce::String cellGateText (const SequencerStep& step);

/** The caption under the grid: "SELECTED STEP " and the step number from 1. */
juce::String selectedStepCaption (int selectedStep);

} // namespace tarnwell::sequencerPanel
