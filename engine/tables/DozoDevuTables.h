#pragma once

namespace tarnwell
{
/** Sizes of the Dozo Devu generator tables. */
static constexpr int numDozoDevuStyles = 5;
static constexpr int numDozoDevuVariants = 4;
static constexpr int dozoDevuCellSteps = 8;
static constexpr int numDozoDevuScales = 10;
static constexpr int numDozoDevuScaleDegrees = 12;

/** Scale degree (an index into a dozoDevuScales row) of each position of an
    8-step cell, per style and variant. Read on the message thread. */
extern const int dozoDevuDegreePatterns[numDozoDevuStyles][numDozoDevuVariants][dozoDevuCellSteps];

/** Semitones above the root of degrees 0..11 of each scale, in panel order. */
extern const int dozoDevuScales[numDozoDevuScales][numDozoDevuScaleDegrees];

/** Panel names of the scales ("NATURAL MINOR" ... "CHROMATIC") and of the
    styles ("PEAK-TIME" ... "DARK"), in table order. */
extern const char* const dozoDevuScaleNames[numDozoDevuScales];
extern const char* const dozoDevuStyleNames[numDozoDevuStyles];

} // namespace tarnwell
