/*
 * Tests the sequencerPanel free functions, which hold no shared state. They cover the cell layout
 * at a given width, rounding of float areas to integer rectangles, centring of the control rows,
 * mapping a click to a step within a bank of 16, clamping of pattern length and selection, and the
 * texts for note names and cells.
 */
#include "views/SequencerPanelGeometry.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tarnwell
{
namespace sp = sequencerPanel;

//==============================================================================
TEST (SequencerPanelGeometry, CellsAndTextAreasAtTheEditorWidth)
{
    // 1096 px: sixteen columns after 20 px of margins, each cell 4 px narrower
    // than its column; the first cell starts 12 px in.
    const float pitch = (1096.0f - 20.0f) / 16.0f;
    // (1096 - 20) / 16 = 67.25 px per column.
    EXPECT_FLOAT_EQ (sp::cellPitch (1096), pitch);

    const auto cell2 = sp::cellBounds (1096, 2);
    // Cell 2 starts at 12 + 2 x 67.25 = 146.5 and is 63.25 px wide, which is why the rounded area
    // below starts at 147.
    EXPECT_FLOAT_EQ (cell2.getX(), 12.0f + 2.0f * pitch);
    EXPECT_FLOAT_EQ (cell2.getY(), 12.0f);
    EXPECT_FLOAT_EQ (cell2.getWidth(), pitch - 4.0f);
    // Cells span y 12 to 154, which the click cases use as their top and bottom edges.
    EXPECT_FLOAT_EQ (cell2.getHeight(), 142.0f);

    // Halves round away from zero (146.5 -> 147, not the even 146).
    EXPECT_EQ (sp::roundedArea (cell2.getX(), 32.0f, cell2.getWidth(), 34.0f), juce::Rectangle<int> (147, 32, 63, 34));
    // -2.5 rounds to -3 and 0.5 to 1, both away from zero; 1.5 becomes 2 and 2.49 becomes 2.
    EXPECT_EQ (sp::roundedArea (-2.5f, 0.5f, 1.5f, 2.49f), juce::Rectangle<int> (-3, 1, 2, 2));

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // Non-finite components become 0, and finite ones round as usual.
    EXPECT_EQ (sp::roundedArea (nan, inf, -inf, 4.0f), juce::Rectangle<int> (0, 0, 0, 4));
}

TEST (SequencerPanelGeometry, ControlRowsAreCentredWithAMinimumMargin)
{
    struct Case
    {
        int width, firstRow, secondRow;
    };
    // (W - 1038) / 2 and (W - 814) / 2, truncated, at least 8.
    const Case cases[] = { { 1096, 29, 141 }, { 1000, 8, 93 }, { 1039, 8, 112 }, { 0, 8, 8 }, { 2000, 481, 593 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (sp::firstRowX (c.width), c.firstRow) << "width " << c.width;
        EXPECT_EQ (sp::secondRowX (c.width), c.secondRow) << "width " << c.width;
    }
}

TEST (SequencerPanelGeometry, ClickPicksTheColumnUnderIt)
{
    struct Case
    {
        int width;
        float x, y;
        int bank, length;
        std::optional<int> step;
        const char* what;
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Column = (x - 10) / pitch, clamped to 0..15, and step = bank x 16 + column. There is no step
    // if that is at or past the length, if y lies outside the cells, or if either coordinate is
    // non-finite. The column comes from the pitch rather than the cell bounds, so gaps and margins
    // still pick a column: bank 1 at x 240 gives 230 / 67.25 = 3.4, so step 16 + 3 = 19.
    const Case cases[] = {
        { 1096, 100.0f, 11.5f, 0, 16, std::nullopt, "above the cells" },
        { 1096, 100.0f, 155.0f, 0, 16, std::nullopt, "below the cells" },
        { 1096, 100.0f, 12.0f, 0, 16, 1, "top edge of the cells; (100 - 10) / 67.25 = 1.3" },
        { 1096, 100.0f, 154.0f, 0, 16, 1, "bottom edge of the cells" },
        { 1096, 2.0f, 80.0f, 0, 16, 0, "left margin" },
        { 1096, 1094.0f, 80.0f, 0, 16, 15, "right margin" },
        { 1096, 76.0f, 80.0f, 0, 16, 0, "gap after cell 0 (it ends at 75.25)" },
        { 1096, 5.0e30f, 80.0f, 0, 16, 15, "far right" },
        { 1096, -5.0e30f, 80.0f, 0, 16, 0, "far left" },
        { 1096, 240.0f, 80.0f, 1, 20, 19, "bank 1, column 3 is step 20 of 20" },
        { 1096, 300.0f, 80.0f, 1, 20, std::nullopt, "bank 1, column 4 lies past length 20" },
        { 1096, 900.0f, 80.0f, 3, 64, 61, "last bank of a full pattern: 890 / 67.25 = 13.2" },
        { 1096, nan, 80.0f, 0, 16, std::nullopt, "non-finite x" },
        { 1096, 100.0f, nan, 0, 16, std::nullopt, "non-finite y" },
        { 20, 5.0f, 80.0f, 0, 16, std::nullopt, "no room between the margins" },
        { 10, 5.0f, 80.0f, 0, 16, std::nullopt, "narrower than the margins" },
        { 0, 0.0f, 80.0f, 0, 16, std::nullopt, "zero width" },
        { 21, 10.5f, 80.0f, 0, 16, 8, "one pixel between the margins: 0.5 / (1 / 16) = 8" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sp::stepAtPosition (c.width, { c.x, c.y }, c.bank, c.length), c.step) << c.what;
}

TEST (SequencerPanelGeometry, LengthBankAndSelectionRules)
{
    struct LengthCase
    {
        int steps, length, lastBank;
    };
    // Lengths are clamped to 4..64, and the last bank is (length - 1) / 16, so 17 gives bank 1 and
    // 48 gives bank 2.
    const LengthCase lengths[] = { { -10, 4, 0 }, { 3, 4, 0 },   { 4, 4, 0 },   { 16, 16, 0 },
                                   { 17, 17, 1 }, { 48, 48, 2 }, { 64, 64, 3 }, { 100, 64, 3 } };
    for (const auto& c : lengths)
    {
        EXPECT_EQ (sp::clampPatternLength (c.steps), c.length) << c.steps;
        EXPECT_EQ (sp::lastBankFor (sp::clampPatternLength (c.steps)), c.lastBank) << c.steps;
    }

    // The selection is held between 0 and length - 1.
    EXPECT_EQ (sp::clampSelection (-3, 16), 0);
    EXPECT_EQ (sp::clampSelection (40, 16), 15);
    EXPECT_EQ (sp::clampSelection (7, 16), 7);

    struct BankCase
    {
        int length, bank, selected, expected;
        const char* what;
    };
    // Together these cases show two rules. A selection at or past the length goes to length - 1,
    // even when it lies inside the bank. Any other selection outside the bank moves to the bank's
    // first step, even when that step is past the length, as 48 is for a 16-step pattern.
    const BankCase banks[] = {
        { 16, 3, 3, 48, "bank past the pattern, selection below it: first step of the bank" },
        { 24, 1, 30, 23, "selection past the length: last step in use" },
        { 24, 1, 5, 16, "selection below the bank" },
        { 64, 2, 40, 40, "selection inside the bank stays" },
        { 16, 0, 48, 15, "bank 0, selection past the length" },
        { 16, 2, 60, 15, "bank past the pattern, selection above it: length - 1" },
    };
    for (const auto& c : banks)
        EXPECT_EQ (sp::selectionAfterBankChange (c.bank, c.selected, c.length), c.expected) << c.what;
}

TEST (SequencerPanelGeometry, NoteNamesAndCellTexts)
{
    // Note 24 is C0, so the octave is note / 12 - 2: 0 gives C-2, and 127 is 10 x 12 + 7, which
    // gives G8.
    const std::pair<int, const char*> names[] = { { 24, "C0" }, { 36, "C1" },  { 60, "C3" },   { 96, "C6" },
                                                  { 0, "C-2" }, { 127, "G8" }, { 10, "A#-2" }, { 61, "C#3" } };
    for (const auto& [note, name] : names)
        EXPECT_EQ (sp::noteName (note), name) << note;

    // Box ids run from 1 for note 24 to 73 for note 96 (96 - 24 + 1), and notes outside that range
    // get 0.
    EXPECT_EQ (sp::noteBoxIdFor (24), 1);
    EXPECT_EQ (sp::noteBoxIdFor (96), 73);
    EXPECT_EQ (sp::noteBoxIdFor (23), 0);
    EXPECT_EQ (sp::noteBoxIdFor (97), 0);
    // Positive octave items carry a plus sign; zero and negative ones do not.
    EXPECT_EQ (sp::octaveItemText (5), "+2");
    EXPECT_EQ (sp::octaveItemText (-1), "-1");
    EXPECT_EQ (sp::octaveItemText (0), "0");

    SequencerStep step; // note 36, octave 0, gate 82, probability 100, ratchet 1
    EXPECT_EQ (sp::cellNoteText (step), "C1");
    EXPECT_EQ (sp::cellFlagsText (step), "");
    EXPECT_EQ (sp::cellGateText (step), "82% / P100");

    step.octave = 1;
    EXPECT_EQ (sp::cellNoteText (step), "C1+1oct");
    step.octave = -2;
    EXPECT_EQ (sp::cellNoteText (step), "C1-2oct");

    // Octave code 7 is octave +5 once unpacked: the cell names it as stored.
    const auto raw = unpackStepWord ((defaultStepWord & ~(0x7u << 7)) | (0x7u << 7));
    EXPECT_EQ (sp::cellNoteText (raw), "C1+5oct");

    step.accent = true;
    step.tie = true;
    step.ratchet = 3;
    // Flags appear in the order A, S, T, and a ratchet above 1 adds "xN" last.
    EXPECT_EQ (sp::cellFlagsText (step), "A T x3");
    step.slide = true;
    step.ratchet = 4;
    EXPECT_EQ (sp::cellFlagsText (step), "A S T x4");

    step.gate = 10;
    step.probability = 0;
    EXPECT_EQ (sp::cellGateText (step), "10% / P0");

    // Captions are one-based, so index 48 reads step 49.
    EXPECT_EQ (sp::selectedStepCaption (0), "SELECTED STEP 1");
    EXPECT_EQ (sp::selectedStepCaption (48), "SELECTED STEP 49");
}

} // namespace tarnwell
