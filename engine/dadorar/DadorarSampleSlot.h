#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "engine/dadorar/DadorarBackgroundLoader.h"
#include "engine/dadorar/DadorarSampleData.h"

namespace tarnwell
{
/** Holds the sample of one DADORAR layer and hands it to the audio thread.

    Hand-off between threads: the message thread decodes a file (DadorarSampleLoader)
    and publishes the immutable data into an atomic shared pointer, which owns it; the
    audio thread picks up the newest data at the start of a block as a plain pointer
    (pickUp) and announces the data it renders in a hazard pointer. A replaced sample
    goes to a retire list on the message thread and is freed there once no hazard names
    it, so the audio thread never frees sample memory and takes no lock. (The audio side
    does not use std::atomic<std::shared_ptr> itself: libstdc++ 12 releases that type's
    internal lock with relaxed order after a load, which is a data race under the C++
    memory model.)

    A state restore decodes on a background thread (DadorarBackgroundLoader) instead, so
    the host is never held up by a large or hostile file: the slot is empty until the
    decode completes, its path is saved meanwhile, and any later load, clear or restore
    supersedes the decode. Publication, the retire list, the kept path and every reader
    of the published sample are guarded by publishLock, which the message thread, the
    decoding thread and other readers take briefly and the audio thread never takes.

    Threads: loadSample, clearSample, publishSampleData, restoreSamplePath
    and releaseRetiredSamples on the message thread (one thread at a time); the read-only
    accessors on any thread but the audio thread; hasNewSample and pickUp on the audio
    thread only. */
class DadorarSampleSlot : private juce::Timer
{
public:
    using SampleData = DadorarSampleData;
    using SamplePointer = std::shared_ptr<const SampleData>;

    static constexpr int overviewSize = 512;
    static constexpr const char* noSampleName = "NO SAMPLE";
    /** How often replaced samples are looked at for freeing while some wait. */
    static constexpr int retireIntervalMs = 1000;
    /** Tries of the audio thread's pick-up before it gives up for the block. */
    static constexpr int maxPickUpAttempts = 4;

    DadorarSampleSlot();
    ~DadorarSampleSlot() override;

    //==============================================================================
    /** Decodes the file at path on this thread (see DadorarSampleLoader::load for what is
        accepted) and publishes it; the audio thread switches to it at its next pick-up.
        For a load the user asked for and waits on. Clears error first. On failure returns
        false with error set and changes nothing: the current sample stays. On success
        returns true; error then stays empty, or holds the notice that the file ended
        early and only part of it was loaded. A success supersedes a background decode
        still running. Message thread. */
    bool loadSample (const juce::String& path, juce::String& error);

    /** Publishes "no sample". Also forgets a path kept by restoreSamplePath and cancels a
        background decode. Message thread. */
    void clearSample();

    /** Publishes newData (nullptr for none) with an atomic exchange and cancels a
        background decode. The data it replaces is retired, not freed: it is released off
        the audio thread once the audio thread no longer holds it. Message thread. */
    void publishSampleData (SamplePointer newData);

    /** Restores the slot from a saved path without waiting for the file. An empty path,
        or one that is not well-formed UTF-8, clears the slot. Otherwise the slot empties,
        keeps path (getStatePath returns it and the next save writes it again) and decodes
        the file in the background, cancelling an earlier decode; a file that decodes is
        published, one that fails (missing on this machine, say) leaves the slot empty with
        the path kept. Returns at once. Message thread. */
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
    /** True when the published sample differs from the one the last pickUp() returned
        (or when that pick-up gave up). One atomic load. Audio thread. */
    bool hasNewSample() const noexcept { return publishedForAudio.load() != audioSample; }

    /** Adopts the newest published sample and returns it (nullptr when none). The data
        stays alive and unchanged until the next pickUp(). Lock-free and wait-free: while
        the message thread publishes faster than the check settles (maxPickUpAttempts
        tries), it returns nullptr and the layer is silent until the next pick-up. Audio
        thread. */
    const SampleData* pickUp() noexcept;

private:
    //==============================================================================
    void timerCallback() override;

    /** publishSampleData's exchange and retirement; the caller holds publishLock. */
    void publishUnderLock (SamplePointer newData);
    /** releaseRetiredSamples; the caller holds publishLock. */
    void releaseRetiredUnderLock();
    /** A background decode ended (its thread). */
    void backgroundDecodeFinished (uint64_t generation, SamplePointer data, const juce::String& message);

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
    std::unique_ptr<DadorarBackgroundLoader> backgroundLoader; // stopped first in the destructor

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DadorarSampleSlot)
};

} // namespace tarnwell
