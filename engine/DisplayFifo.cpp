/*
 * Empties and drains the scope FIFO, copying waiting values out of its ring in order.
 */
#include "engine/DisplayFifo.h"

#include <algorithm>

namespace tarnwell
{
void DisplayFifo::reset() noexcept
{
    fifo.reset();
    buffer.fill (0.0f);
}

int DisplayFifo::pop (float* destination, int maxCount) noexcept
{
    if (destination == nullptr || maxCount <= 0)
        return 0;

    // A read covers at most two runs, the second starting at index 0 when the waiting values wrap
    // past the ring's end; both are copied contiguously.
    const auto scope = fifo.read (maxCount);
    std::copy_n (buffer.data() + scope.startIndex1, scope.blockSize1, destination);
    std::copy_n (buffer.data() + scope.startIndex2, scope.blockSize2, destination + scope.blockSize1);
    return scope.blockSize1 + scope.blockSize2;
}

} // namespace tarnwell
