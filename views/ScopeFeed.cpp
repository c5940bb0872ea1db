/*
 * Keeps a fixed window of the newest scope values: appendToScope shifts older values forward and
 * writes new ones at the end, and drainDisplayFifo pops a DisplayFifo in chunks through a caller's
 * buffer and feeds each chunk to appendToScope.
 */
#include "views/ScopeFeed.h"

#include <algorithm>

namespace tarnwell
{
void appendToScope (ScopeValues& scope, const float* values, int count) noexcept
{
    if (values == nullptr || count <= 0)
        return;

    // When a batch alone fills the window, only its last scopeLength values are kept and nothing
    // older survives.
    if (count >= scopeLength)
    {
        std::copy_n (values + (count - scopeLength), scopeLength, scope.begin());
        return;
    }

    // With count 10, values 10..255 move to 0..245 and the new ten fill 246..255.
    std::copy (scope.begin() + count, scope.end(), scope.begin());
    std::copy_n (values, count, scope.end() - count);
}

int drainDisplayFifo (DisplayFifo& fifo, float* readBuffer, int readBufferSize, ScopeValues& scope) noexcept
{
    if (readBuffer == nullptr || readBufferSize <= 0)
        return 0;

    // One chunk per buffer of what the FIFO can hold, and one more for what arrives meanwhile.
    const auto maxChunks = DisplayFifo::capacity / readBufferSize + 2;
    auto total = 0;

    for (int chunk = 0; chunk < maxChunks; ++chunk)
    {
        const auto n = fifo.pop (readBuffer, readBufferSize);
        appendToScope (scope, readBuffer, n);
        total += n;

        if (n < readBufferSize)
            break;
    }

    return total;
}

} // namespace tarnwell
