#pragma once

#include <juce_core/juce_core.h>

/** Value texts of the knobs that show their value in a unit of their own, and
    the matching parsers for text typed into their value boxes. Any thread. */
namespace tarnwell
{
/** Whole cents, halves away from zero: 0.5 -> "1 cents", -12.5 -> "-13 cents". */
juce::String formatCents (double value);

/** Hz below 1000 (whole Hz, halves away from zero), kHz from 1000: two decimals
    below 10000, one from there; the branch is chosen on the unrounded value
    (999.6 -> "1000 Hz", 9999 -> "10.00 kHz", 10000 -> "10.0 kHz"). */
juce::String formatFrequency (double value);

/** Reads a typed frequency: a number, optionally followed by "Hz", "k" or "kHz"
    (any case, blanks allowed); "k" and "kHz" multiply by 1000. Text without a
    number gives 0; a value box does not pass such text on (ignoreTextWithoutNumber). */
double parseFrequency (const juce::String& text);

/** Reads typed cents: a number, optionally followed by "cents", "cent" or "ct". */
double parseCents (const juce::String& text);
} // namespace tarnwell
