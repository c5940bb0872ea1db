#include <gtest/gtest.h>

#include "editor/ValueTexts.h"

using namespace tarnwell;

TEST (ValueTexts, ValuesShowInTheirUnitsWithHalvesRoundedAwayFromZero)
{
    struct Case
    {
        juce::String (*format) (double);
        double value;
        const char* text;
    };
    const Case cases[] = {
        // The unit is chosen on the unrounded value; Hz round halves away from zero;
        // two decimals of kHz below 10 kHz, one from there, trailing zeros kept.
        { formatFrequency, 40.0, "40 Hz" },
        { formatFrequency, 850.0, "850 Hz" },
        { formatFrequency, 849.5, "850 Hz" },
        { formatFrequency, 0.5, "1 Hz" },
        { formatFrequency, 999.6, "1000 Hz" },
        { formatFrequency, 1000.0, "1.00 kHz" },
        { formatFrequency, 2450.0, "2.45 kHz" },
        { formatFrequency, 9999.0, "10.00 kHz" },
        { formatFrequency, 10000.0, "10.0 kHz" },
        { formatFrequency, 16000.0, "16.0 kHz" },
        { formatFrequency, 18000.0, "18.0 kHz" },
        // juce::roundToInt would give 0 and -12 for the two cent halves.
        { formatCents, 0.0, "0 cents" },
        { formatCents, 0.5, "1 cents" },
        { formatCents, -0.5, "-1 cents" },
        { formatCents, -12.5, "-13 cents" },
        { formatCents, 99.96, "100 cents" },
        { formatCents, -100.0, "-100 cents" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value), juce::String (c.text)) << c.value;
}

TEST (ValueTexts, TypedValuesKeepTheirUnits)
{
    struct Case
    {
        double (*parse) (const juce::String&);
        const char* text;
        double value;
    };
    const Case cases[] = {
        { parseFrequency, "3.00 kHz", 3000.0 },
        { parseFrequency, "3k", 3000.0 },
        { parseFrequency, "2.5 KHZ", 2500.0 },
        { parseFrequency, "850 Hz", 850.0 },
        { parseFrequency, "850", 850.0 },
        { parseFrequency, " 1.2khz ", 1200.0 },
        { parseFrequency, "440hz", 440.0 },
        { parseFrequency, "1,5 kHz", 1500.0 },
        { parseFrequency, "", 0.0 },
        { parseFrequency, "abc", 0.0 },
        { parseCents, "-13 cents", -13.0 },
        { parseCents, "25", 25.0 },
        { parseCents, "+7.5 ct", 7.5 },
        { parseCents, "cents", 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (c.parse (c.text), c.value) << c.text;

    // What the knob shows reads back as the same value.
    for (double v : { 40.0, 850.0, 2450.0, 16000.0 })
        EXPECT_NEAR (parseFrequency (formatFrequency (v)), v, 0.5) << v;
}
