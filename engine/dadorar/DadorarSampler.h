#pragma once

#include "engine/dsp/Xorshift.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "engine/DisplayFifo.h"
#include "engine/dadorar/DadorarBackgroundLoader.h"
#include "engine/dadorar/DadorarGrain.h"
#include "engine/dadorar/DadorarSampleData.h"
#include "engine/dadorar/DadorarSettings.h"

namespace tarnwell
{
/** One DADORAR layer: plays a loaded audio file either as a sample (a play head through
    a region, with loop, reverse, key tracking, width and pan) or as a cloud of up to
    eight Hann-windowed grains spawned around a scanning position, through its own
    attack/release envelope on a gate that MIDI notes open and close.

    Hand-off between threads: the message thread decodes a file (DadorarSampleLoader)
    and publishes the immutable data into an atomic shared pointer, which owns it; the
    audio thread picks up the newest data at the start of each block as a plain pointer
    and announces the data it renders in a hazard pointer. A replaced sample goes to a
    retire list on the message thread and is freed there once no hazard names it, so the
    audio thread never frees sample memory and takes no lock. (The audio side does not use
    std::atomic<std::shared_ptr> itself: libstdc++ 12 releases that type's internal lock
    with relaxed order after a load, which is a data race under the C++ memory model.)

    A state restore decodes on a background thread (DadorarBackgroundLoader) instead, so
    the host is never held up by a large or hostile file: the layer is silent until the
    decode completes, its path is saved meanwhile, and any later load, clear or restore
    supersedes the decode. Publication, the retire list and the kept path are guarded by
    publishLock, which the message thread and the decoding thread take briefly and the
    audio thread never takes.

    Threads: loadSample, clearSample, publishSampleData, restoreSamplePath, restoreState
    and releaseRetiredSamples on the message thread (one thread at a time); the read-only
    accessors on any thread but the audio thread; prepare and reset while no block
    renders; setParameters, noteOn, noteOff and renderSample on the audio thread. */
class DadorarSampler : private juce::Timer
{
public:
    using SampleData = DadorarSampleData;
    using SamplePointer = std::shared_ptr<const SampleData>;

    static constexpr int numGrains = 8;
    static constexpr int overviewSize = 512;
    static constexpr const char* noSampleName = "NO SAMPLE";
    /** How often replaced samples are looked at for freeing while some wait. */
    static constexpr int retireIntervalMs = 1000;
    /** Tries of the audio thread's pick-up before it gives up for the block. */
    static constexpr int maxPickUpAttempts = 4;

    DadorarSampler();
    ~DadorarSampler() override;

    //==============================================================================
    /** Decodes the file at path on this thread (see DadorarSampleLoader::load for what is
        accepted) and publishes it; the audio thread switches to it at its next block. For
        a load the user asked for and waits on. Clears error first. On failure returns
        false with error set and changes nothing: the current sample keeps playing. On
        success returns true; error then stays empty, or holds the notice that the file
        ended early and only part of it was loaded. A success supersedes a background
        decode still running. Message thread. */
    bool loadSample (const juce::String& path, juce::String& error);

    /** Publishes "no sample": the layer falls silent at the audio thread's next block.
        Also forgets a path kept by restoreSamplePath and cancels a background decode.
        Message thread. */
    void clearSample();

    /** Publishes newData (nullptr for none) with an atomic exchange and cancels a
        background decode. The data it replaces is retired, not freed: it is released off
        the audio thread once the audio thread no longer holds it. Message thread. */
    void publishSampleData (SamplePointer newData);

    /** Restores the layer from a saved path without waiting for the file. An empty path
        clears the layer. Otherwise the layer falls silent, keeps path (getStatePath
        returns it and the next save writes it again) and decodes the file in the
        background, cancelling an earlier decode; a file that decodes is published, one
        that fails (missing on this machine, say) leaves the layer silent with the path
        kept. Returns at once. Message thread. */
    void restoreSamplePath (const juce::String& path);

    /** True while a background decode is queued or running. Not the audio thread. */
    bool isLoadPending() const { return backgroundLoader->isBusy(); }

    /** Waits up to timeoutMs for the background decode to finish; returns whether it did.
        For tests and offline renders. Not the audio thread, nor while holding anything
        the message thread needs. */
    bool waitForPendingLoad (int timeoutMs) const { return backgroundLoader->waitUntilIdle (timeoutMs); }

    /** The error or notice text of the last background decode that was not superseded
        (empty after a clean load or while none has finished). Not the audio thread. */
    juce::String getLastLoadMessage() const;

    /** The path a saved state should hold: the published sample's path, else the path
        kept by restoreSamplePath (while its file decodes, or after it failed), else an
        empty string. Not the audio thread. */
    juce::String getStatePath() const;

    /** A tree of the given type with one string property "path" = getStatePath().
        Not the audio thread. */
    juce::ValueTree saveState (const juce::Identifier& type) const;

    /** restoreSamplePath with the tree's "path" property (empty when absent); the tree's
        type is not examined. Message thread. */
    void restoreState (const juce::ValueTree& state);

    /** Frees the retired samples the audio thread no longer holds. Also runs from every
        publication and a timer while some wait. Message thread. */
    void releaseRetiredSamples();

    /** Samples retired and not yet freed. Not the audio thread. */
    int getNumRetiredSamples() const;

    //==============================================================================
    /** Fills destination with 512 values of the published sample: point i reads position
        i x (n - 1) / 511 of n frames, linearly interpolated (position clamped to
        0..n - 2), the mean of both channels of a stereo file. Returns 512, or 0 when
        destination is null or no sample of at least 2 frames is published. Not the audio
        thread. */
    int getWaveformOverview (float* destination) const;

    /** The published sample's path, or an empty string. Not the audio thread. */
    juce::String getSamplePath() const;

    /** The published sample's file name, or "NO SAMPLE". Not the audio thread. */
    juce::String getSampleName() const;

    /** The published sample (nullptr when none). The returned reference keeps it alive:
        drop it on the same thread. Not the audio thread. */
    SamplePointer getPublishedSample() const;

    //==============================================================================
    /** Sets the engine rate in Hz (below 1, or not a number, taken as 1), then reset().
        Not while rendering. */
    void prepare (double newSampleRate);

    /** Playback to rest: play head, scan, envelope, gate, grain countdown, display position
        and counter to 0; every grain idle; display FIFO emptied; grain markers -1. The
        loaded sample and the random seed are kept. Not while rendering. */
    void reset();

    /** Once per block before rendering: takes the block's settings, adopts the newest
        published sample (restarting playback from rest when it changed) and, with a sample
        present, moves a play head at or below 0 to the region start. Lock-free and
        wait-free: while the message thread publishes faster than the check below settles
        (a few tries), the layer renders silence for the block. Audio thread. */
    void setParameters (const DadorarSettings& newSettings) noexcept;

    /** Opens the gate at noteNumber (MIDI note, fractional allowed). Playback restarts
        (play head to the region start, or its end when reversed; scan to 0; grains idle;
        a grain due at the next granular sample) unless legato is true and the loop is on.
        The envelope runs on. Audio thread. */
    void noteOn (float noteNumber, bool legato) noexcept;

    /** Closes the gate; the envelope releases. Audio thread. */
    void noteOff() noexcept { gate = 0.0f; }

    /** True when the layer cannot be heard until its next note: it is off or has no
        sample, or its gate is closed and its envelope has fallen below restEnvelope.
        Audio thread. */
    bool isSilent() const noexcept { return ! settings.on || frames < 2 || (gate <= 0.0f && envelope < restEnvelope); }

    /** Envelope level below which a released layer counts as silent (-140 dB). */
    static constexpr float restEnvelope = 1.0e-7f;

    /** Renders one output sample into left and right (always finite). Silent, with the
        envelope, play position, markers and display feed standing still, when the layer
        is off or has no sample. Audio thread. */
    inline void renderSample (float& left, float& right) noexcept;

    /** Copies the eight grain markers (-1 for an idle slot, else 0..1 across the region).
        Any thread. */
    void getGrainPositions (float* destination) const noexcept;

    //==============================================================================
    /** Every fourth output sample, mono, for the DADORAR display. Audio thread pushes,
        message thread pops. */
    DisplayFifo displayFifo;
    /** Play position across the region 0..1 (granular: the scan position), written every
        rendered sample. Relaxed atomic. */
    std::atomic<float> displayPosition{ 0.0f };
    /** Per grain slot: -1 when idle, else its position across the region 0..1. Written
        every rendered sample; a reader may see slots from different samples. */
    std::array<std::atomic<float>, numGrains> grainMarkers;

private:
    //==============================================================================
    void timerCallback() override;

    /** publishSampleData's exchange and retirement; the caller holds publishLock. */
    void publishUnderLock (SamplePointer newData);
    /** releaseRetiredSamples; the caller holds publishLock. */
    void releaseRetiredUnderLock();
    /** A background decode ended (its thread). */
    void backgroundDecodeFinished (uint64_t generation, SamplePointer data, const juce::String& message);

    /** Region, loop window and playback rate from the settings, the note and the audio
        side's sample. */
    void updateRegion() noexcept;
    /** Envelope factors from the attack and release times. */
    void updateEnvelopeCoefficients() noexcept;
    /** reset() without the display FIFO, which the display may be reading. */
    void resetPlayback() noexcept;
    void spawnGrain() noexcept;

    /** Channel channel of the audio-side sample at frame position x, linearly
        interpolated; x clamped to 0..n - 2. Needs a sample of at least 2 frames. */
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
    /** Picks up the newest published data and announces it in audioInUse. */
    void adoptPublishedSample() noexcept;

    // Owns the published data. Written by the message thread and the background loader, always under
    // publishLock; readers take the lock too (concurrent access to an atomic shared_ptr races in
    // libstdc++ 12). The audio thread never touches it: it reads publishedForAudio.
    std::atomic<SamplePointer> publishedSample;
    std::atomic<const SampleData*> publishedForAudio{ nullptr }; // the same data, for the audio thread
    std::atomic<const SampleData*> audioInUse{ nullptr };        // what the audio thread renders (hazard)
    const SampleData* audioSample = nullptr;                     // the audio thread's current data

    mutable std::mutex publishLock;                            // never the audio thread
    std::vector<SamplePointer> retired;                        // replaced samples; under publishLock
    std::atomic<std::shared_ptr<const juce::String>> keptPath; // a saved path not (yet) loaded; under publishLock
    juce::String lastLoadMessage;                              // under publishLock
    std::unique_ptr<DadorarBackgroundLoader> backgroundLoader; // reset first in the destructor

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
    int displayCounter = 0;

    // Derived once per block (and at noteOn) from the settings and the audio-side sample.
    std::array<const float*, 2> channels{}; // channel 1 repeats channel 0 for a mono file
    int frames = 0;
    double lastReadPosition = 0.0; // n - 2
    double regionStart = 0.0, regionEnd = 1.0, loopStart = 0.0, loopEnd = 1.0;
    double playbackRate = 1.0;
    float attackCoefficient = 1.0f, releaseCoefficient = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DadorarSampler)
};

//==============================================================================
inline void DadorarSampler::renderSample (float& left, float& right) noexcept
{
    left = 0.0f;
    right = 0.0f;

    if (! settings.on || frames < 2)
        return;

    // One-pole attack/release towards the gate.
    envelope += (gate - envelope) * (gate > envelope ? attackCoefficient : releaseCoefficient);

    const double regionLength = std::max (regionEnd - regionStart, 1.0);

    if (settings.granular)
    {
        grainCountdown -= 1.0;

        if (grainCountdown <= 0.0)
        {
            spawnGrain();
            grainCountdown += sampleRate / (double) juce::jlimit (0.5f, 60.0f, settings.grainDensity);
        }

        float sumLeft = 0.0f, sumRight = 0.0f;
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

        displayPosition.store (
            (float) juce::jlimit (0.0, 1.0, fractionalPart ((double) settings.position + scanPosition)),
            std::memory_order_relaxed);
    }
    else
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

        const auto windowStart = settings.loop ? loopStart : regionStart;
        const auto windowEnd = settings.loop ? loopEnd : regionEnd;
        const auto span = std::max (windowEnd - windowStart, 1.0);

        if (! settings.reverse && x >= windowEnd)
        {
            if (settings.loop)
            {
                x = windowStart + std::fmod (x - windowStart, span);
            }
            else
            {
                // Hold the region's last frame while the envelope releases.
                gate = 0.0f;
                x = windowEnd - 1.0;
            }
        }
        else if (settings.reverse && x < windowStart)
        {
            if (settings.loop)
            {
                x = windowEnd - std::fmod (windowEnd - x, span);
            }
            else
            {
                x = windowStart;
                gate = 0.0f;
            }
        }

        playhead = x;
        displayPosition.store ((float) juce::jlimit (0.0, 1.0, (x - regionStart) / regionLength),
                               std::memory_order_relaxed);
    }

    for (size_t i = 0; i < grains.size(); ++i)
    {
        const auto& grain = grains[i];
        const auto marker =
            grain.active ? (float) juce::jlimit (0.0, 1.0, (grain.position - regionStart) / regionLength) : -1.0f;
        grainMarkers[i].store (marker, std::memory_order_relaxed);
    }

    const auto gain = juce::jlimit (0.0f, 1.5f, settings.level) * envelope;
    left *= gain;
    right *= gain;

    if (++displayCounter > 3)
    {
        displayCounter = 0;
        displayFifo.push ((left + right) * 0.5f);
    }
}

} // namespace tarnwell
