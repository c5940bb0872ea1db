/*
 * Decodes sample files on a worker thread that starts with the first request. request keeps a
 * single pending path and generation under the mutex, replacing any earlier one, and wakes the
 * worker. The worker takes it, marks itself decoding and runs the sample loader with a check that
 * stops once a newer generation exists. The completion runs only for a still-current generation,
 * then idle is signalled. stop cancels, sets quit, wakes the worker and joins it.
 */
#include "engine/dadorar/DadorarBackgroundLoader.h"

#include <chrono>

#include "engine/dadorar/DadorarSampleLoader.h"

namespace tarnwell
{
DadorarBackgroundLoader::DadorarBackgroundLoader (Completion onDecoded) : completion (std::move (onDecoded)) {}

DadorarBackgroundLoader::~DadorarBackgroundLoader() { stop(); }

void DadorarBackgroundLoader::stop()
{
    // Cancelling first makes a running decode stop at its next check, so the join below returns
    // soon.
    cancel();

    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Set under the lock, so the worker cannot miss it between testing its wait condition and
        // sleeping.
        quit = true;
    }

    wake.notify_all();

    if (worker.joinable())
        worker.join();
}

// Each call returns one above the last, e.g. 1 then 2, after which a request under 1 is dropped.
uint64_t DadorarBackgroundLoader::cancel() noexcept { return ++newestGeneration; }

void DadorarBackgroundLoader::request (const juce::String& path, uint64_t generation)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (quit || ! isCurrent (generation))
            return;

        queuedPath = path;
        queuedGeneration = generation;
        hasQueued = true;

        // Started on first use: most instances never load a sample from a state.
        if (! worker.joinable())
            worker = std::thread ([this] { run(); });
    }

    wake.notify_all();
}

bool DadorarBackgroundLoader::isBusy() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return hasQueued || decoding;
}

bool DadorarBackgroundLoader::waitUntilIdle (int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    return idle.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return ! hasQueued && ! decoding; });
}

void DadorarBackgroundLoader::run()
{
    juce::Thread::setCurrentThreadName ("DADORAR sample loader");

    for (;;)
    {
        juce::String path;
        uint64_t generation = 0;

        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [this] { return quit || hasQueued; });

            // Quit wins over a queued request, so no decode starts after stop.
            if (quit)
                return;

            path = queuedPath;
            generation = queuedGeneration;
            hasQueued = false;
            // Set in the same lock that clears hasQueued, so isBusy never sees both false during
            // the handoff.
            decoding = true;
        }

        juce::String message;
        auto data = DadorarSampleLoader::load (path, message, [this, generation] { return ! isCurrent (generation); });

        // Checked again because a cancel may land after the loader's last check.
        if (isCurrent (generation))
            completion (generation, std::move (data), message);

        // Superseded data is freed here, on this thread, before the loader reports idle.
        data = nullptr;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            decoding = false;
        }

        idle.notify_all();
    }
}

} // namespace tarnwell
