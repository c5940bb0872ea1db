#include <gtest/gtest.h>

#include <limits>

#include "views/ValueBoxInput.h"

using namespace tarnwell;

// What a value box passes on. Typed text reaches the reader through
// juce::Slider::getValueFromText, as the box itself would send it.
TEST (ValueBoxInput, TextWithoutANumberKeepsTheSliderWhereItIs)
{
    struct Case
    {
        const char* text;
        double expected; // the slider starts at 30 in 0..100
    };
    const Case cases[] = {
        // No number: the value stays (the framework's plain reader would give 0).
        { "abc", 30.0 },
        { "", 30.0 },
        { " ", 30.0 },
        { "--", 30.0 },
        { "-", 30.0 },
        { "+", 30.0 },
        { ".", 30.0 },
        { "- 5", 30.0 },
        { "%", 30.0 },
        // A number, with or without a sign or a unit, reads as before.
        { "12", 12.0 },
        { " 12 %", 12.0 },
        { "+7", 7.0 },
        { "-4", -4.0 },
        { ".5", 0.5 },
        { "-.5", -0.5 },
        { "0", 0.0 },
    };
    for (const auto& c : cases)
    {
        juce::Slider slider;
        slider.setRange (0.0, 100.0);
        slider.setValue (30.0, juce::dontSendNotification);
        ignoreTextWithoutNumber (slider);
        EXPECT_DOUBLE_EQ (slider.getValueFromText (c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST (ValueBoxInput, TheSlidersOwnReaderStillReadsNumbersAndNothingNotFiniteGetsThrough)
{
    juce::Slider slider;
    slider.setRange (0.0, 20000.0);
    slider.setValue (850.0, juce::dontSendNotification);
    // A reader in a unit of its own, which makes infinity of an overlong exponent.
    slider.valueFromTextFunction = [] (const juce::String& text)
    {
        if (text.containsChar ('e'))
            return std::numeric_limits<double>::infinity();
        return text.getDoubleValue() * (text.containsIgnoreCase ("k") ? 1000.0 : 1.0);
    };
    ignoreTextWithoutNumber (slider);

    EXPECT_DOUBLE_EQ (slider.getValueFromText ("2.5 kHz"), 2500.0);
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("440"), 440.0);
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("kHz"), 850.0);
    EXPECT_DOUBLE_EQ (slider.getValueFromText ("1e999"), 850.0);
}
