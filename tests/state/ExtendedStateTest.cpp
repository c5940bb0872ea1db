/*
 * Exercises the processor's full saved state, which adds four sequencer lanes, drawn modulation
 * curves and two sample layers to the parameter values, through the savedChunk, restoreChunk and
 * chunkFromText helpers. The tests cover an exact round trip into a new instance, a sweep of
 * malformed chunks that must leave a playing instrument, the single-lane layout that restores lane
 * 0 only, clamping and defaults for step attributes, a restore that returns quickly while a long
 * sample decodes in the background, and entries whose numbers name no slot.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <juce_audio_formats/juce_audio_formats.h>

#include "state/ExtendedState.h"
#include "state/LaneState.h"
#include "state/StateChunk.h"
#include "support/EveryParameter.h"
#include "support/ProcessorHarness.h"
#include "support/RobustnessSweep.h"
#include "support/StateChunkText.h"
#include "tests/engine/dadorar/DadorarTestFiles.h"

using namespace tarnwell;
using namespace tarnwell::test;

namespace
{
// Normalised values in the processor's parameter order, so two instances can be compared element
// by element.
std::vector<float> parameterValues (TarnwellAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (param->getValue());
    return values;
}

// Writes a 4800-sample, 0.1 s mono 16-bit sine at 48 kHz to a temporary file, giving the sampler
// something it can load, and deletes the file when the object goes out of scope.
struct TempWav
{
    juce::File file = juce::File::createTempFile (".wav");

    TempWav()
    {
        juce::WavAudioFormat wav;
        // The stream is released because the writer takes ownership of it; the writer is destroyed
        // at the end of the constructor, which finishes the file before any test reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 4800);
        for (int i = 0; i < 4800; ++i)
            buffer.setSample (0, i, std::sin ((float) i * 0.05f) * 0.5f);
        writer->writeFromAudioSampleBuffer (buffer, 0, 4800);
    }
    ~TempWav() { file.deleteFile(); }
};
} // namespace

TEST (ExtendedState, FullRoundTripIntoAFreshInstance)
{
    TempWav wav;
    ProcessorHarness source;
    auto& engine = source.engine();

    juce::Random random (7);
    // Every parameter gets a random normalised value drawn from a fixed seed.
    setEveryParameter (*source.processor, [&random] { return random.nextFloat(); });

    for (int lane = 0; lane < 4; ++lane)
    {
        auto& store = engine.getPatternStore (lane);
        store.setRootKey (lane + 3);
        store.setScale (lane + 1);
        store.setStyle (lane);
        // Every 7th memory and 5th step is set, each field from a different modulus, so a swapped
        // field shows up: m = 7, s = 10 on lane 1 gives note 18, octave -2, gate 10 + 70 = 80,
        // probability 21, ratchet 3, active.
        for (int m = 0; m < 64; m += 7)
            for (int s = 0; s < 64; s += 5)
            {
                SequencerStep step;
                step.note = (m + s + lane) % 128;
                step.octave = (s % 5) - 2;
                step.active = (s % 2) == 0;
                step.accent = (m % 3) == 0;
                step.slide = (s % 3) == 0;
                step.tie = (s % 4) == 0;
                step.gate = 10 + (s * 7) % 91;
                step.probability = (m * 3) % 101;
                step.ratchet = 1 + s % 4;
                store.setStep (m, s, step);
            }
    }
    auto& matrix = engine.getModulationMatrix();
    for (int c = 0; c < 5; ++c)
        for (int j = 0; j < 32; ++j)
        {
            // Envelope points step through 0..1 in sixteenths and LFO points through -1..1 in
            // sixths, all inside the restore's clamping ranges.
            matrix.setEnvelopeCurvePoint (c, j, (float) ((c * 32 + j) % 17) / 16.0f);
            matrix.setLfoCurvePoint (c, j, (float) ((c * 32 + j) % 13) / 6.0f - 1.0f);
        }
    juce::String error;
    // Only the layer selected by true gets a sample; the other one is checked below to stay empty.
    ASSERT_TRUE (engine.getDadorarSampler (true).loadSample (wav.file.getFullPathName(), error)) << error;

    const auto chunk = savedChunk (*source.processor);

    ProcessorHarness target;
    restoreChunk (*target.processor, chunk);

    EXPECT_EQ (parameterValues (*target.processor), parameterValues (*source.processor));
    for (int lane = 0; lane < 4; ++lane)
    {
        auto& a = engine.getPatternStore (lane);
        auto& b = target.engine().getPatternStore (lane);
        EXPECT_EQ (b.getRootKey(), a.getRootKey());
        EXPECT_EQ (b.getScale(), a.getScale());
        EXPECT_EQ (b.getStyle(), a.getStyle());
        for (int m = 0; m < 64; ++m)
            for (int s = 0; s < 64; ++s)
                ASSERT_EQ (b.getStepWord (m, s), a.getStepWord (m, s)) << lane << " " << m << " " << s;
    }
    auto& targetMatrix = target.engine().getModulationMatrix();
    for (int c = 0; c < 5; ++c)
        for (int j = 0; j < 32; ++j)
        {
            EXPECT_EQ (targetMatrix.getEnvelopeCurvePoint (c, j), matrix.getEnvelopeCurvePoint (c, j));
            EXPECT_EQ (targetMatrix.getLfoCurvePoint (c, j), matrix.getLfoCurvePoint (c, j));
        }
    // The sample decodes in the background; its path is saved meanwhile.
    EXPECT_EQ (target.engine().getDadorarSampler (true).getStatePath(), wav.file.getFullPathName());
    // The target's own decode is waited for before its loaded path is compared.
    ASSERT_TRUE (target.engine().getDadorarSampler (true).waitForPendingLoad (5000));
    EXPECT_EQ (target.engine().getDadorarSampler (true).getSamplePath(), wav.file.getFullPathName());
    EXPECT_EQ (target.engine().getDadorarSampler (false).getSamplePath(), juce::String());

    const auto again = savedChunk (*target.processor);
    // Restore followed by save must give back the same bytes, so anything restore drops or
    // reorders shows here.
    EXPECT_EQ (again, chunk) << "a second save is byte-identical";

    // The live parameter tree keeps none of the appended children.
    EXPECT_FALSE (target.processor->parameters.state.getChildWithName ("SequencersState").isValid());
    EXPECT_FALSE (target.processor->parameters.state.getChildWithName ("Dadorar2State").isValid());
}

TEST (ExtendedState, HostileChunksLeaveAWorkingInstrument)
{
    // A valid chunk as text with cutoff at 1234; several damaged cases are built from it.
    const juce::String good = []
    {
        ProcessorHarness h;
        h.set ("cutoff", 1234.0f);
        return textOfChunk (savedChunk (*h.processor));
    }();

    juce::String deep;
    // 100000 opening tags with no closing tags nest the document far deeper than any real state.
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";
    const juce::String nanParams = "<TarnwellState><PARAM id=\"cutoff\" value=\"nan\"/><PARAM id=\"resonance\" "
                                   "value=\"inf\"/><PARAM id=\"drive\" value=\"-1e999\"/></TarnwellState>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
        bool changesCutoff; // to 1234
    };
    std::vector<Case> cases;
    cases.push_back ({ "empty", {}, false });
    // Eight zero bytes, the size of the magic and length fields written in later cases, with
    // nothing after them.
    cases.push_back ({ "eight bytes", juce::MemoryBlock (8, true), false });
    {
        auto c = chunkFromText (good);
        // The first byte holds the magic value, so changing it breaks the header.
        static_cast<char*> (c.getData())[0] = 'X';
        cases.push_back ({ "bad magic", c, false });
    }
    {
        auto c = chunkFromText (good);
        // With its top bit set, this length is negative when read as a signed 32-bit value; it
        // goes into the length field at byte offset 4.
        const uint32_t negative = 0x80000010u;
        std::memcpy (static_cast<char*> (c.getData()) + 4, &negative, 4);
        cases.push_back ({ "negative length", c, false });
    }
    // A declared length past the end of the data still yields the parameters, so cutoff reaches
    // 1234.
    cases.push_back ({ "length past the end", chunkFromText (good, 5000, false), true });
    {
        // The text stops inside an attribute, in the middle of a three-byte character.
        const auto text = juce::String ("<TarnwellState><PARAM id=\"cutoff\" value=\"1234\"/><PARAM id=\"x\" v=\"")
                          + juce::String::fromUTF8 ("\xe2\x82\xac");
        auto c = chunkFromText (text, 0, false);
        c.setSize (c.getSize() - 1); // cut the last UTF-8 sequence
        cases.push_back ({ "cut UTF-8", c, false });
    }
    cases.push_back ({ "deep nesting", chunkFromText (deep), false });
    {
        // 60 MiB of zeros behind a correct magic and a length just under the block size.
        juce::MemoryBlock huge (60u * 1024u * 1024u, true);
        const uint32_t length = (uint32_t) huge.getSize() - 9;
        std::memcpy (huge.getData(), &frameworkChunkMagic, 4);
        std::memcpy (static_cast<char*> (huge.getData()) + 4, &length, 4);
        cases.push_back ({ "huge", huge, false });
    }
    cases.push_back ({ "not XML", chunkFromText ("hello, world"), false });
    // A root of another type still yields its PARAM values, so cutoff moves; the checks below
    // require the live tree to stay TarnwellState.
    cases.push_back (
        { "wrong root type", chunkFromText ("<Other><PARAM id=\"cutoff\" value=\"1234\"/></Other>"), true });
    // NaN, inf and an overflowing number must leave cutoff at its default and resonance finite.
    cases.push_back ({ "NaN values", chunkFromText (nanParams), false });
    // Overflowing, negative, non-numeric and exponent-form sequencer numbers must not stop the
    // parameters from restoring.
    cases.push_back ({ "integer garbage",
                       chunkFromText ("<TarnwellState><PARAM id=\"cutoff\" value=\"1234\"/><SequencersState>"
                                      "<SequencerState oscillator=\"99999999999999\" generatorRoot=\"-7\">"
                                      "<Pattern index=\"abc\"><Step index=\"1e30\" note=\"-99999999999\" "
                                      "gate=\"x\"/></Pattern></SequencerState></SequencersState></TarnwellState>"),
                       true });
    // Two sample-layer children of the same type, one naming a missing file, plus an unknown
    // child; the parameters still restore.
    cases.push_back ({ "duplicate and unknown children",
                       chunkFromText ("<TarnwellState><PARAM id=\"cutoff\" value=\"1234\"/><Dadorar1State path=\"\"/>"
                                      "<Dadorar1State path=\"/nonexistent.wav\"/><Junk a=\"1\"/></TarnwellState>"),
                       true });
    // A root with no children restores nothing and leaves the defaults.
    cases.push_back ({ "missing children", chunkFromText ("<TarnwellState/>"), false });

    sweepInputs (cases,
                 [] (const Case& c, const auto&)
                 {
                     // A fresh harness for each case, so no case sees another's leftovers.
                     ProcessorHarness h;
                     restoreChunk (*h.processor, c.chunk);

                     auto& state = h.processor->parameters.state;
                     // Whatever the chunk held, the live parameter tree keeps its own type and
                     // holds only PARAM children.
                     EXPECT_EQ (state.getType().toString(), "TarnwellState");
                     for (const auto& child : state)
                         EXPECT_TRUE (child.hasType ("PARAM")) << child.getType().toString();

                     const float cutoff = h.get ("cutoff");
                     if (c.changesCutoff)
                         EXPECT_NEAR (cutoff, 1234.0f, 0.5f);
                     else
                         EXPECT_FLOAT_EQ (cutoff, 850.0f);
                     EXPECT_TRUE (std::isfinite (h.get ("resonance")));

                     // A note on at sample 0, 4800 samples rendered in 512-sample blocks, must
                     // give finite output with a peak above 1e-3.
                     const auto out = h.render (4800, 512, { { 0, noteOn (48) } });
                     EXPECT_TRUE (allFinite (out.left));
                     EXPECT_GT (peak (out.left), 1e-3f) << "still plays";

                     // What is saved next is clean again.
                     const auto saved = savedChunk (*h.processor);
                     const auto reparsed = parseStateChunk (saved.getData(), (int) saved.getSize());
                     ASSERT_NE (reparsed, nullptr);
                     // Every case must save the same number of top-level elements, so junk from
                     // the input neither stays nor pushes out the regular children.
                     EXPECT_EQ (reparsed->getNumChildElements(), 395 + 4);
                 });
}

TEST (ExtendedState, LegacySingleLaneRestoresLaneZeroOnly)
{
    ProcessorHarness source;
    SequencerStep step;
    step.note = 70;
    step.active = true;
    for (int lane = 0; lane < 4; ++lane)
        source.engine().getPatternStore (lane).setStep (0, 0, step);
    // Only lane 0's store is saved, as one lane tree placed directly under the root with no
    // SequencersState around it.
    auto legacyLane = saveLaneState (source.engine().getPatternStore (0));

    juce::ValueTree root ("TarnwellState");
    root.appendChild (legacyLane, nullptr);
    const auto xml = root.createXml();
    juce::MemoryBlock chunk;
    // copyXmlToBinary adds the framework header, so this chunk goes through the same parsing as a
    // real save.
    juce::AudioProcessor::copyXmlToBinary (*xml, chunk);

    ProcessorHarness target;
    // Lane 1's word is read first; the single-lane form must leave it as it was.
    const auto lane1Before = target.engine().getPatternStore (1).getStepWord (0, 0);
    restoreChunk (*target.processor, chunk);
    EXPECT_EQ (target.engine().getPatternStore (0).getStep (0, 0).note, 70);
    EXPECT_EQ (target.engine().getPatternStore (1).getStepWord (0, 0), lane1Before);
}

TEST (ExtendedState, LaneStateClampsAndDefaults)
{
    struct Case
    {
        const char* attributes;
        SequencerStep expected;
    };
    auto step = [] (int note, int octave, bool active, int gate, int probability, int ratchet)
    {
        SequencerStep s;
        s.note = note;
        s.octave = octave;
        s.active = active;
        s.gate = gate;
        s.probability = probability;
        s.ratchet = ratchet;
        return s;
    };
    // No attributes give the defaults note 36, octave 0, active, gate 82, probability 100, ratchet
    // 1; the second case clamps to note 127, octave -2, ratchet 1, gate 10, probability 100; the
    // third to note 0, octave 2, ratchet 4, gate 100, probability 0, inactive.
    const Case cases[] = {
        { "", step (36, 0, true, 82, 100, 1) },
        { "note=\"200\" octave=\"-5\" ratchet=\"0\" gate=\"5\" probability=\"150\"", step (127, -2, true, 10, 100, 1) },
        { "note=\"-3\" octave=\"9\" ratchet=\"7\" gate=\"250\" probability=\"-1\" active=\"0\"",
          step (0, 2, false, 100, 0, 4) },
    };
    for (const auto& c : cases)
    {
        const auto text = juce::String ("<SequencerState><Pattern index=\"4\"><Step index=\"9\" ") + c.attributes
                          + "/></Pattern></SequencerState>";
        const auto tree = juce::ValueTree::fromXml (text);
        PatternStore store;
        restoreLaneState (store, tree);
        EXPECT_EQ (store.getStep (4, 9), c.expected) << c.attributes;
    }

    // Another tree type leaves the lane alone; a step without index takes its position.
    PatternStore store;
    const auto before = store.getStepWord (0, 0);
    // SequencersState is the lane container, not a lane, so restoreLaneState ignores this whole
    // tree.
    restoreLaneState (
        store, juce::ValueTree::fromXml ("<SequencersState><Pattern><Step note=\"99\"/></Pattern></SequencersState>"));
    EXPECT_EQ (store.getStepWord (0, 0), before);
    restoreLaneState (store,
                      juce::ValueTree::fromXml (
                          "<SequencerState><Other/><Pattern><X/><Step note=\"99\"/></Pattern></SequencerState>"));
    // Other is child 0 and Pattern child 1, so the unnumbered pattern is memory 1; inside it X is
    // 0 and Step is 1, so the note lands on step (1, 1).
    EXPECT_EQ (store.getStep (1, 1).note, 99) << "positions count siblings of other types";
}

// A state naming a decompression bomb (a few kilobytes that really decode to 20 minutes)
// returns at once: the sample decodes in the background while the host goes on.
TEST (ExtendedState, RestoringALargeSampleDoesNotBlockTheHost)
{
    const TempFolder temp;
    // 57600000 samples at 48000 per second is 1200 s, the 20 minutes the comment above names.
    const auto bomb = writeSilentFlac (temp.file ("bomb.flac"), 48000, 57600000, 57600000);
    const auto chunk = chunkFromText ("<TarnwellState><Dadorar1State path=\"" + bomb.getFullPathName()
                                      + "\"/><Dadorar2State path=\"" + bomb.getFullPathName() + "\"/></TarnwellState>");

    ProcessorHarness target;
    const auto start = std::chrono::steady_clock::now();
    restoreChunk (*target.processor, chunk);
    // The 100 ms limit would fail if restore decoded 20 minutes of audio before returning.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (100));

    for (const bool second : { false, true })
        EXPECT_EQ (target.engine().getDadorarSampler (second).getStatePath(), bomb.getFullPathName());

    // Destroyed mid-decode: the harness must not wait for the decode nor crash.
}

TEST (ExtendedState, EntriesNamingNoSlotAreSkipped)
{
    // Memories and steps: numbers outside 0..63, or no number at all, name no slot.
    PatternStore store;
    // A snapshot of all 4096 step words, indexed m * 64 + s, to prove the out-of-range entries
    // change nothing.
    std::vector<StepWord> before;
    for (int m = 0; m < 64; ++m)
        for (int s = 0; s < 64; ++s)
            before.push_back (store.getStepWord (m, s));

    restoreLaneState (store,
                      juce::ValueTree::fromXml (
                          "<SequencerState>"
                          "<Pattern index=\"64\"><Step index=\"0\" note=\"99\"/></Pattern>"
                          "<Pattern index=\"100\"><Step index=\"100\" note=\"99\"/></Pattern>"
                          "<Pattern index=\"-1\"><Step index=\"0\" note=\"99\"/></Pattern>"
                          "<Pattern index=\"1e30\"><Step index=\"0\" note=\"99\"/></Pattern>"
                          "<Pattern index=\"abc\"><Step index=\"0\" note=\"99\"/></Pattern>"
                          "<Pattern index=\"63\"><Step index=\"64\" note=\"99\"/><Step index=\"-1\" note=\"99\"/>"
                          "<Step index=\"nan\" note=\"99\"/><Step index=\"63\" note=\"98\"/></Pattern>"
                          "</SequencerState>"));

    // Every slot except (63, 63) must match its snapshot: memories 64, 100, -1, 1e30 and abc, and
    // steps 64, -1 and nan, name no slot.
    for (int m = 0; m < 64; ++m)
        for (int s = 0; s < 64; ++s)
        {
            if (m != 63 || s != 63)
            {
                ASSERT_EQ (store.getStepWord (m, s), before[(size_t) (m * 64 + s)]) << m << " " << s;
            }
        }
    EXPECT_EQ (store.getStep (63, 63).note, 98) << "the one entry in range is applied";

    // A 65th step without a number sits at position 64: skipped, not written on step 63.
    juce::String steps;
    // Steps 0..63 get note 40 and the 65th gets 99; the 65th takes position 64, which is out of
    // range, so step 63 keeps 40.
    for (int j = 0; j < 65; ++j)
        steps << "<Step note=\"" << (j == 64 ? 99 : 40) << "\"/>";
    restoreLaneState (store, juce::ValueTree::fromXml ("<SequencerState><Pattern index=\"5\">" + steps
                                                       + "</Pattern></SequencerState>"));
    EXPECT_EQ (store.getStep (5, 63).note, 40);

    // Lanes: a fifth lane, numbered or by position, and a negative number are skipped.
    const auto lane = [] (const char* oscillator, int note)
    {
        return juce::String ("<SequencerState") + oscillator + "><Pattern index=\"0\"><Step index=\"0\" note=\""
               + juce::String (note) + "\"/></Pattern></SequencerState>";
    };
    juce::String lanes;
    for (int i = 0; i < 5; ++i)
        lanes << lane ("", 40 + i);
    // Five unnumbered lanes take positions 0..4, and position 4 is past the four lanes; numbers 4,
    // -1 and 1e9 also name no lane, so notes 44 and 90..92 never land.
    lanes << lane (" oscillator=\"4\"", 90) << lane (" oscillator=\"-1\"", 91) << lane (" oscillator=\"1e9\"", 92);

    ProcessorHarness h;
    const auto chunk =
        chunkFromText ("<TarnwellState><SequencersState>" + lanes + "</SequencersState></TarnwellState>");
    restoreChunk (*h.processor, chunk);
    // Lanes 0..3 hold notes 40..43 from the first four unnumbered entries.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (h.engine().getPatternStore (i).getStep (0, 0).note, 40 + i) << "lane " << i;
}
