/*
 * Caps text in buttons and combo boxes at 13 px, shrinking it to 0.6 of a button's height or 0.85
 * of a box's height when those are smaller.
 */
#include "editor/EditorLookAndFeel.h"

namespace tarnwell
{
juce::Font EditorLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (juce::jmin (controlTextHeight, (float) buttonHeight * 0.6f));
}

juce::Font EditorLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font (juce::jmin (controlTextHeight, (float) box.getHeight() * 0.85f));
}
} // namespace tarnwell
