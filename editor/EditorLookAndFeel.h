#pragma once

#include "views/KelstronLookAndFeel.h"

namespace tarnwell
{
/** The window's look-and-feel: the knob look-and-feel with text sizes that fit
    the window's narrow controls. The framework's defaults (16 px in buttons and
    boxes) cut "PERFORMANCE" in its 84 px page button and "FORWARD" in the
    86 px play-mode box down to an ellipsis. Message thread. */
class EditorLookAndFeel : public KelstronLookAndFeel
{
public:
    EditorLookAndFeel() = default;

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;

    /** Height of the text in text buttons and combo boxes, px. */
    static constexpr float controlTextHeight = 13.0f;
};
} // namespace tarnwell
