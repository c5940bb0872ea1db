/*
 * Exercises TarnwellAudioProcessor as a host would. It checks how readHostTiming turns a play
 * head's tempo and transport into the values it passes on, and that each block stores that tempo
 * in hostBpm. It also checks which bus layouts are accepted and the fixed properties: name, tail,
 * MIDI flags and a single program. Blocks full of garbage, odd-sized blocks and bypassed blocks
 * must come back finite or silent, and denormal handling must be left as found. Every test builds
 * its own processor and calls prepareToPlay before any block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "processor/TarnwellAudioProcessor.h"
#include "support/AudioChecks.h"
#include "support/RobustnessSweep.h"

namespace
{
/** A play head that answers with whatever position the test gives it. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    // An empty Optional means the play head reports no position at all.
    juce::Optional<PositionInfo> position;

    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

constexpr double sampleRateHz = 48000.0;
// Also the largest block the odd-size sweep sends, so no block exceeds what prepareToPlay
// announced.
constexpr int blockSize = 512;

using tarnwell::test::allFinite;

void fillWith (juce::AudioBuffer<float>& buffer, float value)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, buffer.getNumSamples());
}

// Channel 1, velocity 100, at sample 0, so the note starts with the block.
juce::MidiBuffer noteOn (int note = 48)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    return midi;
}

//==============================================================================
struct TimingCase
{
    const char* what;
    bool hasPlayHead;
    bool hasPosition;
    // An empty optional means the position is built without setBpm.
    std::optional<double> bpm;
    bool playing;
    // Where no usable tempo exists, the expected value is the 120 fallback.
    double expectedBpm;
    bool expectedPlaying;
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Without a play head or position, "playing" is expected true; once a position exists, it comes
// from the position. Tempo 0 and negative tempos pass through as given. NaN and both infinities
// fall back to 120, while the transport flag still comes from the position.
const TimingCase timingCases[] = {
    { "no play head", false, false, {}, false, 120.0, true },
    { "play head without a position", true, false, {}, false, 120.0, true },
    { "position without tempo, stopped", true, true, {}, false, 120.0, false },
    { "position without tempo, playing", true, true, {}, true, 120.0, true },
    { "tempo 140, playing", true, true, 140.0, true, 140.0, true },
    { "tempo 87.5, stopped", true, true, 87.5, false, 87.5, false },
    { "tempo 0 passes on unchecked", true, true, 0.0, true, 0.0, true },
    { "negative tempo passes on unchecked", true, true, -30.0, true, -30.0, true },
    { "NaN tempo counts as absent", true, true, nan, false, 120.0, false },
    { "infinite tempo counts as absent", true, true, inf, true, 120.0, true },
    { "negative infinite tempo counts as absent", true, true, -inf, true, 120.0, true },
};

// hasPlayHead is not read here; the caller passes nullptr instead of the head when it is false.
FakePlayHead makePlayHead (const TimingCase& c)
{
    FakePlayHead head;
    if (c.hasPosition)
    {
        juce::AudioPlayHead::PositionInfo info;
        if (c.bpm.has_value())
            info.setBpm (*c.bpm);
        info.setIsPlaying (c.playing);
        head.position = info;
    }
    return head;
}

TEST (ProcessorTiming, ReadsTempoAndTransportFromThePlayHead)
{
    for (const auto& c : timingCases)
    {
        SCOPED_TRACE (c.what);
        auto head = makePlayHead (c);
        // readHostTiming is static, so the table can be checked without a processor or a block.
        const auto timing = TarnwellAudioProcessor::readHostTiming (c.hasPlayHead ? &head : nullptr);
        EXPECT_EQ (timing.bpm, c.expectedBpm);
        EXPECT_EQ (timing.playing, c.expectedPlaying);
    }
}

TEST (ProcessorTiming, EachBlockStoresTheTempoItPassesOn)
{
    TarnwellAudioProcessor processor;
    // The stored tempo is 120 before any block has run.
    EXPECT_EQ (processor.hostBpm.load(), 120.0) << "before the first block";

    processor.prepareToPlay (sampleRateHz, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (const auto& c : timingCases)
    {
        SCOPED_TRACE (c.what);

        // A block at another tempo first, so a row expecting 120 shows a store.
        FakePlayHead previous;
        previous.position = juce::AudioPlayHead::PositionInfo{};
        previous.position->setBpm (77.0);
        processor.setPlayHead (&previous);
        processor.processBlock (buffer, midi);
        // Confirms the 77 was stored, so a later 120 can only come from the row under test.
        ASSERT_EQ (processor.hostBpm.load(), 77.0);

        auto head = makePlayHead (c);
        processor.setPlayHead (c.hasPlayHead ? &head : nullptr);
        processor.processBlock (buffer, midi);
        EXPECT_EQ (processor.hostBpm.load(), c.expectedBpm);
        EXPECT_TRUE (allFinite (buffer));
    }

    // The play heads live inside the loop body and are destroyed at each iteration's end, so the
    // processor's pointer is cleared before the test ends.
    processor.setPlayHead (nullptr);
}

//==============================================================================
TEST (ProcessorBuses, OneStereoOutputNamedOutputAndNoInput)
{
    TarnwellAudioProcessor processor;
    // Zero input buses: the processor is a pure generator.
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);

    auto* output = processor.getBus (false, 0);
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (output->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (output->isEnabled());
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
}

TEST (ProcessorBuses, AcceptsOnlyAStereoMainOutput)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* what;
        juce::Array<Set> inputs;
        juce::Array<Set> outputs;
        bool accepted;
    };

    // Input buses never change the outcome; only the main output decides, and only plain stereo is
    // accepted. Two discrete channels are refused, so the check is on the layout, not the channel
    // count.
    const Case cases[] = {
        { "stereo output", {}, { Set::stereo() }, true },
        { "mono output", {}, { Set::mono() }, false },
        { "5.1 output", {}, { Set::create5point1() }, false },
        { "three-channel output", {}, { Set::createLCR() }, false },
        { "two discrete channels", {}, { Set::discreteChannels (2) }, false },
        { "no output bus", {}, {}, false },
        { "disabled output", {}, { Set::disabled() }, false },
        { "stereo output with a mono input", { Set::mono() }, { Set::stereo() }, true },
        { "stereo output with a 5.1 input", { Set::create5point1() }, { Set::stereo() }, true },
        { "mono output with a stereo input", { Set::stereo() }, { Set::mono() }, false },
    };

    TarnwellAudioProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.what;
    }

    // Through the framework a refused layout leaves the stereo output in place.
    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses = { juce::AudioChannelSet::mono() };
    // setBusesLayout asks isBusesLayoutSupported and returns false on refusal without changing the
    // bus.
    EXPECT_FALSE (processor.setBusesLayout (mono));
    EXPECT_EQ (processor.getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
}

//==============================================================================
TEST (ProcessorProperties, IdentityTailMidiAndPrograms)
{
    TarnwellAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "KELSTRON");
    EXPECT_EQ (processor.getTailLengthSeconds(), 12.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsMPE());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor.hasEditor());
    // With no bypass parameter, bypass goes through processBlockBypassed, exercised at the end of
    // this file.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getParameters().size(), 395);

    // One program with a name hosts accept; selecting or renaming it changes nothing.
    ASSERT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    auto* cutoff = processor.parameters.getParameter ("cutoff");
    // Moves cutoff away from its start so a program call that reset parameters would show up at
    // the end.
    cutoff->setValueNotifyingHost (0.9f);

    processor.setCurrentProgram (0);
    processor.changeProgramName (0, "Renamed");

    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // Neither setCurrentProgram nor changeProgramName may touch parameter values.
    EXPECT_FLOAT_EQ (cutoff->getValue(), 0.9f);
}

//==============================================================================
TEST (ProcessorBlocks, ClearsEveryChannelAndGivesFiniteOutput)
{
    TarnwellAudioProcessor processor;
    processor.prepareToPlay (sampleRateHz, blockSize);

    // Garbage in every channel, including two beyond the stereo output that
    // the engine never writes: the block must come back finite, and the extra
    // channels exactly silent.
    juce::AudioBuffer<float> buffer (4, blockSize);
    fillWith (buffer, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 7, std::numeric_limits<float>::infinity());
    auto midi = noteOn();

    processor.processBlock (buffer, midi);

    EXPECT_TRUE (allFinite (buffer));
    // A magnitude of exactly 0 means every sample in the channel is zero.
    EXPECT_EQ (buffer.getMagnitude (2, 0, blockSize), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (3, 0, blockSize), 0.0f);
}

TEST (ProcessorBlocks, ZeroAndOddSizedBlocks)
{
    TarnwellAudioProcessor processor;
    processor.prepareToPlay (sampleRateHz, blockSize);

    // Covers an empty block, a single sample, odd sizes, and sizes just below and at the prepared
    // 512.
    const int sizes[] = { 0, 1, 3, 17, 127, 333, 511, 512 };
    tarnwell::test::sweepInputs (sizes,
                                 [&processor] (int n, const auto&)
                                 {
                                     juce::AudioBuffer<float> buffer (2, n);
                                     fillWith (buffer, std::numeric_limits<float>::quiet_NaN());
                                     // Varies the note with the size, e.g. n = 333 gives 36 + 21 =
                                     // 57.
                                     auto midi = noteOn (36 + n % 24);
                                     processor.processBlock (buffer, midi);
                                     EXPECT_TRUE (allFinite (buffer)) << n << " samples";
                                 });
}

TEST (ProcessorBlocks, LeavesDenormalsWorkingForTheCaller)
{
    // The block flushes denormals to zero only for its own duration: after it,
    // the caller's arithmetic on denormals must work as before.
    const auto denormalsSurvive = []
    {
        // min()/8 is a subnormal and half of it still is, so both stay nonzero unless
        // flush-to-zero or denormals-are-zero is active. volatile keeps the compiler from folding
        // the arithmetic at build time.
        volatile float tiny = std::numeric_limits<float>::min() / 8.0f;
        volatile float half = tiny * 0.5f;
        return half != 0.0f && tiny != 0.0f;
    };
    // Without this precondition, a pass at the end would prove nothing.
    ASSERT_TRUE (denormalsSurvive()) << "the test runs with denormals flushed already";

    TarnwellAudioProcessor processor;
    processor.prepareToPlay (sampleRateHz, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // Checked after processBlock has returned, so the processor must have restored the
    // floating-point mode it changed.
    EXPECT_TRUE (denormalsSurvive());
}

TEST (ProcessorBlocks, BypassKeepsTheOutputSilent)
{
    TarnwellAudioProcessor processor;
    processor.prepareToPlay (sampleRateHz, blockSize);

    // Notes keep arriving while bypassed; none of them may be heard.
    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        // Fills the buffer with 0.5, so passing requires the bypass to overwrite the block with
        // silence, not just leave it untouched.
        fillWith (buffer, 0.5f);
        // Even blocks start a note at sample 0. Odd blocks release the previous block's note at
        // sample 100; block 3 releases note 42, started in block 2.
        auto midi = block % 2 == 0 ? noteOn (40 + block) : juce::MidiBuffer{};
        if (block % 2 == 1)
            midi.addEvent (juce::MidiMessage::noteOff (1, 40 + block - 1), 100);

        processor.processBlockBypassed (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, 0, blockSize), 0.0f) << "block " << block;
        EXPECT_EQ (buffer.getMagnitude (1, 0, blockSize), 0.0f) << "block " << block;
    }
}

} // namespace
