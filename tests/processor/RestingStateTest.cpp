#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

using namespace tarnwell::test;

// A state restored while the engine rests is a set of parameter changes like any
// other: the next block reads it.
TEST (ProcessorRest, StateRestoredWhileRestingReachesTheSettings)
{
    ProcessorHarness h;
    h.render (4096);
    ASSERT_TRUE (h.engine().isResting());

    juce::MemoryBlock state;
    {
        ProcessorHarness other;
        other.set ("cutoff", 4321.0f);
        other.processor->getStateInformation (state);
    }
    h.processor->setStateInformation (state.getData(), (int) state.getSize());
    h.render (512);
    EXPECT_FLOAT_EQ (h.engine().getBlockSettings().cutoff, 4321.0f);
}
