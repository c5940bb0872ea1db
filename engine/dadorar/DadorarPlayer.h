#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include <juce_core/juce_core.h>

#include "engine/dadorar/DadorarDisplayFeed.h"
#include "engine/dadorar/DadorarGrain.h"
#include "engine/dadorar/DadorarSampleData.h"
#include "engine/dadorar/DadorarSettings.h"
#include "engine/dsp/Xorshift.h"

namespace tarnwell
{
/** The sound of one DADORAR layer: plays a decoded sample either as a sample (a play
    head through a region, with loop, reverse, key tracking, width and pan) or as a
    cloud of up to eight Hann-windowed grains spawned around a scanning position,
    through its own one-pole attack/release envelope on a gate that notes open and
    close. It feeds a DadorarDisplayFeed as it renders.

    The player never owns the sample: setSample() hands it a plain pointer to data that
    whoever publishes it (DadorarSampleSlot) keeps alive until the player lets go.
    Nothing here allocates, frees, locks or waits.

    Threads: prepare and reset while no block renders; everything else on the audio
    thread; the display feed's readers on any thread. */
class DadorarPlayer
{
public:
    static constexpr int numGrains = DadorarDisplayFeed::numGrains;

    DadorarPlayer() noexcept;

    //==============================================================================
    /** Sets the engine rate in Hz (below 1, or not a number, taken as 1), then reset().
        Not while rendering. */
    void prepare (double newSampleRate) noexcept;

    /** Playback to rest: play head, scan, envelope, gate and grain countdown to 0; every
        grain idle; display feed reset (its FIFO emptied). The sample and the random
        seed are kept. Not while rendering. */
    void reset() noexcept;

    //==============================================================================
    /** Takes the block's settings (a non-finite number counts as its construction
        value) and works out the envelope factors, the region and the playback rate; a
        play head at or below 0 moves to the region start. Audio thread, once per
        block before rendering. */
    void setSettings (const DadorarSettings& newSettings) noexcept;

    /** setSettings() with the settings it already has: the factors, region and rate
        stand, so only the play head checks run. Audio thread, once per block. */
    void keepSettings() noexcept;

    /** Switches to data (nullptr for none), which must stay alive and unchanged until
        the next setSample. Playback restarts from rest, the gate closed, the play head
        at the region start; the display's position and markers restart too. Audio
        thread. */
    void setSample (const DadorarSampleData* data) noexcept;

    /** Opens the gate at noteNumber (MIDI note, fractional allowed; a non-finite one
        keeps the previous note). Playback restarts (play head to the region start, or
        its end when reversed; scan to 0; grains idle; a grain due at the next granular
        sample) unless legato is true and the loop is on. The envelope runs on. Audio
        thread. */
    void noteOn (float noteNumber, bool legato) noexcept;

    /** Closes the gate; the envelope releases. Audio thread. */
    void noteOff() noexcept { gate = 0.0f; }

    //==============================================================================
    /** Renders one output sample into left and right (always finite). Silent, with the
        envelope, play position, markers and display feed standing still, when the layer
        is off or has no sample. Audio thread. */
    void renderSample (float& left, float& right) noexcept { renderSample (left, right, settings.level); }

    /** renderSample() at the given output level in place of the settings' (a block in
        which the level moved glides from the old level to the new). Audio thread. */
    inline void renderSample (float& left, float& right, float level) noexcept;

    /** The output level of the settings (finite). */
    float getLevel() const noexcept { return settings.level; }

    /** True while renderSample() would output silence and change nothing: the layer is
        off, or has no sample of at least 2 frames. Audio thread. */
    bool isAtRest() const noexcept { return ! settings.on || frames < 2; }

    /** True when the layer cannot be heard until its next note: it is at rest, or its
        gate is closed and its envelope has fallen below restEnvelope. Audio thread. */
    bool isSilent() const noexcept { return isAtRest() || (gate <= 0.0f && envelope < restEnvelope); }

    /** Envelope level below which a released layer counts as silent (-140 dB). */
    static constexpr float restEnvelope = 1.0e-7f;

    /** What the display shows of this layer. */
    DadorarDisplayFeed& getDisplayFeed() noexcept { return display; }
    const DadorarDisplayFeed& getDisplayFeed() const noexcept { return display; }

private:
    //==============================================================================
    /** Region, loop window and playback rate from the settings, the note and the
        sample. */
    void updateRegion() noexcept;
    /** Envelope factors from the attack and release times. */
    void updateEnvelopeCoefficients() noexcept;
    /** Playback and the display's position and markers to rest; the FIFO is left, as
        the display may be reading it. */
    void resetPlayback() noexcept;
    void spawnGrain() noexcept;
    /** The granular voice's sample: a grain spawned when one is due, the grains summed,
        the scan moved on. */
    [[gnu::always_inline]] inline void renderGrains (float& left, float& right) noexcept;
    /** Every active grain's windowed, panned sample added into sumLeft and sumRight, the
        grain moved on; returns how many played. */
    [[gnu::always_inline]] inline int sumGrains (float& sumLeft, float& sumRight) noexcept;
    /** The sample voice's sample at the play head, which then moves on. */
    [[gnu::always_inline]] inline void renderPlayhead (float& left, float& right, double regionLength) noexcept;
    /** Play position x past the loop window's end wrapped into it, or, without the loop,
        held at the region's end with the gate closed. */
    [[gnu::always_inline]] inline double keepInWindow (double x) noexcept;
    /** Every grain's position (or -1 where idle) to the display. */
    [[gnu::always_inline]] inline void showGrainMarkers (double regionLength) noexcept;

    /** Channel channel of the sample at frame position x, linearly interpolated; x
        clamped to 0..n - 2. Needs a sample of at least 2 frames. */
    float readSample (int channel, double x) const noexcept
    {
        if (! (x > 0.0)) // also catches NaN
            x = 0.0;
        else if (x > lastReadPosition)
            x = lastReadPosition;

        const auto index = (int) x;
        const auto fraction = (float) (x - (double) index);
        const auto* samples = channels[(size_t) channel];
        return samples[index] + (samples[index + 1] - samples[index]) * fraction;
    }

    static double fractionalPart (double x) noexcept { return x - std::floor (x); }

    //==============================================================================
    DadorarSettings settings;
    double sampleRate = 44100.0;
    double playhead = 0.0;
    double scanPosition = 0.0;
    float envelope = 0.0f;
    float gate = 0.0f;
    float note = 60.0f;
    double grainCountdown = 0.0;
    std::array<DadorarGrain, numGrains> grains{};
    uint32_t seed = 0x4F1BBCDCu;

    // Derived from the sample (setSample), and once per block and at noteOn from the
    // settings and the note.
    const DadorarSampleData* sample = nullptr;
    std::array<const float*, 2> channels{}; // channel 1 repeats channel 0 for a mono file
    int frames = 0;
    double lastReadPosition = 0.0; // n - 2
    double regionStart = 0.0, regionEnd = 1.0, loopStart = 0.0, loopEnd = 1.0;
    double playbackRate = 1.0;
    float attackCoefficient = 1.0f, releaseCoefficient = 1.0f;

    DadorarDisplayFeed display;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DadorarPlayer)
};

//==============================================================================
inline void DadorarPlayer::renderSample (float& left, float& right, float level) noexcept
{
    left = 0.0f;
    right = 0.0f;

    if (! settings.on || frames < 2)
        return;

    // One-pole attack/release towards the gate.
    envelope += (gate - envelope) * (gate > envelope ? attackCoefficient : releaseCoefficient);

    const double regionLength = std::max (regionEnd - regionStart, 1.0);

    if (settings.granular)
        renderGrains (left, right);
    else
        renderPlayhead (left, right, regionLength);

    showGrainMarkers (regionLength);

    const auto gain = juce::jlimit (0.0f, 1.5f, level) * envelope;
    left *= gain;
    right *= gain;

    display.pushOutput (left, right);
}

inline void DadorarPlayer::renderGrains (float& left, float& right) noexcept
{
    grainCountdown -= 1.0;

    if (grainCountdown <= 0.0)
    {
        spawnGrain();
        grainCountdown += sampleRate / (double) juce::jlimit (0.5f, 60.0f, settings.grainDensity);
    }

    float sumLeft = 0.0f, sumRight = 0.0f;
    const int played = sumGrains (sumLeft, sumRight);

    // Uncorrelated grains add in power: 1/sqrt(k) keeps the loudness steady.
    if (played > 0)
    {
        const auto norm = 1.0f / std::sqrt ((float) played);
        left = sumLeft * norm;
        right = sumRight * norm;
    }

    // At stretch 1 the scan crosses the region in 4 seconds.
    if (! settings.freeze)
    {
        scanPosition += (double) juce::jlimit (0.0f, 2.0f, settings.stretch) / (4.0 * sampleRate);

        if (scanPosition > 1.0)
            scanPosition -= 1.0;
    }

    display.setPosition ((float) juce::jlimit (0.0, 1.0, fractionalPart ((double) settings.position + scanPosition)));
}

inline int DadorarPlayer::sumGrains (float& sumLeft, float& sumRight) noexcept
{
    int played = 0;

    for (auto& grain : grains)
    {
        if (! grain.active)
            continue;

        // Hann window over the grain's length.
        const auto window = 0.5f
                            - 0.5f
                                  * (float) std::cos (juce::MathConstants<double>::twoPi * (double) grain.age
                                                      / (double) std::max (grain.length - 1, 1));
        const auto value = (readSample (0, grain.position) + readSample (1, grain.position)) * 0.5f * window;
        // Constant-power pan of the grain's own offset plus the layer's pan.
        const auto p = juce::jlimit (-1.0f, 1.0f, grain.pan + settings.pan);
        sumLeft += std::sqrt ((1.0f - p) * 0.5f) * value;
        sumRight += std::sqrt ((1.0f + p) * 0.5f) * value;

        ++grain.age;
        grain.position += grain.rate;

        if (grain.age >= grain.length || grain.position < regionStart || grain.position >= regionEnd)
            grain.active = false;

        ++played;
    }
    return played;
}

inline void DadorarPlayer::renderPlayhead (float& left, float& right, double regionLength) noexcept
{
    auto x = playhead;

    // Mid/side width, then constant-power pan.
    const auto a = readSample (0, x);
    const auto b = readSample (1, x);
    const auto mid = (a + b) * 0.5f;
    const auto side = (a - b) * 0.5f * juce::jlimit (0.0f, 2.0f, settings.width);
    const auto g = juce::jlimit (-1.0f, 1.0f, settings.pan);
    left = std::sqrt ((1.0f - g) * 0.5f) * (mid + side);
    right = std::sqrt ((1.0f + g) * 0.5f) * (mid - side);

    const auto step = playbackRate * (double) juce::jlimit (0.05f, 2.0f, settings.stretch);
    x += settings.reverse ? -step : step;

    playhead = keepInWindow (x);
    display.setPosition ((float) juce::jlimit (0.0, 1.0, (playhead - regionStart) / regionLength));
}

inline double DadorarPlayer::keepInWindow (double x) noexcept
{
    const auto windowStart = settings.loop ? loopStart : regionStart;
    const auto windowEnd = settings.loop ? loopEnd : regionEnd;
    const auto span = std::max (windowEnd - windowStart, 1.0);

    if (! settings.reverse && x >= windowEnd)
    {
        if (settings.loop)
            return windowStart + std::fmod (x - windowStart, span);

        // Hold the region's last frame while the envelope releases.
        gate = 0.0f;
        return windowEnd - 1.0;
    }

    if (settings.reverse && x < windowStart)
    {
        if (settings.loop)
            return windowEnd - std::fmod (windowEnd - x, span);

        gate = 0.0f;
        return windowStart;
    }

    return x;
}

inline void DadorarPlayer::showGrainMarkers (double regionLength) noexcept
{
    for (size_t i = 0; i < grains.size(); ++i)
    {
        const auto& grain = grains[i];
        const auto marker =
            grain.active ? (float) juce::jlimit (0.0, 1.0, (grain.position - regionStart) / regionLength) : -1.0f;
        display.setGrainMarker (i, marker);
    }
}

} // namespace tarnwell
