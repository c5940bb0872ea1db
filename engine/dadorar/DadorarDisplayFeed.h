#pragma once

#include <array>
#include <atomic>
#include <cstddef>

#include "engine/DisplayFifo.h"

namespace tarnwell
{
/** What a DADORAR layer shows while it plays: the play position, the grain markers and
    a scope of its output. The player writes them on the audio thread every rendered
    sample; the display reads them on the message thread. The position and the markers
    are relaxed atomics (a reader may see markers from different samples); the scope is
    every fourth output sample, mono, through a single-producer FIFO. */
class DadorarDisplayFeed
{
public:
    static constexpr int numGrains = 8;
    /** Output samples per scope value. */
    static constexpr int scopeDecimation = 4;

    DadorarDisplayFeed() noexcept { restart(); }

    //==============================================================================
    /** Position 0, every marker -1, the scope's decimation from its start. The FIFO
        keeps its values, as the display may be reading them. Audio thread, or while
        no block renders. */
    void restart() noexcept
    {
        counter = 0;
        position.store (0.0f, std::memory_order_relaxed);

        for (auto& marker : markers)
            marker.store (-1.0f, std::memory_order_relaxed);
    }

    /** restart() and empties the FIFO. Neither while rendering nor while the display
        pops. */
    void reset() noexcept
    {
        restart();
        fifo.reset();
    }

    //==============================================================================
    /** Sets the play position across the region, 0..1 (granular: the scan position).
        Audio thread. */
    void setPosition (float newPosition) noexcept { position.store (newPosition, std::memory_order_relaxed); }

    /** Sets grain slot's marker: -1 when idle, else its position across the region,
        0..1. slot must be below numGrains. Audio thread. */
    void setGrainMarker (size_t slot, float marker) noexcept
    {
        markers[slot].store (marker, std::memory_order_relaxed);
    }

    /** Takes one output sample; every fourth goes to the scope as the mean of both
        channels. Audio thread. */
    void pushOutput (float left, float right) noexcept
    {
        if (++counter > scopeDecimation - 1)
        {
            counter = 0;
            fifo.push ((left + right) * 0.5f);
        }
    }

    //==============================================================================
    /** The play position, 0..1. Any thread. */
    float getPosition() const noexcept { return position.load (std::memory_order_relaxed); }

    /** Copies the eight grain markers into destination (ignored when null). Any thread. */
    void getGrainPositions (float* destination) const noexcept
    {
        if (destination == nullptr)
            return;

        for (size_t i = 0; i < markers.size(); ++i)
            destination[i] = markers[i].load (std::memory_order_relaxed);
    }

    /** The scope FIFO: the audio thread pushes, the display pops. */
    DisplayFifo& getScopeFifo() noexcept { return fifo; }
    const DisplayFifo& getScopeFifo() const noexcept { return fifo; }

private:
    DisplayFifo fifo;
    std::atomic<float> position{ 0.0f };
    std::array<std::atomic<float>, numGrains> markers;
    int counter = 0;

    JUCE_DECLARE_NON_COPYABLE (DadorarDisplayFeed)
};

} // namespace tarnwell
