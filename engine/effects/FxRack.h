#pragma once

#include <array>

#include <juce_core/juce_core.h>

#include "engine/effects/FxSlot.h"
#include "engine/effects/FxSlotSettings.h"

namespace tarnwell
{
/** The ten effect categories; program index = category x 10 + variant. */
enum class FxCategory
{
    delay,
    echo,
    reverb,
    chorus,
    flanger,
    phaser,
    mod,
    filter,
    loFi,
    space,
    count
};

/** Time of each Delay-category variant in beats: "Clean 1-8", "Clean 1-4", "Clean 1-16",
    "Dotted 1-8", "Dotted 1-4", "Triplet", "Slap", "Long", "Dub", "Freeze". */
inline constexpr std::array<float, 10> delayProgramBeats{ 0.5f,        1.0f,  0.25f, 0.75f, 1.5f,
                                                          1.0f / 3.0f, 0.08f, 2.0f,  0.5f,  4.0f };

/** The tempo the effects follow, from the host's tempo in beats per minute: 120 when the
    host reports 1 or less (or NaN), otherwise clamped to 40..300. Pure; any thread. */
double fxTempoFromHost (double hostBpm) noexcept;

//==============================================================================
/** One effects rack: the running state of the four effect slots, playing the 100 effect
    programs. The engine owns five racks: the post chain after the distortion (slots routed
    "ALL", through process) and one per oscillator (routed slots, through processSlot), so a
    slot routed to two oscillators runs on two independent states.

    The delay-line programs (Delay, Echo, Reverb, Chorus, Flanger, Space) share one
    structure: a stereo pair of interpolated delay reads, a one-pole tone, optional
    ping-pong cross feedback and a feedback write saturated by x / (|x| + 1), which keeps
    every stored sample inside (-1, 1). Phaser is a cascade of first-order all-passes,
    Mod a family of LFO gains, Filter a swept one-pole with a soft clipper, LoFi a
    sample-and-hold bit crusher.

    prepare allocates the delay lines (the only allocation); everything else is real-time
    safe and runs on the audio thread. A rack whose lines are empty (never prepared, or
    the allocation failed) passes the delay-line programs' audio through unchanged. */
class FxRack
{
public:
    /** Longest delay the lines hold, in seconds. */
    static constexpr double maxDelaySeconds = 4.0;
    /** Spare samples at the end of each line beyond maxDelaySeconds. */
    static constexpr int delayPaddingSamples = 16;
    /** The lowest rate a rack runs at, in Hz. */
    static constexpr double minimumSampleRateHz = 8000.0;
    /** Number of effect slots. */
    static constexpr int numSlots = 4;
    /** Number of effect programs (ten categories of ten variants). */
    static constexpr int numPrograms = 100;
    /** A slot whose mix is at most this is skipped by process. */
    static constexpr float silentMix = 1.0e-4f;

    /** Rate 44100 Hz and four zeroed slots with empty delay lines. */
    FxRack() = default;

    //==============================================================================
    /** Sets the rate to max (sampleRate, 8000) Hz (8000 for a NaN or infinite rate), sizes
        every slot's two delay lines to ceil (4 x rate) + 16 zeroed samples and resets.
        Allocates: call while no block is rendered (message or host thread). When the memory
        cannot be had, every line is left empty and the rack passes audio through. */
    void prepare (double sampleRate);

    /** Zero-fills every delay line and zeroes every other slot member. No allocation. */
    void reset() noexcept;

    /** The rack's rate in Hz (44100 before the first prepare). */
    double getSampleRate() const noexcept { return sampleRate; }

    /** The state of slot 0..3 (an index outside is clamped), for processSlot. */
    FxSlot& getSlot (int index) noexcept { return slots[(size_t) juce::jlimit (0, numSlots - 1, index)]; }
    const FxSlot& getSlot (int index) const noexcept { return slots[(size_t) juce::jlimit (0, numSlots - 1, index)]; }

    /** True when the delay lines are allocated (prepare ran and its allocation succeeded). */
    bool hasDelayLines() const noexcept { return ! slots[0].delayLeft.empty(); }

    //==============================================================================
    /** The post chain, one stereo sample in place: slots 1..4 in order; a slot that is on
        with mix above 1e-4 runs processSlot on the current pair and blends its wet pair in
        by clamp (mix, 0, 1). A slot that is off or at mix 1e-4 or less leaves the signal and
        its state untouched. A running slot takes a non-finite dry sample as silence.
        bpm is the host tempo (see fxTempoFromHost). Audio thread. */
    void process (float& left, float& right, const std::array<FxSlotSettings, numSlots>& settings, double bpm) noexcept;

    /** process() with each slot's mix taken from mixes in place of its settings' (a
        block in which the mixes moved glides from the old ones to the new). */
    void process (float& left, float& right, const std::array<FxSlotSettings, numSlots>& settings,
                  const std::array<float, numSlots>& mixes, double bpm) noexcept;

    /** Runs one stereo sample through the program of settings on the slot state given
        (one of this rack's slots), replacing left and right with the wet pair; the slot's
        switch and mix are not looked at. The program is clamped to 0..99 and the knobs to
        0..1 (NaN gives 0). Non-finite input is taken as silence and input beyond +-1e6 is
        held there, so the result is always finite. bpm is the host tempo (see
        fxTempoFromHost); it sets the Delay category's time. The engine calls this directly
        for routed slots. Audio thread. */
    void processSlot (FxSlot& state, const FxSlotSettings& settings, float& left, float& right,
                      double bpm) const noexcept;

private:
    void processDelayLine (FxSlot&, FxCategory, int variant, float a, float b, float c, float d, float& left,
                           float& right, double bpm) const noexcept;
    void processPhaser (FxSlot&, int variant, float a, float b, float c, float d, float& left,
                        float& right) const noexcept;
    void processMod (FxSlot&, int variant, float a, float b, float c, float& left, float& right) const noexcept;
    void processFilter (FxSlot&, int variant, float a, float b, float c, float& left, float& right) const noexcept;
    static void processLoFi (FxSlot&, int variant, float a, float b, float c, float d, float& left,
                             float& right) noexcept;

    double sampleRate = 44100.0;
    std::array<FxSlot, numSlots> slots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxRack)
};

} // namespace tarnwell
