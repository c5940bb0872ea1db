/*
 * Tests the factory preset catalogue: its display names, the values each preset writes, how preset
 * numbers outside the list are treated, and that every preset plays an audible note below the
 * limiter's peak. FactoryPresets::write drives a Target; RecordingTarget implements it to log each
 * parameter write, each effects-slot call and each reset in order, and to keep the value every
 * parameter ends on, so most checks need no processor. Only the render test applies presets
 * through a real processor's preset manager.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "processor/TarnwellAudioProcessor.h"
#include "state/FactoryPresets.h"
#include "support/ProcessorHarness.h"

using namespace tarnwell;
using namespace tarnwell::test;

namespace
{
/** Records a preset's operations and the value each parameter ends on, with an
    effects-slot call expanded into its eight IDs as the slot layout names them. */
struct RecordingTarget final : FactoryPresets::Target
{
    struct Write
    {
        std::string id;
        float value;
    };

    struct SlotCall
    {
        int slot, program;
        bool on;
        float a, b, c, d, mix;
    };

    // Every parameter write in call order, repeats kept, for the range checks.
    std::vector<Write> writes;
    // Every effects-slot call with its arguments, for the slot, program and 0..1 checks.
    std::vector<SlotCall> slotCalls;
    // Last value per ID; a later write replaces an earlier one, so the tests read the state a
    // preset leaves behind.
    std::map<std::string, float> finalValues;
    // Order of the four kinds of call, used to check what comes before what.
    std::vector<std::string> operations;

    void setParameterValue (const char* id, float plainValue) override
    {
        writes.push_back ({ id, plainValue });
        finalValues[id] = plainValue;
        operations.push_back ("set");
    }

    void setFxSlot (int slot, bool on, int program, float a, float b, float c, float d, float mix) override
    {
        slotCalls.push_back ({ slot, program, on, a, b, c, d, mix });
        const auto prefix = "fx" + std::to_string (slot + 1);
        finalValues[prefix + "On"] = on ? 1.0f : 0.0f;
        finalValues[prefix + "Type"] = (float) program;
        // setFxSlot takes no route argument, so the recorded route is always 0.
        finalValues[prefix + "Route"] = 0.0f;
        finalValues[prefix + "A"] = a;
        finalValues[prefix + "B"] = b;
        finalValues[prefix + "C"] = c;
        finalValues[prefix + "D"] = d;
        finalValues[prefix + "Mix"] = mix;
        operations.push_back ("slot");
    }

    // Only On and Mix are zeroed for the four slots; the other slot fields keep what earlier calls
    // recorded.
    void resetFxRack() override
    {
        for (int slot = 0; slot < 4; ++slot)
        {
            const auto prefix = "fx" + std::to_string (slot + 1);
            finalValues[prefix + "On"] = 0.0f;
            finalValues[prefix + "Mix"] = 0.0f;
        }
        operations.push_back ("resetFxRack");
    }

    void resetModulation() override { operations.push_back ("resetModulation"); }

    float at (const std::string& id) const
    {
        const auto it = finalValues.find (id);
        // NaN for an ID that was never written, so EXPECT_NEAR fails on it instead of matching a
        // 0.
        return it == finalValues.end() ? std::numeric_limits<float>::quiet_NaN() : it->second;
    }
};

RecordingTarget record (int n)
{
    RecordingTarget target;
    // A fresh target for each call, so nothing carries over from another preset.
    FactoryPresets::write (n, target);
    return target;
}

// True for choice, int and bool parameters, whose plain values must be whole step indices.
bool isDiscrete (const juce::RangedAudioParameter* p)
{
    return dynamic_cast<const juce::AudioParameterChoice*> (p) != nullptr
           || dynamic_cast<const juce::AudioParameterInt*> (p) != nullptr
           || dynamic_cast<const juce::AudioParameterBool*> (p) != nullptr;
}
} // namespace

//==============================================================================
TEST (FactoryPresetNames, ListHoldsInitAndTwoHundredNumberedEntries)
{
    const auto names = FactoryPresets::getDisplayNames();
    // 201 entries: INIT at index 0, then presets 1..200.
    ASSERT_EQ (names.size(), 201);

    struct Case
    {
        int index;
        const char* name;
    };
    // Typed from the preset table: the first preset of every category, the two
    // presets that share a name, and the last.
    const Case cases[] = {
        { 0, "000  INIT" },
        { 1, "001  PURE ACID - Clean Saw" },
        { 11, "011  FILTER LAB - LP Motion" },
        { 21, "021  DEEP ROLL - Deep One" },
        { 31, "031  SLIDE WORKS - Short Glide" },
        { 41, "041  DRIVE CLUB - Warm Drive" },
        { 51, "051  WAVETABLE ACID - WT Pulse" },
        { 61, "061  DUAL FILTER - Serial Lowpass" },
        { 71, "071  WIDE TECHNO - Wide One" },
        { 81, "081  SPACE FX - Short Echo" },
        { 91, "091  PEAK SHOWCASE - Opening Tool" },
        { 100, "100  PEAK SHOWCASE - Maximum Showcase" },
        { 101, "101  DOZO DEVU - Tarn Well" },
        { 109, "109  DOZO DEVU - Peak Resonator" },
        { 111, "111  MAINROOM SQUELCH - Squelch Engine" },
        { 121, "121  DARK PRESSURE - Black Pressure" },
        { 131, "131  ROLLING VANTOR - Rolling Silver" },
        { 141, "141  HEADLINER ACID - Headline Vantor" },
        { 151, "151  FILTER MORPH - Bandpass Driver" },
        { 161, "161  RESONATOR LAB - Resonant Steel" },
        { 162, "162  RESONATOR LAB - Peak Resonator" },
        { 171, "171  ACCENT ROUTING - Cutoff Accent" },
        { 181, "181  MOTION VANTOR - Triangle Motion" },
        { 191, "191  FILTER FX PEAK - Filtered Echo" },
        { 200, "200  FILTER FX PEAK - Full Vantor Showcase" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (names[c.index].toStdString(), c.name) << "entry " << c.index;

    // Every entry: three digits equal to its index, two blanks, an upper-case
    // category, blank-hyphen-blank, a name; ASCII only.
    for (int i = 1; i <= 200; ++i)
    {
        const auto& s = names[i];
        // The first three characters read as a number must equal the index, so 37 must begin
        // "037".
        EXPECT_EQ (s.substring (0, 3).getIntValue(), i) << s;
        EXPECT_EQ (s.substring (3, 5), "  ") << s;
        EXPECT_NE (s[5], ' ') << s;
        const int dash = s.indexOf (" - ");
        ASSERT_GT (dash, 5) << s;
        EXPECT_EQ (s.substring (5, dash), s.substring (5, dash).toUpperCase()) << s;
        // The category must match the first entry of its group of ten: for i = 37, (37 - 1) / 10 *
        // 10 + 1 = 31; for i = 40 it is 31 too.
        EXPECT_EQ (s.substring (5, dash), names[(i - 1) / 10 * 10 + 1].substring (5, dash)) << "category of " << s;
        EXPECT_GT (s.length(), dash + 3) << s;
        EXPECT_TRUE (s.containsOnly (" -ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")) << s;
    }
}

//==============================================================================
TEST (FactoryPresets, EveryWriteNamesAParameterAndLandsInsideItsRange)
{
    TarnwellAudioProcessor processor;
    auto& tree = processor.parameters;

    // Presets start at 1; index 0 is INIT and is not checked here.
    for (int n = 1; n <= FactoryPresets::numPresets; ++n)
    {
        const auto target = record (n);
        int unknown = 0;

        for (const auto& w : target.writes)
        {
            auto* p = tree.getParameter (w.id);
            // An unknown ID is counted and reported, then skipped because there is no range to
            // test it against.
            if (p == nullptr)
            {
                ++unknown;
                ADD_FAILURE() << "preset " << n << " writes unknown ID " << w.id;
                continue;
            }

            const auto& range = p->getNormalisableRange();
            EXPECT_TRUE (std::isfinite (w.value)) << n << " " << w.id;
            // The 1e-4 slack allows for float rounding at the ends of a range.
            EXPECT_GE (w.value, range.start - 1e-4f) << "preset " << n << " " << w.id;
            EXPECT_LE (w.value, range.end + 1e-4f) << "preset " << n << " " << w.id;
            // Choice, int and bool parameters are written as plain step indices, so a fractional
            // value would fall between steps.
            if (isDiscrete (p))
            {
                EXPECT_EQ (w.value, std::round (w.value)) << "preset " << n << " " << w.id << " is a step index";
            }
        }
        EXPECT_EQ (unknown, 0) << "preset " << n;

        for (const auto& s : target.slotCalls)
        {
            EXPECT_TRUE (s.slot >= 0 && s.slot < 4) << n;
            EXPECT_TRUE (s.program >= 0 && s.program < 100) << n;
            for (float x : { s.a, s.b, s.c, s.d, s.mix })
                EXPECT_TRUE (x >= 0.0f && x <= 1.0f) << "preset " << n << " slot " << s.slot;
            EXPECT_TRUE (s.on) << "a preset only writes the slots it uses";
        }

        // Modulation is neutral before anything else is written; the effects
        // rack is neutral before the preset's own slots.
        ASSERT_FALSE (target.operations.empty());
        // resetModulation must come first and only once, and resetFxRack must appear before any
        // slot call, since a later rack reset would zero a slot the preset had just set.
        EXPECT_EQ (target.operations.front(), "resetModulation") << n;
        const auto rack = std::find (target.operations.begin(), target.operations.end(), "resetFxRack");
        ASSERT_NE (rack, target.operations.end()) << n;
        EXPECT_EQ (std::count (target.operations.begin(), target.operations.end(), "resetModulation"), 1) << n;
        EXPECT_EQ (std::find (target.operations.begin(), rack, "slot"), rack) << n;
    }
}

TEST (FactoryPresets, NumbersOutsideTheListClampToItsEnds)
{
    // Numbers below 1 act as preset 1 and those above 200 as preset 200; checking that the two
    // ends differ makes sure the equality checks can tell them apart.
    const auto first = record (1), last = record (200);
    EXPECT_EQ (record (-3).finalValues, first.finalValues);
    EXPECT_EQ (record (201).finalValues, last.finalValues);
    EXPECT_EQ (record (1000).finalValues, last.finalValues);
    EXPECT_NE (first.finalValues, last.finalValues);
}

TEST (FactoryPresets, WrittenValuesMatchTheCatalogueExamples)
{
    struct Case
    {
        int n;
        const char* id;
        float expected;
    };
    // Worked by hand from the category and variation formulas.
    const Case cases[] = {
        // 001 PURE ACID, variation 0: a plain saw into a 420 Hz diode ladder.
        { 1, "cutoff", 420.0f },
        { 1, "resonance", 0.3f },
        { 1, "envMod", 0.28f },
        { 1, "wave", 0.0f },
        { 1, "wavetable", 157.0f },
        { 1, "oscCOn", 0.0f },
        { 1, "oscDOn", 0.0f },
        { 1, "filter2On", 0.0f },
        { 1, "driveOn", 0.0f },
        { 1, "output", -6.0f },
        { 1, "fx1On", 0.0f },
        { 1, "fx2On", 0.0f },
        { 1, "fx3On", 0.0f },
        { 1, "fx4On", 0.0f },
        { 1, "oscAFine", -0.9f },
        { 1, "condition", 0.08f },
        { 1, "limiter", 1.0f },
        { 1, "sequencerOn", 0.0f },
        { 1, "sequencer4On", 0.0f },
        // Every preset plays at its own pitch, whatever was loaded before.
        { 1, "transpose", 0.0f },
        { 137, "transpose", 0.0f },
        { 137, "transpose3", 0.0f },
        // 071 WIDE TECHNO: the wide stack with a wavetable third oscillator.
        { 71, "oscCOn", 1.0f },
        { 71, "waveC", 2.0f },
        { 71, "unisonVoices", 2.0f },
        { 71, "osc2UnisonVoices", 2.0f },
        { 71, "osc3UnisonVoices", 2.0f },
        { 71, "osc4UnisonVoices", 2.0f },
        { 71, "unisonDetune", 5.0f },
        { 71, "unisonSpread", 0.35f },
        { 71, "oscALevel", 0.82f },
        { 71, "oscDOn", 0.0f },
        { 76, "oscDOn", 1.0f },
        { 76, "oscDSemitone", 12.0f },
        { 76, "oscDFine", 3.5f },
        // 088 SPACE FX variation 7: program 94 then a plate in slot 2.
        { 88, "fx1On", 1.0f },
        { 88, "fx1Type", 94.0f },
        { 88, "fx2On", 1.0f },
        { 88, "fx2Type", 23.0f },
        { 88, "fx2Mix", 0.07f },
        { 88, "fx1Mix", 0.15f },
        { 88, "macroSpace", 0.144f },
        // 151 and 158 FILTER MORPH: model table and second filter from variation 7.
        { 151, "filterMode", 4.0f },
        { 151, "filterCharacter", 0.08f },
        { 151, "filter2On", 0.0f },
        { 158, "filter2On", 1.0f },
        { 158, "filter2Mode", 5.0f },
        { 158, "filter2Mix", 0.28f },
        // 046 DRIVE CLUB variation 5: Tube distortion, drive 0.18 + 0.15.
        { 46, "driveOn", 1.0f },
        { 46, "driveMode", 2.0f },
        { 46, "drive", 0.33f },
        { 46, "macroDrive", 0.15f },
        // 170 RESONATOR LAB variation 9: the distortion switches to the 7..9 types.
        { 170, "driveMode", 7.0f },
        { 170, "filterMode", 7.0f },
        // 174 ACCENT ROUTING variation 3 ends on the strong accent set.
        { 174, "accentCutoff", 0.82f },
        { 174, "accentDrive", 0.72f },
        { 174, "accentVca", 0.78f },
        { 175, "accentCutoff", 0.3f },
        // 190 MOTION VANTOR variation 9: opposed motion, second filter in model 5.
        { 190, "filterLfoTarget", 3.0f },
        { 190, "filter2Mode", 5.0f },
        { 190, "filter2EnvMod", 0.0f },
        // 192 FILTER FX PEAK variation 1: program 78, then a dub delay in slot 2.
        { 192, "fx1Type", 78.0f },
        { 192, "fx2On", 1.0f },
        { 192, "fx2Type", 8.0f },
        { 192, "driveMode", 8.0f },
        // 125 DARK PRESSURE variation 4: a second filter and the dark body.
        { 125, "filter2On", 1.0f },
        { 125, "bodyComp", 0.44f },
        { 125, "cutoff", 484.0f },
        { 145, "preDrive", 0.176f },
    };
    // at returns NaN for an unwritten ID, so any listed ID the preset never writes fails.
    for (const auto& c : cases)
        EXPECT_NEAR (record (c.n).at (c.id), c.expected, 1e-4f) << "preset " << c.n << " " << c.id;
}

//==============================================================================
TEST (FactoryPresetsRender, EveryPresetPlaysAFiniteAudibleNoteUnderTheLimiterCeiling)
{
    // The largest value the safety limiter's curve reaches: 0.59 of the way
    // from its knee at -3 dB to its ceiling at -1 dB.
    const float knee = std::pow (10.0f, -3.0f / 20.0f), ceiling = std::pow (10.0f, -1.0f / 20.0f);
    // The knee is about 0.708 and the ceiling about 0.891; 0.59 of their 0.183 gap added to the
    // knee gives about 0.816.
    const float limiterPeak = knee + 0.59f * (ceiling - knee);
    constexpr int samples = 48000 / 4; // 0.25 s

    // The harness runs at 48000 Hz, the rate the 0.25 s sample count is based on.
    ProcessorHarness h (48000.0);
    auto& presets = h.processor->presetManager;

    for (int n = 1; n <= FactoryPresets::numPresets; ++n)
    {
        presets.applyFactoryPreset (n);
        // Every preset must switch the limiter on, since the peak bound below relies on it.
        ASSERT_EQ (h.get ("limiter"), 1.0f) << n;
        // The engine is reset between presets, so each render starts from its reset state instead
        // of the previous preset's sound.
        h.engine().reset();

        // Note 45 on at sample 0, rendered for 0.25 s in 512-sample blocks.
        const auto out = h.render (samples, 512, { { 0, noteOn (45) } });
        ASSERT_TRUE (allFinite (out.left) && allFinite (out.right)) << "preset " << n;
        const auto level = std::max (rms (out.left), rms (out.right));
        // The RMS of the louder channel must be above 1e-3 to count as audible.
        EXPECT_GT (level, 1e-3) << "preset " << n << " is audible";
        // The 1e-6 slack covers float rounding at the limiter's peak.
        EXPECT_LE (std::max (peak (out.left), peak (out.right)), limiterPeak + 1e-6f) << "preset " << n;
    }
}
