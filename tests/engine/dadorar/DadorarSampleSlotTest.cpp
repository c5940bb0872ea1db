#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/dadorar/DadorarSampleLoader.h"
#include "engine/dadorar/DadorarSampleSlot.h"
#include "tests/engine/dadorar/DadorarTestFiles.h"
#include "tests/engine/dadorar/DadorarTestSamples.h"

using tarnwell::DadorarSampleSlot;
using namespace tarnwell::test;

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's allocator maps shadow memory for the 230 MB buffer before the first chunk.
constexpr auto cancelAllowance = std::chrono::milliseconds (3000);
#else
constexpr auto cancelAllowance = std::chrono::milliseconds (200);
#endif

struct DadorarSampleSlotTest : public ::testing::Test
{
    void load (DadorarSampleSlot& target, const juce::File& file)
    {
        juce::String error;
        ASSERT_TRUE (target.loadSample (file.getFullPathName(), error)) << error;
    }

    void load (const juce::File& file) { load (slot, file); }

    TempFolder temp;
    DadorarSampleSlot slot;
};

} // namespace

//==============================================================================
TEST_F (DadorarSampleSlotTest, ReportsNoSampleUntilOneLoads)
{
    EXPECT_EQ (slot.getSampleName(), juce::String ("NO SAMPLE"));
    EXPECT_EQ (slot.getSamplePath(), juce::String());
    EXPECT_EQ (slot.getPublishedSample(), nullptr);

    std::array<float, 512> overview{};
    EXPECT_EQ (slot.getWaveformOverview (overview.data()), 0);
    EXPECT_FALSE (slot.hasNewSample());
    EXPECT_EQ (slot.pickUp(), nullptr);

    const auto file = writeMonoWav (temp.file ("kick.wav"), constantFrames (1000, 0.5f));
    load (file);
    EXPECT_EQ (slot.getSampleName(), juce::String ("kick.wav"));
    EXPECT_EQ (slot.getSamplePath(), file.getFullPathName());
}

TEST_F (DadorarSampleSlotTest, FailedLoadKeepsThePublishedSample)
{
    const auto kept = writeMonoWav (temp.file ("kept.wav"), constantFrames (4000, 0.5f));
    load (kept);
    const auto* audioSide = slot.pickUp();
    ASSERT_NE (audioSide, nullptr);

    struct Case
    {
        juce::File file;
        const char* expectedError;
    };
    temp.file ("text.wav").replaceWithText ("no audio here");
    const Case cases[] = { { temp.file ("absent.wav"), tarnwell::DadorarSampleLoader::missingFileText },
                           { temp.file ("text.wav"), tarnwell::DadorarSampleLoader::unreadableText } };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (slot.loadSample (c.file.getFullPathName(), error));
        EXPECT_EQ (error, juce::String (c.expectedError));
        EXPECT_EQ (slot.getSampleName(), juce::String ("kept.wav"));
        EXPECT_EQ (slot.getSamplePath(), kept.getFullPathName());
        EXPECT_FALSE (slot.hasNewSample()) << "the audio side would drop the sample it plays";
        EXPECT_EQ (slot.getNumRetiredSamples(), 0);
    }
}

TEST_F (DadorarSampleSlotTest, WaveformOverviewAveragesTheChannelsAcrossTheFile)
{
    std::array<float, 600> overview{};
    EXPECT_EQ (slot.getWaveformOverview (nullptr), 0);

    // Mono ramp 0..1 over 1001 frames: point i lies at i / 511 of the file.
    std::vector<float> ramp (1001);

    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i / 1000.0f;

    load (writeMonoWav (temp.file ("ramp.wav"), ramp));
    ASSERT_EQ (slot.getWaveformOverview (overview.data()), 512);

    for (int i = 0; i < 511; ++i)
        EXPECT_NEAR (overview[(size_t) i], (float) i / 511.0f, 1.0e-3f) << "point " << i;

    EXPECT_NEAR (overview[511], 1.0f, 2.0e-3f);
    EXPECT_EQ (overview[512], 0.0f) << "wrote past 512 points";

    // Stereo: left 0.5 throughout, right the ramp; the overview is their mean.
    WavSpec stereo;
    stereo.channels = 2;

    for (const auto value : ramp)
    {
        stereo.interleaved.push_back (0.5f);
        stereo.interleaved.push_back (value);
    }

    load (writeWav (temp.file ("stereo.wav"), stereo));
    ASSERT_EQ (slot.getWaveformOverview (overview.data()), 512);

    for (int i = 0; i < 511; i += 50)
        EXPECT_NEAR (overview[(size_t) i], (0.5f + (float) i / 511.0f) * 0.5f, 1.0e-3f) << "point " << i;

    // A single frame cannot be interpolated.
    slot.publishSampleData (makeSample (constantFrames (1, 0.5f)));
    EXPECT_EQ (slot.getWaveformOverview (overview.data()), 0);
}

//==============================================================================
TEST_F (DadorarSampleSlotTest, AudioSidePicksUpEachPublicationOnce)
{
    EXPECT_FALSE (slot.hasNewSample());

    const auto first = makeSample (constantFrames (100, 0.5f));
    slot.publishSampleData (first);
    EXPECT_TRUE (slot.hasNewSample());
    EXPECT_EQ (slot.pickUp(), first.get());
    EXPECT_FALSE (slot.hasNewSample());

    const auto second = makeSample (constantFrames (100, 0.25f));
    slot.publishSampleData (second);
    slot.publishSampleData (nullptr);
    slot.publishSampleData (second);
    EXPECT_TRUE (slot.hasNewSample());
    EXPECT_EQ (slot.pickUp(), second.get()) << "the newest publication, whatever came between";

    slot.clearSample();
    EXPECT_TRUE (slot.hasNewSample());
    EXPECT_EQ (slot.pickUp(), nullptr);
    EXPECT_FALSE (slot.hasNewSample());
}

// The audio thread only ever drops its own reference: a replaced sample stays alive in
// the retire list until the message thread frees it.
TEST_F (DadorarSampleSlotTest, AudioThreadNeverFreesAReplacedSample)
{
    load (writeMonoWav (temp.file ("first.wav"), constantFrames (1000, 0.5f)));
    slot.pickUp(); // the audio side takes the first sample

    std::weak_ptr<const DadorarSampleSlot::SampleData> first = slot.getPublishedSample();
    ASSERT_FALSE (first.expired());

    load (writeMonoWav (temp.file ("second.wav"), constantFrames (1000, 0.5f)));
    EXPECT_EQ (slot.getNumRetiredSamples(), 1);
    slot.releaseRetiredSamples();
    EXPECT_FALSE (first.expired()) << "freed while the audio side still renders it";

    slot.pickUp(); // the audio side moves to the second sample
    EXPECT_FALSE (first.expired()) << "the audio side's release freed the sample";

    slot.releaseRetiredSamples();
    EXPECT_TRUE (first.expired());
    EXPECT_EQ (slot.getNumRetiredSamples(), 0);

    // Clearing retires the same way.
    std::weak_ptr<const DadorarSampleSlot::SampleData> second = slot.getPublishedSample();
    slot.clearSample();
    slot.pickUp();
    EXPECT_FALSE (second.expired());
    slot.releaseRetiredSamples();
    EXPECT_TRUE (second.expired());
}

TEST_F (DadorarSampleSlotTest, SavedPathRoundTripsAndAMissingFileIsKept)
{
    EXPECT_EQ (slot.getStatePath(), juce::String());

    const auto present = writeMonoWav (temp.file ("present.wav"), constantFrames (1000, 0.5f));
    load (present);
    EXPECT_EQ (slot.getStatePath(), present.getFullPathName());

    // A state made on a machine without the file: the slot empties but keeps the path.
    const auto missing = temp.file ("elsewhere").getChildFile ("missing.wav").getFullPathName();
    slot.restoreSamplePath (missing);
    EXPECT_EQ (slot.getSampleName(), juce::String ("NO SAMPLE"));
    EXPECT_EQ (slot.getSamplePath(), juce::String());
    EXPECT_EQ (slot.getStatePath(), missing);
    EXPECT_EQ (slot.pickUp(), nullptr) << "the audio side must fall silent";

    // A load from the editor that fails changes nothing, the kept path included.
    juce::String error;
    EXPECT_FALSE (slot.loadSample ("relative.wav", error));
    EXPECT_EQ (slot.getStatePath(), missing);

    // A successful load replaces the kept path.
    load (present);
    EXPECT_EQ (slot.getStatePath(), present.getFullPathName());

    // A state without a sample clears the slot, so no stale path is saved later.
    slot.restoreSamplePath ({});
    EXPECT_EQ (slot.getSampleName(), juce::String ("NO SAMPLE"));
    EXPECT_EQ (slot.getStatePath(), juce::String());

    // A restore that loads, then clearing, which forgets a kept path too.
    slot.restoreSamplePath (present.getFullPathName());
    ASSERT_TRUE (slot.waitForPendingLoad (5000));
    EXPECT_EQ (slot.getSampleName(), juce::String ("present.wav"));
    slot.restoreSamplePath (missing);
    slot.clearSample();
    EXPECT_EQ (slot.getStatePath(), juce::String());
}

//==============================================================================
// Whatever comes after a restore wins over its decode, which stops early.
TEST_F (DadorarSampleSlotTest, LaterRequestCancelsAnEarlierDecode)
{
    const auto tone = writeMonoWav (temp.file ("tone.wav"), constantFrames (1000, 0.5f));

    struct Case
    {
        const char* what;
        std::function<void (DadorarSampleSlot&)> next;
        juce::String expectedName;
    };

    const Case cases[] = {
        { "restore", [&] (DadorarSampleSlot& s) { s.restoreSamplePath (tone.getFullPathName()); }, "tone.wav" },
        { "load",
          [&] (DadorarSampleSlot& s)
          {
              juce::String error;
              EXPECT_TRUE (s.loadSample (tone.getFullPathName(), error)) << error;
          },
          "tone.wav" },
        { "clear", [] (DadorarSampleSlot& s) { s.clearSample(); }, "NO SAMPLE" },
        { "restore of no sample", [] (DadorarSampleSlot& s) { s.restoreSamplePath ({}); }, "NO SAMPLE" },
    };

    const auto bomb = writeBomb (temp);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DadorarSampleSlot layer;
        layer.restoreSamplePath (bomb.getFullPathName());
        EXPECT_TRUE (layer.isLoadPending());
        c.next (layer);

        // Cancelled between two chunks: far sooner than the 230 MB decode could finish.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE (layer.waitForPendingLoad (10000));
        EXPECT_LT (std::chrono::steady_clock::now() - start, cancelAllowance);
        EXPECT_FALSE (layer.isLoadPending());
        EXPECT_EQ (layer.getSampleName(), c.expectedName);
        EXPECT_NE (layer.getStatePath(), bomb.getFullPathName());
    }
}

// Destroying a slot mid-decode cancels and joins the decoding thread: no wait for the
// whole file, nothing published into a dead object (AddressSanitizer would see it).
TEST_F (DadorarSampleSlotTest, DestroyedWhileDecodingStopsTheDecode)
{
    const auto bomb = writeBomb (temp);

    for (int delayMs : { 0, 1, 5, 20 })
    {
        auto layer = std::make_unique<DadorarSampleSlot>();
        layer->restoreSamplePath (bomb.getFullPathName());
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));

        const auto start = std::chrono::steady_clock::now();
        layer.reset();
        EXPECT_LT (std::chrono::steady_clock::now() - start, cancelAllowance) << delayMs << " ms";
    }
}
