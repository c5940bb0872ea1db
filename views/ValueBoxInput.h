#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarnwell
{
/** Whether typed text begins with a number: after blanks and at most one sign, a digit, or a
    decimal point followed by a digit ("12", "-3 dB", ".5", "+7 ct"; not "abc", "", "--", "-"). */
bool startsWithNumber (const juce::String& text);

/** Makes a slider's value box ignore text that holds no number: the slider keeps its value and
    the box shows that value again, where the reader alone would turn such text into 0 and so
    move the slider to whatever 0 clamps to. A number that reads as infinite or NaN is ignored
    too. Text with a number is read as before, by the slider's own reader (a parameter
    attachment's, a value text's or the framework's plain one).

    Wraps the reader the slider holds now: call it after anything that installs one (a parameter
    attachment, a value text of the slider's own). Message thread. */
void ignoreTextWithoutNumber (juce::Slider& slider);
} // namespace tarnwell
