#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "engine/dadorar/DadorarBackgroundLoader.h"
#include "tests/engine/dadorar/DadorarTestFiles.h"

using tarnwell::DadorarBackgroundLoader;
using namespace tarnwell::test;

// The owner of a loader stops it before letting it go: a completion already under way
// (waiting for the owner's lock, say) still asks the loader whether its result is
// current. stop() must wait for that completion, and the answer must be "no".
TEST (DadorarBackgroundLoader, StopWaitsForACompletionUnderWayAndCancelsIt)
{
    TempFolder temp;
    std::promise<void> entered, release;
    auto releaseSignal = release.get_future();
    std::atomic<bool> stillCurrent{ true };
    std::unique_ptr<DadorarBackgroundLoader> loader;

    loader = std::make_unique<DadorarBackgroundLoader> (
        [&] (uint64_t generation, DadorarBackgroundLoader::SamplePointer, const juce::String&)
        {
            entered.set_value();
            releaseSignal.wait();
            stillCurrent = loader->isCurrent (generation);
        });

    // A missing file fails at once, so its completion runs straight away.
    loader->request (temp.file ("missing.wav").getFullPathName(), loader->cancel());
    if (entered.get_future().wait_for (std::chrono::seconds (5)) != std::future_status::ready)
    {
        release.set_value(); // lets a late completion end, so the loader can be joined
        FAIL() << "the completion never ran";
    }

    std::atomic<bool> stopped{ false };
    std::thread stopper (
        [&]
        {
            loader->stop();
            stopped = true;
        });

    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_FALSE (stopped.load()) << "stop() returned while a completion was still running";

    release.set_value();
    stopper.join();
    EXPECT_TRUE (stopped.load());
    EXPECT_FALSE (stillCurrent.load()) << "the completion's result was still taken as current after stop()";
    EXPECT_FALSE (loader->isBusy());

    // A stopped loader ignores requests.
    loader->request (temp.file ("missing.wav").getFullPathName(), loader->cancel());
    EXPECT_FALSE (loader->isBusy());
}
