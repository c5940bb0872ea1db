#include "editor/ValueTexts.h"

#include <cmath>

namespace tarnwell
{
namespace
{
    /** Rounds halves away from zero; juce::roundToInt would round them to even.
        Values outside the long range (or not finite) show as 0. */
    long roundHalfAway (double value)
    {
        if (! std::isfinite (value) || std::abs (value) > 1.0e15)
            return 0;
        return std::lround (value);
    }

    /** The leading number of a text (after blanks), and what follows it. */
    double leadingNumber (const juce::String& text, juce::String& rest)
    {
        const auto trimmed = text.trim();
        int end = 0;
        const int length = trimmed.length();
        while (end < length
               && (juce::CharacterFunctions::isDigit (trimmed[end]) || trimmed[end] == '.' || trimmed[end] == ','
                   || ((trimmed[end] == '-' || trimmed[end] == '+') && end == 0)))
            ++end;
        rest = trimmed.substring (end).trim().toLowerCase();
        // Accept a decimal comma as typed in many locales.
        const auto number = trimmed.substring (0, end).replaceCharacter (',', '.');
        const auto value = number.getDoubleValue();
        return std::isfinite (value) ? value : 0.0;
    }
} // namespace

juce::String formatCents (double value) { return juce::String (roundHalfAway (value)) + " cents"; }

juce::String formatFrequency (double value)
{
    if (value >= 1000.0)
        return juce::String (value / 1000.0, value >= 10000.0 ? 1 : 2) + " kHz";
    return juce::String (roundHalfAway (value)) + " Hz";
}

double parseFrequency (const juce::String& text)
{
    juce::String unit;
    const auto value = leadingNumber (text, unit);
    return unit.startsWith ("k") ? value * 1000.0 : value;
}

double parseCents (const juce::String& text)
{
    juce::String unit;
    return leadingNumber (text, unit);
}
} // namespace tarnwell
