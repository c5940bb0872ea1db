#pragma once

#include <algorithm>
#include <array>

#include <juce_core/juce_core.h>

namespace tarnwell
{
/** Single-producer, single-consumer FIFO of scope samples from the audio thread
    to a display, on juce::AbstractFifo (one slot always stays free, so at most
    4095 values wait at once). Wait-free, never allocates after construction. */
class DisplayFifo
{
public:
    static constexpr int capacity = 4096;

    DisplayFifo() = default;

    /** Empties the FIFO and zeroes the storage. Not concurrent with push/pop
        (a display popping at that moment may read zeroes). */
    void reset() noexcept;

    /** Stores one value; drops it when the FIFO is full. Audio thread only. */
    void push (float value) noexcept
    {
        const auto scope = fifo.write (1);
        if (scope.blockSize1 > 0)
            buffer[(size_t) scope.startIndex1] = value;
        else if (scope.blockSize2 > 0)
            buffer[(size_t) scope.startIndex2] = value;
    }

    /** Stores count values in one write, in order; those that find the FIFO
        full are dropped, as push() would drop them one by one. Audio thread only. */
    void push (const float* values, int count) noexcept
    {
        if (count <= 0)
            return;
        const auto scope = fifo.write (count);
        std::copy_n (values, scope.blockSize1, buffer.data() + scope.startIndex1);
        std::copy_n (values + scope.blockSize1, scope.blockSize2, buffer.data() + scope.startIndex2);
    }

    /** Copies up to maxCount of the oldest values into destination and returns how
        many; 0 for a null destination or maxCount <= 0. Message thread only. */
    int pop (float* destination, int maxCount) noexcept;

    /** Values waiting to be popped. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

private:
    juce::AbstractFifo fifo{ capacity };
    std::array<float, capacity> buffer{};

    JUCE_DECLARE_NON_COPYABLE (DisplayFifo)
};

} // namespace tarnwell
