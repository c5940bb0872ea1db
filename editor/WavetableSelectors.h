#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The bank and table boxes of an oscillator's wavetable selector, kept in line
    with its wavetable parameter ("wavetable", "wavetableB", "wavetableC",
    "wavetableD"). The bank box lists the seven catalog banks with item IDs
    1..7; the table box lists one bank's tables with item ID = catalog index + 1.

    The editor keeps one flag, set while these functions write the boxes, which
    the boxes' own change handlers check so that a box written here never writes
    the parameter back. Message thread. */
namespace tarnwell::wavetables
{
/** Catalog index of a raw wavetable value: truncated toward zero, clamped to
    0..1024 (a value that is not a number gives 0). */
int indexForRawValue (float rawValue) noexcept;

/** Refills box with one bank's tables (bank clamped to 0..6), without change
    notification: one item per named catalog entry, text = its name, item ID =
    catalog index + 1. */
void fillWavetableBox (juce::ComboBox& tableBox, int bank);

/** Shows the parameter's current table: selects its bank (item ID bank + 1) and,
    when the bank changed, refills the table box, then selects the table (item ID
    index + 1); no notification and no change gesture. updating is true while the
    boxes are written. A missing parameter shows table 0. */
void syncWavetableSelectors (juce::ComboBox& bankBox, juce::ComboBox& tableBox,
                             const juce::AudioProcessorValueTreeState& parameters, const char* parameterId,
                             bool& updating);

/** Sets a parameter from a plain value as one host change gesture: snapped to
    its range's legal values, normalised, set with setValueNotifyingHost. An ID
    that names no parameter changes nothing. */
void setParameterPlainValue (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                             int value);

//==============================================================================
/** The bank box's change handler: unless updating, refills the table box with
    the chosen bank (no selection counts as bank 0), selects the bank's first
    table without notification and sets the parameter to that table in one
    gesture. */
void bankChosen (juce::ComboBox& bankBox, juce::ComboBox& tableBox, juce::AudioProcessorValueTreeState& parameters,
                 const char* parameterId, bool& updating);

/** The table box's change handler: unless updating or nothing is selected, sets
    the parameter to the chosen table (item ID - 1) in one gesture. */
void tableChosen (const juce::ComboBox& tableBox, juce::AudioProcessorValueTreeState& parameters,
                  const char* parameterId, bool updating);

} // namespace tarnwell::wavetables
