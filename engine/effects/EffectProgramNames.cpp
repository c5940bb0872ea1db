/*
 * Builds the effect-program names by pairing each category name with each of its variants, and
 * turns a wavetable parameter value into text through the wavetable catalog.
 */
#include "engine/effects/EffectProgramNames.h"

#include "engine/tables/WavetableCatalog.h"

namespace tarnwell
{
namespace
{
    // Category names in program order; a name's position here is the program number divided by 10.
    constexpr const char* categoryNames[10] = { "Delay",  "Echo", "Reverb", "Chorus", "Flanger",
                                                "Phaser", "Mod",  "Filter", "LoFi",   "Space" };

    // One row per category, in the same order as categoryNames, each holding ten variant names;
    // the column is the program number modulo 10.
    constexpr const char* variantNames[10][10] = {
        { "Clean 1-8", "Clean 1-4", "Clean 1-16", "Dotted 1-8", "Dotted 1-4", "Triplet", "Slap", "Long", "Dub",
          "Freeze" },
        { "Tape Short", "Tape Medium", "Tape Long", "Dark Tape", "Bright Tape", "Wow", "Flutter", "Saturated", "Space",
          "Dirty" },
        { "Room", "Studio", "Chamber", "Plate", "Hall", "Dark Hall", "Bright Hall", "Warehouse", "Infinite",
          "Acid Space" },
        { "Classic", "Wide", "Slow", "Fast", "Deep", "Ensemble", "Dimension", "Detune", "Liquid", "Acid" },
        { "Jet", "Slow", "Metallic", "Hollow", "Positive", "Negative", "Deep", "Short", "Resonant", "Acid Sweep" },
        { "2 Stage", "4 Stage", "6 Stage", "Slow", "Fast", "Deep", "Notch", "Resonant", "Stereo", "Acid" },
        { "Tremolo", "Auto Pan", "Ring Soft", "Ring Hard", "Pulse", "Chopper", "AM Slow", "AM Fast", "Stereo Pulse",
          "Broken" },
        { "Low Pass", "High Pass", "Dark", "Bright", "Sweep Down", "Sweep Up", "Resonant LP", "Resonant HP",
          "Telephone", "Acid Motion" },
        { "12 Bit", "10 Bit", "8 Bit", "6 Bit", "Sample Hold", "Digital Dust", "Crunch", "Crushed Air", "Broken DAC",
          "Acid Crusher" },
        { "Widener", "Doubler", "Haas", "Micro Shift", "Ambience", "Mono Maker", "Stereo Tilt", "Ghost", "Orbit",
          "Acid Dimension" },
    };
} // namespace

juce::StringArray getEffectProgramNames()
{
    juce::StringArray names;
    // Category runs in the outer loop, so the names come out in program order: category 2, variant
    // 3 lands at index 23, "Reverb / Plate".
    for (int category = 0; category < 10; ++category)
        for (int variant = 0; variant < 10; ++variant)
            names.add (juce::String (categoryNames[category]) + " / " + variantNames[category][variant]);
    return names;
}

// The second argument goes unused; the text comes straight from getWavetableName.
juce::String wavetableValueToText (int value, int) { return juce::String (getWavetableName (value)); }

} // namespace tarnwell
