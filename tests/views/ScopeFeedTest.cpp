#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <vector>

#include "views/ScopeFeed.h"

using namespace tarnwell;

namespace
{
/** A scope holding 0, 1, .., 255, so every shift is visible. */
ScopeValues rampScope()
{
    ScopeValues scope{};
    std::iota (scope.begin(), scope.end(), 0.0f);
    return scope;
}

std::vector<float> values (int count, float first)
{
    std::vector<float> v ((size_t) count);
    std::iota (v.begin(), v.end(), first);
    return v;
}
} // namespace

TEST (ScopeFeed, AppendKeepsTheNewestTwoHundredFiftySixOldestFirst)
{
    struct Case
    {
        int count;
        const char* what;
    };
    const Case cases[] = { { 0, "nothing arrives: unchanged" },
                           { 10, "ten arrive: the rest moves forward by ten" },
                           { 256, "exactly a scope's worth replaces it" },
                           { 300, "more than a scope's worth: the last 256 of them" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto scope = rampScope();
        const auto arrived = values (c.count, 1000.0f);
        appendToScope (scope, arrived.data(), c.count);

        // Expected: the 256 newest of old values (0..255) followed by the new ones (1000..).
        for (int i = 0; i < scopeLength; ++i)
        {
            const auto fromEnd = scopeLength - 1 - i; // 0 = newest
            const auto expected =
                fromEnd < c.count ? 1000.0f + (float) (c.count - 1 - fromEnd) : (float) (255 - (fromEnd - c.count));
            ASSERT_EQ (scope[(size_t) i], expected) << "index " << i;
        }
    }

    auto scope = rampScope();
    appendToScope (scope, nullptr, 10);
    EXPECT_EQ (scope, rampScope()) << "a null source changes nothing";
}

TEST (ScopeFeed, DrainEmptiesTheFifoEvenWhenMoreThanOneBufferWaits)
{
    // At 192 kHz the producer pushes every fourth sample: 1584 values per 33 ms tick, more than the
    // wavetable display's 1024 and three times the DADORAR display's 512. A full FIFO holds 4095.
    for (const auto readBufferSize : { 1024, 512 })
        for (const auto waiting : { 0, 100, 512, 1584, 4095 })
        {
            SCOPED_TRACE (testing::Message() << "buffer " << readBufferSize << ", waiting " << waiting);
            DisplayFifo fifo;
            for (int i = 0; i < waiting; ++i)
                fifo.push ((float) i);

            auto scope = rampScope();
            std::vector<float> readBuffer ((size_t) readBufferSize);
            EXPECT_EQ (drainDisplayFifo (fifo, readBuffer.data(), readBufferSize, scope), waiting);
            EXPECT_EQ (fifo.getNumReady(), 0);

            // The newest value is always last; older values fill in from the previous scope.
            for (int i = 0; i < scopeLength; ++i)
            {
                const auto fromEnd = scopeLength - 1 - i;
                const auto expected =
                    fromEnd < waiting ? (float) (waiting - 1 - fromEnd) : (float) (255 - (fromEnd - waiting));
                ASSERT_EQ (scope[(size_t) i], expected) << "index " << i;
            }
        }
}

TEST (ScopeFeed, NonFiniteValuesAreDrawnAsZero)
{
    EXPECT_EQ (finiteOrZero (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ (finiteOrZero (std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (finiteOrZero (-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (finiteOrZero (-0.75f), -0.75f);
}
