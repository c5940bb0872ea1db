#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include <malloc.h>

#include <gtest/gtest.h>

#include "engine/ParameterIds.h"
#include "engine/modulation/ModulationDestinations.h"
#include "support/ProcessorHarness.h"
#include "tests/engine/dadorar/DadorarTestFiles.h"

// Counts every heap allocation and every free made by an armed thread: the C allocator
// (malloc, calloc, realloc, free and the aligned forms) is replaced in this binary and
// forwards to glibc's own entry points, and operator new and delete forward to it, so
// the framework, the standard library and the engine are all seen. Sanitizers bring
// their own allocator; under them only operator new and delete are counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || ! defined(__GLIBC__)
#define TARNWELL_COUNT_MALLOC 0
#else
#define TARNWELL_COUNT_MALLOC 1
#endif

namespace
{
// Initial-exec TLS in the executable: reading it never allocates.
thread_local bool countingArmed = false;
std::atomic<int> allocationCount{ 0 };
std::atomic<int> freeCount{ 0 };

inline void countAllocation() noexcept
{
    if (countingArmed)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
}

inline void countFree (void* p) noexcept
{
    if (countingArmed && p != nullptr)
        freeCount.fetch_add (1, std::memory_order_relaxed);
}

/** Arms counting on the calling thread for its lifetime. */
struct ScopedAllocationCounter
{
    ScopedAllocationCounter()
    {
        allocationCount = 0;
        freeCount = 0;
        countingArmed = true;
    }
    ~ScopedAllocationCounter() { countingArmed = false; }
    int allocations() const { return allocationCount.load(); }
    int frees() const { return freeCount.load(); }
};
} // namespace

#if TARNWELL_COUNT_MALLOC
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }
    void* calloc (size_t count, size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }
    void* realloc (void* p, size_t size)
    {
        countAllocation();
        return __libc_realloc (p, size);
    }
    void free (void* p)
    {
        countFree (p);
        __libc_free (p);
    }
    void* memalign (size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }
    void* aligned_alloc (size_t alignment, size_t size) { return memalign (alignment, size); }
    int posix_memalign (void** out, size_t alignment, size_t size)
    {
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        *out = memalign (alignment, size);
        return *out != nullptr || size == 0 ? 0 : ENOMEM;
    }
}
#endif

namespace
{
void* countedNew (std::size_t size)
{
#if ! TARNWELL_COUNT_MALLOC
    countAllocation();
#endif
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedNew (std::size_t size, std::align_val_t alignment)
{
#if ! TARNWELL_COUNT_MALLOC
    countAllocation();
#endif
    const auto a = std::max ((std::size_t) alignment, sizeof (void*));
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

void countedDelete (void* p) noexcept
{
#if ! TARNWELL_COUNT_MALLOC
    countFree (p);
#endif
    std::free (p);
}
} // namespace

void* operator new (std::size_t size) { return countedNew (size); }
void* operator new[] (std::size_t size) { return countedNew (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedNew (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& t) noexcept { return operator new (size, t); }
void* operator new (std::size_t size, std::align_val_t a) { return countedAlignedNew (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAlignedNew (size, a); }
void operator delete (void* p) noexcept { countedDelete (p); }
void operator delete[] (void* p) noexcept { countedDelete (p); }
void operator delete (void* p, std::size_t) noexcept { countedDelete (p); }
void operator delete[] (void* p, std::size_t) noexcept { countedDelete (p); }
void operator delete (void* p, std::align_val_t) noexcept { countedDelete (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { countedDelete (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { countedDelete (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { countedDelete (p); }

using namespace tarnwell;
using namespace tarnwell::test;

namespace
{
void set (TarnwellAudioProcessor& processor, const char* id, float plain)
{
    auto* p = processor.parameters.getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

/** Everything that can run: four oscillators with unison, lanes, both filters, all four
    FX slots (one routed to an oscillator pair), all five LFOs in different shapes, an
    envelope route, high quality, and both DADORAR layers (granular and sample mode)
    with samples loaded. */
void switchEverythingOn (TarnwellAudioProcessor& processor, const TempFolder& temp)
{
    for (int k = 0; k < 4; ++k)
    {
        set (processor, ids::oscOn[k], 1.0f);
        set (processor, ids::oscLevel[k], 0.5f);
        set (processor, ids::unisonOn[k], 1.0f);
        set (processor, ids::unisonVoices[k], 7.0f);
    }
    set (processor, ids::oscSource[2], 2.0f); // wavetable on oscillator C
    set (processor, "sequencerOn", 1.0f);
    set (processor, "sequencer2On", 1.0f);
    set (processor, "filter2On", 1.0f);
    set (processor, "quality", 2.0f);

    // LFO l: shape l, or DRAW and S&H and smooth random on the last ones; free or synced.
    const float shapes[5] = { 0.0f, 4.0f, 5.0f, 6.0f, 7.0f };
    for (int l = 0; l < 5; ++l)
    {
        set (processor, ids::lfoShape[l], shapes[l]);
        set (processor, ids::lfoSync[l], (float) (l % 2));
        set (processor, ids::lfoRate[l], 3.0f + (float) l);
        set (processor, ids::lfoDest[l][0], (float) (1 + (l * 5) % numModulationDestinations));
        set (processor, ids::lfoAmount[l][0], 0.5f);
    }
    set (processor, "env1Dest1", 21.0f);
    set (processor, "env1Amount1", 0.5f);
    for (int n = 1; n <= 4; ++n)
        set (processor, (juce::String ("fx") + juce::String (n) + "On").toRawUTF8(), 1.0f);
    set (processor, "fx3Route", 5.0f);

    for (int layer = 0; layer < 2; ++layer)
    {
        set (processor, ids::dadorarOn[layer], 1.0f);
        set (processor, ids::dadorarLevel[layer], 1.0f);
        set (processor, ids::dadorarGranular[layer], layer == 0 ? 1.0f : 0.0f);
        set (processor, ids::dadorarGrainDensity[layer], 60.0f);
        set (processor, ids::dadorarGrainSpray[layer], 0.5f);
        juce::String error;
        const auto file = writeMonoWav (temp.file ("layer" + juce::String (layer) + ".wav"), sineFrames (20000, 77.0));
        ASSERT_TRUE (processor.engine.getDadorarSampler (layer == 1).loadSample (file.getFullPathName(), error))
            << error;
    }
}

/** Renders blocks of varied length with notes on and off, as a host would. */
struct BlockDriver
{
    juce::AudioBuffer<float> buffer{ 2, 512 };
    juce::MidiBuffer midi;
    int block = 0;

    BlockDriver() { midi.ensureSize (1024); }

    void next (TarnwellAudioProcessor& processor)
    {
        midi.clear();
        if (block % 10 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + block % 24, (juce::uint8) 100), 3);
        if (block % 10 == 5)
            midi.addEvent (juce::MidiMessage::noteOff (1, 40 + (block - 5) % 24), 7);
        const int n = 1 + (block * 37) % 512;
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        processor.processBlock (view, midi);
        ++block;
    }
};
} // namespace

// The counter itself: a malloc and a free on an armed thread are both seen.
TEST (RealtimeAllocation, CounterSeesMallocFreeNewAndDelete)
{
    ScopedAllocationCounter counter;
    void* volatile block = std::malloc (24);
    std::free (block);
    auto* volatile object = new int (3);
    delete object;
    // Under a sanitizer only new and delete are seen.
    constexpr int expected = TARNWELL_COUNT_MALLOC ? 2 : 1;
    EXPECT_EQ (counter.allocations(), expected);
    EXPECT_EQ (counter.frees(), expected);
}

TEST (RealtimeAllocation, ProcessBlockNeverAllocatesOrFrees)
{
    TempFolder temp;
    TarnwellAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    switchEverythingOn (processor, temp);

    BlockDriver driver;
    // Warm up once outside the counter (lazy statics of the framework).
    driver.next (processor);

    ScopedAllocationCounter counter;
    for (int i = 0; i < 400; ++i)
        driver.next (processor);
    EXPECT_EQ (counter.allocations(), 0) << "heap allocations inside processBlock";
    EXPECT_EQ (counter.frees(), 0) << "frees inside processBlock";
}

// Samples loaded, cleared and restored, and whole states saved and restored, on another
// thread while blocks render: the audio thread picks the changes up without allocating,
// and never frees the sample it lets go of (the retire list keeps it).
TEST (RealtimeAllocation, SampleAndStateSwapsWhileRenderingNeverAllocateOnTheAudioThread)
{
    TempFolder temp;
    TarnwellAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    switchEverythingOn (processor, temp);

    const juce::File files[] = { writeMonoWav (temp.file ("a.wav"), sineFrames (30000, 50.0)),
                                 writeMonoWav (temp.file ("b.wav"), sineFrames (3000, 20.0), 22050) };

    std::atomic<bool> stop{ false };
    std::atomic<int> blocks{ 0 }, allocations{ -1 }, frees{ -1 };

    std::thread audio (
        [&]
        {
            BlockDriver driver;
            driver.next (processor);
            ScopedAllocationCounter counter;

            while (! stop.load())
            {
                driver.next (processor);
                blocks.fetch_add (1);
            }

            allocations = counter.allocations();
            frees = counter.frees();
        });

    for (int round = 0; round < 32; ++round)
    {
        auto& layer = processor.engine.getDadorarSampler (round % 2 == 1);
        juce::String error;

        switch (round % 4)
        {
            case 0:
                EXPECT_TRUE (layer.loadSample (files[round % 3 == 0 ? 0 : 1].getFullPathName(), error)) << error;
                break;
            case 1:
                layer.clearSample();
                break;
            default:
            {
                // A whole state round trip; its samples decode in the background and are
                // published from the loader's thread.
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                processor.setStateInformation (state.getData(), (int) state.getSize());
                break;
            }
        }

        const auto seen = blocks.load();
        while (blocks.load() < seen + 3)
            std::this_thread::yield();
    }

    for (bool second : { false, true })
        processor.engine.getDadorarSampler (second).waitForPendingLoad (5000);

    const auto seen = blocks.load();
    while (blocks.load() < seen + 3)
        std::this_thread::yield();

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (allocations.load(), 0) << "heap allocations on the audio thread";
    EXPECT_EQ (frees.load(), 0) << "frees on the audio thread";
}
