/*
 * Replaces the global allocation operators with wrappers that count calls and forward to malloc
 * and free. A fully configured processor then runs 200 blocks of varied length with notes, and the
 * test fails if any allocation was made on the test's thread while the counter was armed. Only the
 * thread that armed the counter is counted, so allocations on other threads are ignored.
 */
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "engine/sequencer/StepWord.h"
#include "support/EngineHarness.h"

// Counts heap allocations made by the armed thread. Replacing the global
// operators affects the whole test binary; they only forward to malloc/free.
namespace
{
// Per-thread flag: allocations count only on the thread that set it.
thread_local bool countingArmed = false;
std::atomic<int> allocationCount{ 0 };

// A zero-size request still asks malloc for one byte, so each call returns its own pointer; a
// failure throws bad_alloc, as the throwing forms must.
void* countedAlloc (std::size_t size)
{
    if (countingArmed)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

struct ScopedAllocationCounter
{
    ScopedAllocationCounter()
    {
        // The count is zeroed before arming, so each counter starts from nothing.
        allocationCount = 0;
        countingArmed = true;
    }
    ~ScopedAllocationCounter() { countingArmed = false; }
    int count() const { return allocationCount.load(); }
};
} // namespace

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
// The nothrow forms count the same way but return null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (countingArmed)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& t) noexcept { return operator new (size, t); }
// Every delete form uses free, matching the malloc behind each new.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

using namespace tarnwell;
using namespace tarnwell::test;

TEST (RealtimeAllocation, ProcessBlockNeverAllocates)
{
    TarnwellAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // Sets a parameter in plain units through the host path, converting it to the 0 to 1 range
    // first.
    auto set = [&processor] (const char* id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    // Everything that can run: lanes, unison, both filters, all four FX slots (one
    // routed to an oscillator pair), LFO and envelope routes, high quality.
    set ("sequencerOn", 1.0f);
    set ("sequencer2On", 1.0f);
    set ("oscBLevel", 0.5f);
    set ("unisonVoices", 12.0f);
    set ("filter2On", 1.0f);
    set ("quality", 2.0f);
    set ("lfo1Dest1", 3.0f);
    set ("lfo1Amount1", 0.5f);
    set ("env1Dest1", 21.0f);
    set ("env1Amount1", 0.5f);
    for (int n = 1; n <= 4; ++n)
        set ((juce::String ("fx") + juce::String (n) + "On").toRawUTF8(), 1.0f);
    set ("fx3Route", 5.0f);
    set ("dadorar1On", 1.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Reserving MIDI space ahead keeps addEvent inside the counted loop from growing the buffer.
    midi.ensureSize (1024);

    // Warm up once outside the counter (lazy statics of the framework).
    processor.processBlock (buffer, midi);

    ScopedAllocationCounter counter;
    for (int block = 0; block < 200; ++block)
    {
        midi.clear();
        if (block % 10 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + block % 24, (juce::uint8) 100), 3);
        if (block % 10 == 5)
            midi.addEvent (juce::MidiMessage::noteOff (1, 40 + (block - 5) % 24), 7);
        // Lengths are 1 + (block x 37) mod 512, so they run from 1 to 512; block 14 gives 1 + 518
        // mod 512 = 7.
        const int n = 1 + (block * 37) % 512;
        // The view reuses the existing channel pointers at a shorter length, so no buffer memory
        // is made per block.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        processor.processBlock (view, midi);
    }
    EXPECT_EQ (counter.count(), 0) << "heap allocations inside processBlock";
}
