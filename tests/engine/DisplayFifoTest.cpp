#include "engine/DisplayFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace tarnwell;

namespace
{
/** Pushes first, first + 1, ... (count values). */
void pushRun (DisplayFifo& fifo, int first, int count)
{
    for (int i = 0; i < count; ++i)
        fifo.push ((float) (first + i));
}

void expectRun (const std::vector<float>& values, int count, int first)
{
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (values[(size_t) i], (float) (first + i)) << "value " << i;
}
} // namespace

TEST (DisplayFifo, HoldsAtMost4095AndDropsWhenFull)
{
    auto fifo = std::make_unique<DisplayFifo>();
    pushRun (*fifo, 0, 4095);
    EXPECT_EQ (fifo->getNumReady(), 4095);

    fifo->push (-1.0f); // the 4096th push: dropped, nothing overwritten
    EXPECT_EQ (fifo->getNumReady(), 4095);

    std::vector<float> out (4096, 99.0f);
    EXPECT_EQ (fifo->pop (out.data(), 4096), 4095);
    expectRun (out, 4095, 0);
    EXPECT_EQ (out[4095], 99.0f) << "nothing written past the count";
    EXPECT_EQ (fifo->pop (out.data(), 4096), 0);
}

TEST (DisplayFifo, PopWithoutDestinationOrCountLeavesItUnchanged)
{
    auto fifo = std::make_unique<DisplayFifo>();
    pushRun (*fifo, 1, 10);
    std::vector<float> out (16);

    EXPECT_EQ (fifo->pop (nullptr, 10), 0);
    EXPECT_EQ (fifo->pop (out.data(), 0), 0);
    EXPECT_EQ (fifo->pop (out.data(), -3), 0);
    EXPECT_EQ (fifo->getNumReady(), 10);

    // partial pops hand the values out in order
    EXPECT_EQ (fifo->pop (out.data(), 4), 4);
    expectRun (out, 4, 1);
    EXPECT_EQ (fifo->pop (out.data(), 16), 6);
    expectRun (out, 6, 5);
}

TEST (DisplayFifo, KeepsPushOrderAcrossTheEndOfTheRing)
{
    auto fifo = std::make_unique<DisplayFifo>();
    std::vector<float> out (4096);

    pushRun (*fifo, 0, 3000);
    ASSERT_EQ (fifo->pop (out.data(), 3000), 3000);

    // 2000 values from slot 3000: they run over the end of the 4096-slot ring
    pushRun (*fifo, 10000, 2000);
    EXPECT_EQ (fifo->pop (out.data(), 4096), 2000);
    expectRun (out, 2000, 10000);
}

TEST (DisplayFifo, ResetEmptiesItAndItStaysUsable)
{
    auto fifo = std::make_unique<DisplayFifo>();
    std::vector<float> out (4096);

    pushRun (*fifo, 0, 2500);
    fifo->pop (out.data(), 100);
    fifo->reset();
    EXPECT_EQ (fifo->getNumReady(), 0);
    EXPECT_EQ (fifo->pop (out.data(), 4096), 0);

    pushRun (*fifo, 7, 4095);
    fifo->push (-1.0f);
    EXPECT_EQ (fifo->pop (out.data(), 4096), 4095);
    expectRun (out, 4095, 7);
}

TEST (DisplayFifo, RunPushKeepsOrderOverTheRingEndAndDropsWhatFindsItFull)
{
    auto fifo = std::make_unique<DisplayFifo>();
    std::vector<float> out (4096), run (3000);
    for (size_t i = 0; i < run.size(); ++i)
        run[i] = (float) (20000 + i);

    pushRun (*fifo, 0, 3000);
    ASSERT_EQ (fifo->pop (out.data(), 3000), 3000);

    // From slot 3000 the run wraps round the 4096-slot ring.
    fifo->push (run.data(), 2000);
    fifo->push (run.data(), 0);
    fifo->push (run.data(), -5);
    EXPECT_EQ (fifo->pop (out.data(), 4096), 2000);
    expectRun (out, 2000, 20000);

    // 4000 waiting: of a run of 3000 only the first 95 fit, as single pushes.
    pushRun (*fifo, 0, 4000);
    fifo->push (run.data(), 3000);
    EXPECT_EQ (fifo->pop (out.data(), 4096), 4095);
    expectRun (out, 4000, 0);
    EXPECT_EQ (out[4000], 20000.0f);
    EXPECT_EQ (out[4094], 20094.0f);
}

// One audio-like writer and one display-like reader at full speed. The reader
// must see a strictly increasing subsequence of what was pushed: values may be
// dropped when the FIFO is full, never reordered, repeated or torn. Run under
// ThreadSanitizer, this also checks that the indexes are the only shared state.
TEST (DisplayFifo, OneWriterAndOneReaderThread)
{
    auto fifo = std::make_unique<DisplayFifo>();
    constexpr int numPushes = 1000000; // exact as floats (below 2^24)
    std::atomic<bool> writerDone{ false };

    std::thread writer (
        [&]
        {
            for (int i = 1; i <= numPushes; ++i)
            {
                fifo->push ((float) i);
                if (i % 4096 == 0)
                    std::this_thread::yield(); // let the reader catch up now and then
            }
            writerDone.store (true);
        });

    std::vector<float> chunk (1024);
    float last = 0.0f;
    long received = 0;
    bool ordered = true;
    int chunkSize = 1;

    for (;;)
    {
        const bool finished = writerDone.load();
        const int n = fifo->pop (chunk.data(), chunkSize);
        for (int i = 0; i < n; ++i)
        {
            ordered = ordered && chunk[(size_t) i] > last && chunk[(size_t) i] <= (float) numPushes;
            last = chunk[(size_t) i];
        }
        received += n;
        chunkSize = (chunkSize + 6) % (int) chunk.size() + 1; // vary the pop size (1..1024), as timers do

        if (finished && n == 0 && fifo->getNumReady() == 0)
            break;
    }

    writer.join();
    EXPECT_TRUE (ordered);
    EXPECT_GT (received, 0);
    EXPECT_LE (received, numPushes);
    EXPECT_EQ (fifo->getNumReady(), 0);
}
