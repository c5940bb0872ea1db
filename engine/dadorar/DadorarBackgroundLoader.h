#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/dadorar/DadorarSampleData.h"

namespace tarnwell
{
/** Decodes DADORAR sample files on a thread of its own, one request at a time, so that
    restoring a project or preset never waits for a large or hostile file.

    Every request and every cancel draws a new generation number; a decode checks between
    chunks of frames that its generation is still the newest and stops otherwise, so a
    newer request supersedes an older one within a chunk's work. The thread starts with
    the first request and stays idle on a condition variable until the next; the
    destructor cancels the running decode and joins the thread.

    Threads: request, cancel, isBusy and waitUntilIdle from any thread but the audio
    thread; the completion runs on the loader's own thread. */
class DadorarBackgroundLoader
{
public:
    using SamplePointer = std::shared_ptr<const DadorarSampleData>;

    /** Called on the loader's thread when a decode of generation ends that was not
        cancelled: data is nullptr on failure; message is the loader's error or notice
        text (empty on a clean load). The receiver must check that generation is still
        current (isCurrent) under its own lock before using the result. */
    using Completion = std::function<void (uint64_t generation, SamplePointer data, const juce::String& message)>;

    explicit DadorarBackgroundLoader (Completion onDecoded);
    /** stop(). */
    ~DadorarBackgroundLoader();

    /** Cancels a running decode and joins the thread; later requests are ignored. A
        completion already under way finishes first, so whatever it calls back into must
        still be whole (the loader included). Not from the completion. */
    void stop();

    /** Draws a new generation, which cancels anything earlier, and returns it. */
    uint64_t cancel() noexcept;

    /** Queues a decode of path under a generation drawn by cancel(), replacing any queued
        request. Ignored when that generation is no longer the newest. */
    void request (const juce::String& path, uint64_t generation);

    /** True while generation is the newest drawn. */
    bool isCurrent (uint64_t generation) const noexcept { return newestGeneration.load() == generation; }

    /** True while a request is queued or a decode runs. */
    bool isBusy() const;

    /** Waits up to timeoutMs for the queue to empty and any decode to end; returns
        whether it did. For tests and offline renders. */
    bool waitUntilIdle (int timeoutMs) const;

private:
    void run();

    Completion completion;
    std::atomic<uint64_t> newestGeneration{ 0 };

    mutable std::mutex mutex;
    mutable std::condition_variable wake; // a request or quit
    mutable std::condition_variable idle; // the queue emptied and no decode runs
    juce::String queuedPath;
    uint64_t queuedGeneration = 0;
    bool hasQueued = false;
    bool decoding = false;
    bool quit = false;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DadorarBackgroundLoader)
};

} // namespace tarnwell
