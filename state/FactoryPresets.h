#pragma once

#include <juce_core/juce_core.h>

namespace tarnwell
{
/**
    The 200 factory presets, built by formula from their number alone: preset n
    (1..200) belongs to category c = (n - 1) / 10 and is variation v = (n - 1) % 10
    of it. There is no preset data; write() replays the preset's fixed sequence of
    parameter writes, effects-slot writes and resets into a Target, which is how
    the preset manager applies a preset and how tests read one.

    Also holds the display names of the INIT patch (entry 0) and the 200 presets.
    Message thread; no state.
*/
class FactoryPresets
{
public:
    static constexpr int numPresets = 200;
    static constexpr int numCategories = 20;
    static constexpr int presetsPerCategory = 10;

    /** What a factory preset writes through: the preset manager's operations of
        the same names. Values are plain (not normalised); the receiver snaps them
        to the parameter's range. */
    class Target
    {
    public:
        virtual ~Target() = default;

        /** One parameter by ID, plain value (index for choices, 0/1 for switches). */
        virtual void setParameterValue (const char* parameterId, float plainValue) = 0;

        /** The eight parameters of effects slot 0..3, route ALL. */
        virtual void setFxSlot (int slot, bool on, int program, float a, float b, float c, float d, float mix) = 0;

        /** All four effects slots off and neutral. */
        virtual void resetFxRack() = 0;

        /** All envelopes and LFOs neutral, with default curves and every route OFF. */
        virtual void resetModulation() = 0;
    };

    /** Replays preset n into target; n is clamped to 1..200. The sequence:
        resetModulation, the global, sample-layer, oscillator, unison, filter,
        filter 2 and motion, accent, category-override, macro and distortion
        writes, then resetFxRack and the preset's effects slots. The sequencer
        lanes are stopped and their transposes set to 0, so the preset plays at
        the same pitch whatever was loaded before; the lanes' patterns and timing
        settings and the sample layers' files are left alone. Message thread. */
    static void write (int n, Target& target);

    /** The 201 display names: "000  INIT", then for n = 1..200 the number padded
        to three digits, two blanks, the category name, " - " and the preset name
        ("001  PURE ACID - Clean Saw"). Any thread. */
    static juce::StringArray getDisplayNames();

    /** Name of category 0..19 ("PURE ACID" .. "FILTER FX PEAK"); clamped. */
    static juce::String getCategoryName (int category);

    /** Name of preset 1..200 within its category ("Clean Saw" .. "Full Vantor
        Showcase"); clamped. */
    static juce::String getPresetName (int n);
};

} // namespace tarnwell
