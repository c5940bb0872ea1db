// MIDI timing inside a block: every event takes effect at its own sample, so a
// note starts where the host put it, whatever the host's block size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "engine/dadorar/DadorarSampleData.h"
#include "support/EngineHarness.h"

using namespace tarnwell;
using namespace tarnwell::test;

namespace
{
using Events = std::vector<std::pair<int, juce::MidiMessage>>;

/** Output level that counts as sound: 60 dB above the idle chain's residue. */
constexpr float soundLevel = 1.0e-3f;

/** The first sample at or after `from` at which either channel reaches soundLevel; -1 when none does. */
int firstSound (const Render& r, int from)
{
    for (size_t i = (size_t) std::max (from, 0); i < r.left.size(); ++i)
        if (std::abs (r.left[i]) >= soundLevel || std::abs (r.right[i]) >= soundLevel)
            return (int) i;
    return -1;
}

/** Renders in blocks of at most maxBlock samples that also end at every event,
    so that each event sits at the start of its own block: the timing every
    event gets when it takes effect at its own sample. */
Render renderSplitAtEvents (EngineHarness& h, int numSamples, int maxBlock, const Events& events)
{
    std::vector<int> cuts;
    for (const auto& e : events)
        cuts.push_back (e.first);
    std::sort (cuts.begin(), cuts.end());

    Render out;
    juce::AudioBuffer<float> buffer (2, maxBlock);
    for (int done = 0; done < numSamples;)
    {
        int end = std::min (done + maxBlock, numSamples);
        const auto cut = std::upper_bound (cuts.begin(), cuts.end(), done);
        if (cut != cuts.end())
            end = std::min (end, *cut);

        const int n = end - done;
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        juce::MidiBuffer midi;
        for (const auto& [pos, msg] : events)
            if (pos == done)
                midi.addEvent (msg, 0);
        h.engine().process (buffer, midi, h.bpm, h.playing);
        for (int i = 0; i < n; ++i)
        {
            out.left.push_back (buffer.getSample (0, i));
            out.right.push_back (buffer.getSample (1, i));
        }
        done = end;
    }
    return out;
}

/** The index of the first sample at which a and b differ; -1 when they are equal. */
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    const auto n = std::min (a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return (int) i;
    return a.size() == b.size() ? -1 : (int) n;
}

/** A short stereo sample: a decaying two-tone chord. */
std::shared_ptr<const DadorarSampleData> chordSample()
{
    auto data = std::make_shared<DadorarSampleData>();
    const int frames = 48000;
    data->buffer.setSize (2, frames);
    data->sampleRate = 48000.0;
    data->path = "/generated/chord.wav";
    data->fileName = "chord.wav";
    for (int i = 0; i < frames; ++i)
    {
        const float t = (float) i / 48000.0f, env = std::exp (-2.0f * t);
        data->buffer.setSample (0, i, 0.4f * env * std::sin (6.2831853f * 220.0f * t));
        data->buffer.setSample (1, i, 0.4f * env * std::sin (6.2831853f * 330.0f * t));
    }
    return data;
}
} // namespace

//==============================================================================
TEST (SynthEngineMidiTiming, ANoteSoundsFromItsOwnSample)
{
    // An idle instrument (resting, as it does after a second of silence) gets
    // one note-on at `offset` inside a block. Nothing may sound before that
    // sample, and the note must be heard within a few samples of it: taking
    // effect at the block's start would sound up to a block early.
    struct Case
    {
        int blockSize, offset;
    };
    const Case cases[] = { { 32, 0 },    { 32, 1 },    { 32, 17 },  { 32, 31 },   { 512, 0 },    { 512, 1 },
                           { 512, 300 }, { 512, 511 }, { 1024, 0 }, { 1024, 64 }, { 1024, 700 }, { 1024, 1023 } };
    constexpr int idleSamples = 48 * 1024; // a whole number of blocks of every size
    constexpr int latencyAllowed = 16;     // the attack and the filters, by the oscillator's phase

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("block " + std::to_string (c.blockSize) + ", offset " + std::to_string (c.offset));
        EngineHarness h;
        h.render (idleSamples, c.blockSize);
        ASSERT_TRUE (h.engine().isResting()) << "the note wakes a resting engine";

        const auto out = h.render (2048, c.blockSize, { { c.offset, noteOn (48, 100) } });
        const int onset = firstSound (out, 0);
        EXPECT_GE (onset, c.offset) << "nothing sounds before the note-on's sample";
        EXPECT_LE (onset, c.offset + latencyAllowed) << "the note sounds from its sample on";
    }
}

TEST (SynthEngineMidiTiming, OnsetsDoNotDependOnTheBlockSize)
{
    // A phrase whose notes fall at awkward places of every block size: the same
    // onsets at 32, 512 and 1024 samples per block, each at its note-on. The
    // notes lie far apart, so each starts from silence.
    const std::vector<int> starts{ 1000, 30345, 60001, 90863, 120700 };
    Events events;
    for (int start : starts)
    {
        events.push_back ({ start, noteOn (45, 90) });
        events.push_back ({ start + 3000, noteOff (45) });
    }

    std::vector<std::vector<int>> onsetsBySize;
    for (const int blockSize : { 32, 512, 1024 })
    {
        EngineHarness h;
        const auto out = h.render (130000, blockSize, events);
        std::vector<int> onsets;
        for (int start : starts)
        {
            const int onset = firstSound (out, start - 1000);
            EXPECT_GE (onset, start) << "block " << blockSize << ": sound before the note-on at " << start;
            EXPECT_LE (onset, start + 16) << "block " << blockSize << ": the note at " << start << " starts late";
            onsets.push_back (onset);
        }
        onsetsBySize.push_back (onsets);
    }
    EXPECT_EQ (onsetsBySize[0], onsetsBySize[1]) << "32 against 512 samples per block";
    EXPECT_EQ (onsetsBySize[0], onsetsBySize[2]) << "32 against 1024 samples per block";
}

TEST (SynthEngineMidiTiming, AnEventInsideABlockActsAsAtTheStartOfItsOwnBlock)
{
    // Rendering the events where the host put them must give, to the bit, what
    // rendering with a block boundary at every event gives. Rest is off on both
    // sides: where a resting engine wakes depends on the blocks, and is tested on
    // its own.
    struct Scene
    {
        const char* name;
        std::function<void (EngineHarness&)> setUp;
        Events events;
    };
    const auto none = [] (EngineHarness&) {};
    const std::vector<Scene> scenes{
        { "an overlapping line with glide and accents",
          [] (EngineHarness& h) { h.set ("glide", 0.06f); },
          { { 100, noteOn (36, 110) },
            { 3333, noteOn (43, 64) },
            { 3500, noteOff (36) },
            { 9001, noteOff (43) },
            { 12000, noteOn (48, 127) },
            { 15999, noteOn (41, 70) },
            { 16000, noteOff (48) },
            { 20031, noteOff (41) } } },
        { "a short note that starts and ends inside one block",
          none,
          { { 5000, noteOn (50, 100) }, { 5200, noteOff (50) } } },
        { "several events at one sample, one sample apart and on the last sample of a block",
          none,
          { { 4000, noteOn (40, 100) },
            { 4000, noteOn (44, 127) },
            { 4000, noteOff (40) },
            { 4001, noteOff (44) },
            { 4002, noteOn (47, 90) },
            { 8191, noteOff (47) },
            { 8191, noteOn (52, 80) },
            { 14000, noteOff (52) } } },
        { "lane 1 running while MIDI plays the other oscillators",
          [] (EngineHarness& h)
          {
              h.set ("sequencerOn", 1.0f);
              h.set ("oscBOn", 1.0f);
              h.set ("oscBLevel", 0.7f);
          },
          { { 2500, noteOn (55, 100) },
            { 9999, noteOff (55) },
            { 13007, noteOn (57, 127) },
            { 20000, noteOff (57) } } },
        { "the sample layers in grains and plain",
          [] (EngineHarness& h)
          {
              h.engine().getDadorarSampler (false).publishSampleData (chordSample());
              h.engine().getDadorarSampler (true).publishSampleData (chordSample());
              h.set ("dadorar1On", 1.0f);
              h.set ("dadorar2On", 1.0f);
              h.set ("dadorar2Granular", 1.0f);
          },
          { { 777, noteOn (60, 100) }, { 6001, noteOff (60) }, { 9100, noteOn (62, 100) }, { 15000, noteOff (62) } } },
    };

    constexpr int numSamples = 24000;
    for (const auto& scene : scenes)
        for (const int blockSize : { 32, 512, 1024 })
        {
            SCOPED_TRACE (std::string (scene.name) + ", block " + std::to_string (blockSize));
            EngineHarness inBlocks, split;
            for (auto* h : { &inBlocks, &split })
            {
                h->engine().setRestMode (SynthEngine::RestMode::never);
                scene.setUp (*h);
            }
            const auto a = inBlocks.render (numSamples, blockSize, scene.events);
            const auto b = renderSplitAtEvents (split, numSamples, blockSize, scene.events);
            EXPECT_GT (rms (a.left), 1e-3) << "the scene makes sound";
            EXPECT_EQ (firstDifference (a.left, b.left), -1);
            EXPECT_EQ (firstDifference (a.right, b.right), -1);
        }
}

TEST (SynthEngineMidiTiming, EventsOutsideTheBlockAreClampedToIt)
{
    // A host may hand over an event before the block's first sample or after its
    // last: the first takes effect at sample 0, the second once the block is
    // out, as if it opened the next block.
    struct Case
    {
        int position, sameAsBlock, sameAsOffset;
    };
    const Case cases[] = { { -5, 1, 0 }, { 512, 2, 0 }, { 9000, 2, 0 } };
    constexpr int blockSize = 512;

    const auto renderWith = [] (int block, int position)
    {
        EngineHarness h;
        h.engine().setRestMode (SynthEngine::RestMode::never);
        Render out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < 8; ++b)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (b == block)
                midi.addEvent (noteOn (48, 100), position);
            h.engine().process (buffer, midi, h.bpm, h.playing);
            out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return out;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("position " + std::to_string (c.position));
        const auto given = renderWith (1, c.position);
        const auto expected = renderWith (c.sameAsBlock, c.sameAsOffset);
        EXPECT_GT (rms (given.left), 1e-3);
        EXPECT_EQ (firstDifference (given.left, expected.left), -1);
    }
}

TEST (SynthEngineMidiTiming, ANoteOfNoLengthStillSoundsForItsBlock)
{
    // A note-on and its note-off at one sample would end the note before it
    // sounded; the note-off waits for the next block, where the gate falls.
    for (const int offset : { 0, 300 })
    {
        EngineHarness h;
        const auto out = h.render (12288, 2048, { { offset, noteOn (48, 64) }, { offset, noteOff (48) } });
        EXPECT_GE (firstSound (out, 0), offset) << offset;
        EXPECT_GT (rms (out.left, (size_t) offset, 2048), 0.05) << offset;
        EXPECT_LT (rms (out.left, 10240, 12288), rms (out.left, (size_t) offset, 2048) * 0.02) << offset;
    }
}
