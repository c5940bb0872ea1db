#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/ParameterIds.h"
#include "engine/modulation/ModulationDestinations.h"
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

// A parameter moved while the engine rests reaches the very next block, whether
// the editor or automation moves it (setValueNotifyingHost) or the host sets it
// and then tells the listeners, as a plug-in wrapper does; moved twice in one
// gap, the second value is the one read.
TEST (ProcessorRest, ParameterMovedWhileRestingReachesTheNextBlock)
{
    struct Case
    {
        const char* id;
        float plain;
        float (*read) (const tarnwell::SynthEngine::BlockSettings&);
        float expected;
    };
    const Case cases[] = {
        { "cutoff", 4321.0f, [] (const auto& s) { return s.cutoff; }, 4321.0f },
        { "masterTune", 50.0f, [] (const auto& s) { return s.masterTune; }, 0.5f },
        { "output", 0.0f, [] (const auto& s) { return s.outputGain; }, 1.0f },
    };

    for (const bool hostPath : { false, true })
    {
        ProcessorHarness h;
        h.render (4096);
        ASSERT_TRUE (h.engine().isResting());

        for (const auto& c : cases)
        {
            auto* p = h.processor->parameters.getParameter (c.id);
            ASSERT_NE (p, nullptr) << c.id;
            for (const float plain : { p->convertFrom0to1 (0.25f), c.plain })
            {
                const float normalised = p->convertTo0to1 (plain);
                if (hostPath)
                {
                    p->setValue (normalised);
                    p->sendValueChangedMessageToListeners (normalised);
                }
                else
                {
                    p->setValueNotifyingHost (normalised);
                }
            }
            h.render (32, 32);
            EXPECT_NEAR (c.read (h.engine().getBlockSettings()), c.expected,
                         1.0e-4f * std::max (1.0f, std::abs (c.expected)))
                << c.id << (hostPath ? " (host)" : " (notifying)");
        }
    }
}

// The modulation sources read their rates and routes again after a change made
// through the parameter tree: an LFO's new rate moves its phase from the next
// block on, and a route switched on modulates its destination in that block.
TEST (ProcessorRest, ModulationSettingsMovedWhileRestingReachTheNextBlock)
{
    ProcessorHarness h;
    h.render (4096);
    ASSERT_TRUE (h.engine().isResting());
    const auto& matrix = h.engine().getModulationMatrix();
    ASSERT_FALSE (matrix.isDestinationModulated ("cutoff"));

    h.set (tarnwell::ids::lfoSync[0], 0.0f); // free-running, at its rate in Hz
    h.set (tarnwell::ids::lfoRate[0], 10.0f);
    const float before = matrix.getLfoState (0).phase;
    h.render (480, 480);
    const float advanced = matrix.getLfoState (0).phase - before;
    EXPECT_NEAR (advanced - std::floor (advanced), 480.0f * 10.0f / 48000.0f, 1.0e-4f);

    h.set (tarnwell::ids::lfoDest[0][0], (float) (tarnwell::findModulationDestination ("cutoff") + 1));
    h.set (tarnwell::ids::lfoAmount[0][0], 1.0f);
    h.render (32, 32);
    EXPECT_TRUE (matrix.isDestinationModulated ("cutoff"));
    const int cutoff = tarnwell::findModulationDestination ("cutoff");
    EXPECT_FLOAT_EQ (matrix.getDestinationOffset (cutoff), matrix.getLfoState (0).value * 0.5f);
    EXPECT_NE (matrix.getDestinationOffset (cutoff), 0.0f);
}
