#include "views/ValueBoxInput.h"

#include <cmath>

namespace tarnwell
{
namespace
{
    /** What juce::Slider reads from a text when it has no reader of its own. */
    double readPlainNumber (const juce::String& text)
    {
        auto t = text.trimStart();
        while (t.startsWithChar ('+'))
            t = t.substring (1).trimStart();
        return t.initialSectionContainingOnly ("0123456789.,-").getDoubleValue();
    }
} // namespace

bool startsWithNumber (const juce::String& text)
{
    auto t = text.trimStart();
    if (t.startsWithChar ('+') || t.startsWithChar ('-'))
        t = t.substring (1);
    if (t.startsWithChar ('.'))
        t = t.substring (1);
    return juce::CharacterFunctions::isDigit (t[0]);
}

void ignoreTextWithoutNumber (juce::Slider& slider)
{
    // The slider owns the function, so the reference cannot outlive it.
    slider.valueFromTextFunction = [&slider, read = std::move (slider.valueFromTextFunction)] (const juce::String& text)
    {
        if (! startsWithNumber (text))
            return slider.getValue();
        const auto value = read != nullptr ? read (text) : readPlainNumber (text);
        return std::isfinite (value) ? value : slider.getValue();
    };
}
} // namespace tarnwell
