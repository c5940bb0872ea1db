#include <gtest/gtest.h>

#include "editor/ValueTexts.h"

using namespace tarnwell;

TEST (ValueTexts, FrequencyInHzBelowOneKilohertzAndKilohertzAbove)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // The unit is chosen on the unrounded value; Hz round halves away from zero;
    // two decimals of kHz below 10 kHz, one from there, trailing zeros kept.
    const Case cases[] = { { 40.0, "40 Hz" },       { 850.0, "850 Hz" },     { 849.5, "850 Hz" },
                           { 0.5, "1 Hz" },         { 999.6, "1000 Hz" },    { 1000.0, "1.00 kHz" },
                           { 2450.0, "2.45 kHz" },  { 9999.0, "10.00 kHz" }, { 10000.0, "10.0 kHz" },
                           { 16000.0, "16.0 kHz" }, { 18000.0, "18.0 kHz" } };
    for (const auto& c : cases)
        EXPECT_EQ (formatFrequency (c.value), juce::String (c.text)) << c.value;
}

TEST (ValueTexts, CentsRoundHalvesAwayFromZero)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // juce::roundToInt would give 0 and -12 for the two halves.
    const Case cases[] = { { 0.0, "0 cents" },     { 0.5, "1 cents" },     { -0.5, "-1 cents" },
                           { -12.5, "-13 cents" }, { 99.96, "100 cents" }, { -100.0, "-100 cents" } };
    for (const auto& c : cases)
        EXPECT_EQ (formatCents (c.value), juce::String (c.text)) << c.value;
}

TEST (ValueTexts, TypedFrequencyKeepsItsUnit)
{
    struct Case
    {
        const char* text;
        double value;
    };
    const Case cases[] = { { "3.00 kHz", 3000.0 }, { "3k", 3000.0 },      { "2.5 KHZ", 2500.0 },
                           { "850 Hz", 850.0 },    { "850", 850.0 },      { " 1.2khz ", 1200.0 },
                           { "440hz", 440.0 },     { "1,5 kHz", 1500.0 }, { "", 0.0 },
                           { "abc", 0.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (parseFrequency (c.text), c.value) << c.text;

    // What the knob shows reads back as the same value.
    for (double v : { 40.0, 850.0, 2450.0, 16000.0 })
        EXPECT_NEAR (parseFrequency (formatFrequency (v)), v, 0.5) << v;
}

TEST (ValueTexts, TypedCents)
{
    EXPECT_DOUBLE_EQ (parseCents ("-13 cents"), -13.0);
    EXPECT_DOUBLE_EQ (parseCents ("25"), 25.0);
    EXPECT_DOUBLE_EQ (parseCents ("+7.5 ct"), 7.5);
    EXPECT_DOUBLE_EQ (parseCents ("cents"), 0.0);
}
