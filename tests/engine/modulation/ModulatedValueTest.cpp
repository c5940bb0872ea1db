/*
 * Checks applyModulationOffset against ranges taken from a test parameter tree. The fixture looks
 * each range up by id. Each case feeds a plain value and an offset in normalised units, and
 * expects a result clamped to the range and snapped to its legal values. Cases cover a skewed
 * continuous range, integer and stepped ranges, and inputs that are not a number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/modulation/ModulatedValue.h"
#include "tests/engine/modulation/ModulationTestTree.h"

namespace tarnwell
{
namespace
{
    struct ModulatedValueTest : ::testing::Test
    {
        testing::ParameterTreeHost host;

        const juce::NormalisableRange<float>& parameter (const char* id)
        {
            // An unknown id fails the expectation, with the id in the message.
            const auto* range = host.tree.find (id).range;
            EXPECT_NE (range, nullptr) << id;
            return *range;
        }
    };
} // namespace

TEST_F (ModulatedValueTest, OffsetActsInTheSkewedNormalisedSpace)
{
    const auto& cutoff = parameter ("cutoff"); // 40..16000 Hz, skew 0.28, continuous

    // JUCE's skewed range: n = ((v - 40) / 15960)^0.28 and back v = 40 + 15960 n^(1 / 0.28).
    const auto normalise = [] (double hz) { return std::pow ((hz - 40.0) / 15960.0, 0.28); };
    // Worked case: the fourth entry starts at normalised 0.7, adds 0.5 to reach 1.2, clamps to 1
    // and reads back 40 + 15960 = 16000 Hz.
    const auto plain = [] (double n) { return 40.0 + 15960.0 * std::pow (n, 1.0 / 0.28); };

    struct Case
    {
        float plainHz;
        float offset;
        double expectedHz;
        const char* what;
    };
    // Expected values go through the same skew as the range, so a linear offset in hertz would
    // fail every nonzero case.
    const Case cases[] = {
        { 850.0f, 0.0f, 850.0, "no offset reads the value" },
        { 850.0f, 0.1f, plain (normalise (850.0) + 0.1), "+0.1 normalised" },
        { 850.0f, -0.1f, plain (normalise (850.0) - 0.1), "-0.1 normalised" },
        { (float) plain (0.7), 0.5f, 16000.0, "0.7 + 0.5 clamps to the top" },
        { 850.0f, -1.0f, 40.0, "-1 clamps to the bottom" },
        { 850.0f, std::numeric_limits<float>::quiet_NaN(), 850.0, "an offset that is not a number counts as 0" },
        { 99999.0f, 0.0f, 16000.0, "a plain value above the range is snapped into it first" },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (applyModulationOffset (cutoff, c.plainHz, c.offset), c.expectedHz, c.expectedHz * 1.0e-4)
            << c.what;
}

TEST_F (ModulatedValueTest, IntegerAndSteppedParametersStayOnLegalValues)
{
    const auto& semitone = parameter ("oscASemitone"); // integer -24..24: 1/48 of the range per step
    EXPECT_EQ (applyModulationOffset (semitone, 0.0f, 0.01f), 0.0f) << "0.48 semitones rounds back to 0";
    EXPECT_EQ (applyModulationOffset (semitone, 0.0f, 0.02f), 1.0f) << "0.96 semitones rounds to 1";
    // An offset of -0.25 of the 48-semitone span is exactly -12 semitones, so no rounding is
    // involved.
    EXPECT_EQ (applyModulationOffset (semitone, 0.0f, -0.25f), -12.0f);
    EXPECT_EQ (applyModulationOffset (semitone, 3.4f, 0.0f), 3.0f) << "the plain value is snapped first";

    const auto& voices = parameter ("unisonVoices"); // integer 0..12
    // About 55 offsets from -1 to 1, each expected to land on a whole voice count within 0..12.
    for (float offset = -1.0f; offset <= 1.0f; offset += 0.037f)
    {
        const auto value = applyModulationOffset (voices, 5.0f, offset);
        EXPECT_EQ (value, std::round (value)) << "offset " << offset;
        EXPECT_GE (value, 0.0f);
        EXPECT_LE (value, 12.0f);
    }

    const auto& fine = parameter ("oscAFine"); // -100..100 cents in steps of 0.1
    // An offset of 0.123456 of the 200-cent span is 24.6912 cents, so the sum 34.6912 snaps to
    // 34.7.
    const auto value = applyModulationOffset (fine, 10.0f, 0.123456f);
    EXPECT_NEAR (value, 34.7f, 1.0e-3f) << "10 + 24.69 cents, on the 0.1 grid";
}

TEST_F (ModulatedValueTest, APlainValueThatIsNotANumberPassesThrough)
{
    const auto value = applyModulationOffset (parameter ("resonance"), std::numeric_limits<float>::quiet_NaN(), 0.3f);
    EXPECT_TRUE (std::isnan (value));
}

} // namespace tarnwell
