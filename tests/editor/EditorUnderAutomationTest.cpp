// The window while a host automates every parameter from a thread of its own
// (an audio or automation thread): it opens, refreshes and closes under the
// storm without touching a control off the message thread, and once the storm
// ends every bound control shows its parameter's last value.

#include <gtest/gtest.h>

#include "editor/EditorControlCatalog.h"
#include "editor/EditorTestAccess.h"
#include "engine/ParameterIds.h"
#include "support/ProcessorHarness.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace juce
{
// One step of the message loop (juce_events, Linux): the test runs the loop
// itself, as the framework's modal loops are not built.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace tarnwell::catalog;
using Access = TarnwellEditorTestAccess;

namespace
{
/** Runs this (the message) thread's loop for about milliseconds: timers tick,
    the controls' bindings deliver what other threads changed. */
void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Sets every parameter of processor to a random value. */
void sweep (TarnwellAudioProcessor& processor, juce::Random& random)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
}

/** Sets every parameter to a random value, sweep after sweep, on its own thread,
    as a host's automation does, until stopped. */
class AutomationThread
{
public:
    AutomationThread (TarnwellAudioProcessor& p, juce::int64 seed) : processor (p), random (seed)
    {
        thread = std::thread ([this] { run(); });
    }
    ~AutomationThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    int sweeps() const { return completedSweeps.load(); }

private:
    void run()
    {
        while (running)
        {
            sweep (processor, random);
            ++completedSweeps;
            // A host's automation comes block by block, not in one unbroken burst.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    TarnwellAudioProcessor& processor;
    juce::Random random;
    std::atomic<bool> running{ true };
    std::atomic<int> completedSweeps{ 0 };
    std::thread thread;
};

class EditorUnderAutomation : public ::testing::Test
{
protected:
    float raw (const char* id) const { return h.processor->parameters.getRawParameterValue (id)->load(); }

    void expectSliderShows (juce::Slider& slider, const char* id, const char* what)
    {
        const auto& range = h.processor->parameters.getParameter (id)->getNormalisableRange();
        EXPECT_NEAR (slider.getValue(), raw (id), 1.0e-4 * (range.end - range.start)) << what << " " << id;
    }

    /** A box lists its parameter's values from the first: a choice's index, or an
        integer's value less its lowest (PATTERN 1..8 is items 0..7). */
    void expectBoxShows (juce::ComboBox& box, const char* id, const char* what)
    {
        const auto lowest = h.processor->parameters.getParameter (id)->getNormalisableRange().start;
        EXPECT_EQ (box.getSelectedItemIndex(), (int) std::lround (raw (id) - lowest)) << what << " " << id;
    }

    void expectToggleShows (juce::Button& button, const char* id, const char* what)
    {
        EXPECT_EQ (button.getToggleState(), raw (id) >= 0.5f) << what << " " << id;
    }

    tarnwell::test::ProcessorHarness h;
};
} // namespace

//==============================================================================
TEST_F (EditorUnderAutomation, OpensRefreshesAndClosesWhileAnotherThreadSetsEveryParameter)
{
    // Each window is closed while the sweeps still run, so bindings are torn down
    // while changes keep arriving from the other thread.
    for (int opening = 0; opening < 2; ++opening)
    {
        auto editor = std::make_unique<TarnwellAudioProcessorEditor> (*h.processor);
        AutomationThread automation (*h.processor, 4242 + opening);
        runMessageLoopFor (150);
        for (int page = 0; page < numPages; ++page)
        {
            editor->setPage (page);
            editor->timerCallback();
        }
        editor.reset();
        EXPECT_GT (automation.sweeps(), 0) << "opening " << opening;
    }
}

TEST_F (EditorUnderAutomation, ControlsShowTheLastValuesSetFromAnotherThread)
{
    auto editor = std::make_unique<TarnwellAudioProcessorEditor> (*h.processor);
    {
        AutomationThread automation (*h.processor, 90210);
        runMessageLoopFor (300);
        automation.stop();
        ASSERT_GT (automation.sweeps(), 0);
    }
    // One last sweep on another thread while the message thread waits: none of its
    // values can have reached a control yet. The bindings hand them over once the
    // loop runs.
    std::thread (
        [this]
        {
            juce::Random random (1234);
            sweep (*h.processor, random);
        })
        .join();
    runMessageLoopFor (200);
    auto& e = *editor;

    for (int i = 0; i < numFixedKnobs; ++i)
        if (fixedKnobs[i].parameterId != nullptr)
            expectSliderShows (Access::fixedKnob (e, i), fixedKnobs[i].parameterId, fixedKnobs[i].caption);
    for (int b = 0; b < numFixedBoxes; ++b)
        if (fixedBoxes[b].parameterId != nullptr)
            expectBoxShows (Access::box (e, b), fixedBoxes[b].parameterId, "box");
    for (int t = 0; t < numFixedToggles; ++t)
        expectToggleShows (Access::toggle (e, t), fixedToggles[t].parameterId, fixedToggles[t].caption);

    namespace ids = tarnwell::ids;
    for (size_t k = 0; k < 5; ++k)
    {
        expectSliderShows (Access::envelope (e, (int) k).attack, ids::envAttack[k], "envelope attack");
        expectToggleShows (Access::envelope (e, (int) k).retrigger, ids::envRetrig[k], "envelope retrigger");
        expectBoxShows (Access::envelope (e, (int) k).routeBoxes[3], ids::envDest[k][3], "envelope route");
        expectSliderShows (Access::lfo (e, (int) k).rate, ids::lfoRate[k], "LFO rate");
        expectBoxShows (Access::lfo (e, (int) k).shapeBox, ids::lfoShape[k], "LFO shape");
        expectToggleShows (Access::lfo (e, (int) k).hostSync, ids::lfoSync[k], "LFO sync");
    }
    for (size_t n = 0; n < 4; ++n)
    {
        expectBoxShows (Access::fxSlot (e, (int) n).typeBox, ids::fxType[n], "FX type");
        expectToggleShows (Access::fxSlot (e, (int) n).onToggle, ids::fxOn[n], "FX on");
    }
}
