/*
 * Defines the generator's constant tables: each style has four 8-step cells of scale degrees, and
 * a degree indexes a scale row to give semitones above the root. For example style 0, variant 0,
 * position 4 holds degree 4, which is 7 semitones in the natural minor row and 5 in the phrygian
 * row's... no, 7 in both. The name arrays follow the row order, so one index selects both a table
 * and its panel name.
 */
#include "engine/tables/DozoDevuTables.h"

namespace tarnwell
{
// clang-format off
const int dozoDevuDegreePatterns[numDozoDevuStyles][numDozoDevuVariants][dozoDevuCellSteps] = {
    // 0 PEAK-TIME
    { { 0, 0, 2, 0, 4, 0, 3, 1 }, { 0, 0, 3, 0, 2, 4, 1, 0 }, { 0, 2, 0, 3, 0, 4, 2, 0 }, { 0, 0, 4, 2, 0, 3, 1, 0 } },
    // 1 ROLLING
    { { 0, 1, 0, 2, 0, 3, 0, 2 }, { 0, 2, 1, 0, 3, 2, 0, 1 }, { 0, 1, 2, 0, 1, 3, 2, 0 }, { 0, 2, 0, 1, 3, 0, 2, 1 } },
    // 2 HYPNOTIC
    { { 0, 0, 1, 0, 0, 2, 0, 1 }, { 0, 1, 0, 0, 2, 0, 1, 0 }, { 0, 0, 2, 0, 1, 0, 0, 1 }, { 0, 1, 0, 2, 0, 0, 1, 0 } },
    // 3 RAVE
    { { 0, 2, 0, 4, 1, 5, 3, 0 }, { 0, 3, 1, 0, 4, 2, 5, 0 }, { 0, 2, 4, 0, 3, 5, 1, 0 }, { 0, 4, 2, 0, 5, 3, 1, 0 } },
    // 4 DARK
    { { 0, 1, 0, 3, 0, 2, 1, 0 }, { 0, 0, 3, 1, 0, 4, 2, 0 }, { 0, 1, 3, 0, 2, 0, 1, 0 }, { 0, 3, 0, 1, 4, 0, 2, 0 } },
};

// Rows ascend; the seven-note rows repeat the octave from degree 7 (12 semitones). Every degree in
// the patterns is 0..5, so each cell fits every row.
const int dozoDevuScales[numDozoDevuScales][numDozoDevuScaleDegrees] = {
    { 0, 2, 3, 5, 7,  8, 10, 12, 14, 15, 17, 19 }, // NATURAL MINOR
    { 0, 2, 4, 5, 7,  9, 11, 12, 14, 16, 17, 19 }, // MAJOR
    { 0, 2, 3, 5, 7,  9, 10, 12, 14, 15, 17, 19 }, // DORIAN
    { 0, 1, 3, 5, 7,  8, 10, 12, 13, 15, 17, 19 }, // PHRYGIAN
    { 0, 2, 4, 5, 7,  9, 10, 12, 14, 16, 17, 19 }, // MIXOLYDIAN
    { 0, 2, 3, 5, 7,  8, 11, 12, 14, 15, 17, 19 }, // HARMONIC MINOR
    { 0, 2, 3, 5, 7,  9, 11, 12, 14, 15, 17, 19 }, // MELODIC MINOR
    { 0, 3, 5, 7, 10, 12, 15, 17, 19, 22, 24, 27 }, // MINOR PENTATONIC
    { 0, 3, 5, 6, 7, 10, 12, 15, 17, 18, 19, 22 }, // BLUES
    { 0, 1, 2, 3, 4,  5,  6,  7,  8,  9, 10, 11 }, // CHROMATIC
};
// clang-format on

const char* const dozoDevuScaleNames[numDozoDevuScales] = {
    "NATURAL MINOR",  "MAJOR",         "DORIAN",           "PHRYGIAN", "MIXOLYDIAN",
    "HARMONIC MINOR", "MELODIC MINOR", "MINOR PENTATONIC", "BLUES",    "CHROMATIC"
};

// Index 0..4 matches the first dimension of dozoDevuDegreePatterns.
const char* const dozoDevuStyleNames[numDozoDevuStyles] = { "PEAK-TIME", "ROLLING", "HYPNOTIC", "RAVE", "DARK" };

} // namespace tarnwell
