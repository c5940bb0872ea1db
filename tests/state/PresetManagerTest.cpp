/*
 * Exercises the processor's preset manager: direct parameter and effect-slot writes, the INIT
 * patch, factory presets and preset files on disk. Most tests scramble an instance with a seeded
 * random generator, act on it, and compare Fingerprint snapshots taken before and after, so any
 * part the call should keep or reset shows up as a difference. The PresetFiles fixture owns a
 * temporary folder and a source processor whose saveSource writes a full preset with a sample on
 * each layer. Later tests edit that file's text or the file system around it. Some tests change
 * process or thread settings and restore them before checking results.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/sequencer/StepWord.h"
#include "processor/TarnwellAudioProcessor.h"
#include "state/ExtendedState.h"
#include "state/FactoryPresets.h"
#include "state/StateChunk.h"
#include "support/EveryParameter.h"
#include "support/Fingerprint.h"
#include "support/ProcessorHarness.h"
#include "support/RobustnessSweep.h"
#include "support/TempFolder.h"

using namespace tarnwell;
using namespace tarnwell::test;

namespace
{
/** Step words of one lane in a fingerprint: 64 memories of 64 steps. */
constexpr int wordsPerLane = 64 * 64;

using tarnwell::test::TempFolder;

/** A one-channel 16-bit WAV of a 0.1 s tone. */
juce::File writeTone (const juce::File& file, double hz)
{
    // Removing any earlier file first means the WAV is written from scratch rather than after old
    // bytes.
    file.deleteFile();
    // 4410 samples at the 44100 Hz rate used below make 0.1 s, and the tone peaks at half of full
    // scale.
    juce::AudioBuffer<float> tone (1, 4410);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 44100.0));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    // A null writer is recorded as a failure, and the file is then left unwritten, so a later
    // sample load reports the problem.
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    return file;
}

/** Moves every part of the instrument away from its defaults: parameters to
    random legal values, every lane to random steps and generator settings,
    every curve to random points. */
void scramble (TarnwellAudioProcessor& p, int seed)
{
    // The same seed always gives the same sequence, so processors scrambled separately with one
    // seed end up identical and can be compared.
    juce::Random random (seed);
    // The generator's floats lie in [0, 1), and setEveryParameter receives them as the source of
    // each parameter's value.
    setEveryParameter (p, [&random] { return random.nextFloat(); });

    for (int lane = 0; lane < 4; ++lane)
    {
        auto& store = p.engine.getPatternStore (lane);
        // nextInt (n) returns 0 to n - 1: root 0 to 11, scale 0 to 9, style 0 to 4.
        store.setRootKey (random.nextInt (12));
        store.setScale (random.nextInt (10));
        store.setStyle (random.nextInt (5));
        // Every one of the 64 x 64 steps of each of the four lanes is written, which covers all
        // 4096 words per lane that the fingerprint holds.
        for (int m = 0; m < 64; ++m)
            for (int s = 0; s < 64; ++s)
            {
                SequencerStep step;
                step.note = random.nextInt (128);
                // Octave runs from -2 to 2, gate from 10 to 100, probability from 0 to 100 and
                // ratchet from 1 to 4.
                step.octave = random.nextInt (5) - 2;
                step.active = random.nextBool();
                step.accent = random.nextBool();
                step.slide = random.nextBool();
                step.tie = random.nextBool();
                step.gate = 10 + random.nextInt (91);
                step.probability = random.nextInt (101);
                step.ratchet = 1 + random.nextInt (4);
                store.setStep (m, s, step);
            }
    }

    auto& matrix = p.engine.getModulationMatrix();
    // Five envelope and five LFO curves of 32 points each; envelope points lie in [0, 1), LFO
    // points in [-1, 1).
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < 32; ++j)
        {
            matrix.setEnvelopeCurvePoint (k, j, random.nextFloat());
            matrix.setLfoCurvePoint (k, j, random.nextFloat() * 2.0f - 1.0f);
        }
}

// Gives the value in the parameter's own units by mapping the normalised value through its range.
// An unknown ID records a failure and yields 0, so the test carries on.
float plain (TarnwellAudioProcessor& p, const juce::String& id)
{
    auto* param = p.parameters.getParameter (id);
    if (param == nullptr)
    {
        ADD_FAILURE() << "no parameter " << id;
        return 0.0f;
    }
    return param->convertFrom0to1 (param->getValue());
}

juce::String readText (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    // The whole file is decoded as UTF-8, so a byte-order mark or another encoding would show up
    // in the text as read.
    return juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) data.getSize());
}

/** Writes bytes as they are (an empty string makes an empty file). */
void writeBytes (const juce::File& file, const std::string& bytes)
{
    // Binary mode keeps the bytes exactly as given, and truncation empties any earlier content.
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), (std::streamsize) bytes.size());
    // The assertion only leaves this helper; the calling test continues.
    ASSERT_TRUE (out.good());
}

void writeText (const juce::File& file, const juce::String& text) { writeBytes (file, text.toStdString()); }

/** Drawn curves as a fresh matrix has them by default. */
std::vector<float> defaultCurves()
{
    // Curves are reset on a fresh instance, and only the curve part of its fingerprint is kept as
    // the reference.
    TarnwellAudioProcessor fresh;
    auto& matrix = fresh.engine.getModulationMatrix();
    matrix.resetAllCurves();
    return Fingerprint::of (fresh).curves;
}

/** Lane parameters that a factory preset leaves to the user, as it leaves the
    lanes' patterns: the timing and pattern selection of a stopped lane. */
bool isLaneTimingParameter (const juce::String& id)
{
    // Matches the bare prefix, which is lane 1's ID, or the prefix followed by one digit from 2 to
    // 4. So "division3" matches, while "patternLength2" matches only through its own prefix:
    // through "pattern" its length is wrong.
    for (const char* prefix :
         { "hostSync", "manualTempo", "division", "pattern", "patternLength", "swing", "playMode", "variation" })
        if (id == prefix
            || (id.startsWith (prefix) && id.getLastCharacter() >= '2' && id.getLastCharacter() <= '4'
                && id.length() == (int) std::strlen (prefix) + 1))
            return true;
    // Slide time counts only for lanes 2 to 4; lane 1's "slideTime" falls through and is compared
    // like any other parameter.
    return id == "slideTime2" || id == "slideTime3" || id == "slideTime4";
}
} // namespace

//==============================================================================
TEST (PresetManagerWrites, SetParameterValueSnapsToTheRangeAndIgnoresUnknownIds)
{
    TarnwellAudioProcessor p;
    auto& presets = p.presetManager;

    // Unknown or empty IDs and values that are not finite must leave every part of the instrument
    // as it was.
    const auto before = Fingerprint::of (p);
    presets.setParameterValue ("noSuchParameter", 1.0f);
    presets.setParameterValue ("", 1.0f);
    presets.setParameterValue ("cutoff", std::numeric_limits<float>::quiet_NaN());
    presets.setParameterValue ("cutoff", std::numeric_limits<float>::infinity());
    before.expectEqual (Fingerprint::of (p), "writes that name no parameter or carry no number");

    struct Case
    {
        const char* id;
        float written, expected;
    };
    // Written values are in each parameter's own units. The expected values show clamping to the
    // range ends (cutoff 40 to 16000), rounding of choice indexes, and snapping to each
    // parameter's grid.
    const Case cases[] = {
        { "cutoff", 100000.0f, 16000.0f }, // top of the range
        { "cutoff", -5.0f, 40.0f },        // bottom of the range
        { "cutoff", 1234.5f, 1234.5f },    // continuous
        { "patternLength", 4.0f, 4.0f },   // the fifth choice, 64 steps
        { "driveMode", 3.6f, 4.0f },       // choice index rounds
        { "driveMode", 42.0f, 9.0f },      // past the last choice
        { "transpose", -30.0f, -24.0f },   // integer, clamped
        { "dadorar1Coarse", 2.4f, 2.0f },  // one-semitone steps
        { "condition", 0.123f, 0.12f },    // 0.01 grid
        { "limiter", 0.0f, 0.0f },         // switch off
        { "masterTune", 12.34f, 12.3f },   // 0.1 grid
    };
    for (const auto& c : cases)
    {
        presets.setParameterValue (c.id, c.written);
        // A tolerance of 1e-3 is well under every grid step here, so a value left unsnapped, such
        // as 12.34 against 12.3, still fails.
        EXPECT_NEAR (plain (p, c.id), c.expected, 1e-3f) << c.id << " written as " << c.written;
    }
    // Choice 4 of the pattern length reads as 64 steps.
    EXPECT_EQ (p.parameters.getParameter ("patternLength")->getCurrentValueAsText(), "64");
}

TEST (PresetManagerWrites, FxSlotClampsSlotProgramAndAmounts)
{
    TarnwellAudioProcessor p;
    auto& presets = p.presetManager;

    // The route is moved away from 0 first, so the check below shows that setFxSlot writes it.
    presets.setParameterValue ("fx4Route", 5.0f);
    // Slot 7 clamps to the last slot, program 250 to 99 and mix 1.5 to 1.0; the four amounts
    // already in range pass through.
    presets.setFxSlot (7, true, 250, 0.1f, 0.2f, 0.3f, 0.4f, 1.5f);
    EXPECT_EQ (plain (p, "fx4On"), 1.0f);
    EXPECT_EQ (plain (p, "fx4Type"), 99.0f);
    EXPECT_EQ (plain (p, "fx4Route"), 0.0f) << "a slot written by a preset runs on ALL";
    EXPECT_NEAR (plain (p, "fx4A"), 0.1f, 1e-6f);
    EXPECT_NEAR (plain (p, "fx4D"), 0.4f, 1e-6f);
    EXPECT_EQ (plain (p, "fx4Mix"), 1.0f);

    // Slot -2 clamps to the first slot, program -3 to 0, and amounts -1 and 2 to 0 and 1.
    presets.setFxSlot (-2, true, -3, -1.0f, 2.0f, 0.5f, 0.5f, 0.25f);
    EXPECT_EQ (plain (p, "fx1On"), 1.0f);
    EXPECT_EQ (plain (p, "fx1Type"), 0.0f);
    EXPECT_EQ (plain (p, "fx1A"), 0.0f);
    EXPECT_EQ (plain (p, "fx1B"), 1.0f);

    // Resetting the rack turns every slot off with program 0 and mix 0, and puts B and C at 0.35
    // and 0.55.
    presets.resetFxRack();
    for (const char* slot : { "fx1", "fx2", "fx3", "fx4" })
    {
        const juce::String s (slot);
        EXPECT_EQ (plain (p, s + "On"), 0.0f) << slot;
        EXPECT_EQ (plain (p, s + "Type"), 0.0f) << slot;
        EXPECT_EQ (plain (p, s + "Mix"), 0.0f) << slot;
        EXPECT_NEAR (plain (p, s + "B"), 0.35f, 1e-6f) << slot;
        EXPECT_NEAR (plain (p, s + "C"), 0.55f, 1e-6f) << slot;
    }
}

//==============================================================================
TEST (PresetManagerInit, ResetsWhatItListsAndKeepsEverythingElse)
{
    TempFolder temp;
    TarnwellAudioProcessor p;
    scramble (p, 11);
    juce::String error;
    // Samples go on both layers so that the check of emptied sample paths below has something to
    // clear.
    ASSERT_TRUE (
        p.engine.getDadorarSampler (false).loadSample (writeTone (temp.file ("a.wav"), 220.0).getFullPathName(), error))
        << error;
    ASSERT_TRUE (
        p.engine.getDadorarSampler (true).loadSample (writeTone (temp.file ("b.wav"), 330.0).getFullPathName(), error))
        << error;

    const auto before = Fingerprint::of (p);
    p.presetManager.loadInitPatch();
    const auto after = Fingerprint::of (p);

    // The patch, value by value.
    std::map<juce::String, float> listed;
    using Values = std::initializer_list<std::pair<const char*, float>>;
    // The map links each parameter ID the INIT patch sets to its expected value in the parameter's
    // own units; add joins a prefix such as "env1" to each suffix.
    const auto add = [&listed] (const juce::String& prefix, Values values)
    {
        for (const auto& [suffix, value] : values)
            listed[prefix + suffix] = value;
    };

    for (int k = 1; k <= 5; ++k)
    {
        const auto env = "env" + juce::String (k), lfo = "lfo" + juce::String (k);
        add (env, { { "Attack", 0.008f },
                    { "Decay", 0.24f },
                    { "Sustain", 0.0f },
                    { "Release", 0.2f },
                    { "Curve", 0.0f },
                    { "Retrig", 1.0f },
                    { "DrawMode", 0.0f },
                    { "DrawTime", 1.0f },
                    { "DrawLoop", 0.0f } });
        add (lfo, { { "Rate", 1.0f },
                    { "Sync", 1.0f },
                    { "Division", 5.0f },
                    { "Shape", 0.0f },
                    { "Phase", 0.0f },
                    { "Fade", 0.0f },
                    { "Retrig", 0.0f } });
        // Each of the five envelopes and five LFOs has four routes, and each route's destination
        // and amount are expected at 0.
        for (int r = 1; r <= 4; ++r)
            for (const auto& source : { env, lfo })
            {
                listed[source + "Dest" + juce::String (r)] = 0.0f; // OFF
                listed[source + "Amount" + juce::String (r)] = 0.0f;
            }
    }
    for (int slot = 1; slot <= 4; ++slot)
        add ("fx" + juce::String (slot), { { "On", 0.0f },
                                           { "Type", 0.0f },
                                           { "Route", 0.0f },
                                           { "A", 0.5f },
                                           { "B", 0.35f },
                                           { "C", 0.55f },
                                           { "D", 0.5f },
                                           { "Mix", 0.0f } });

    for (const char* id : { "oscAOn",    "oscBOn",       "oscCOn",       "oscDOn",     "oscALevel",      "oscBLevel",
                            "oscCLevel", "oscDLevel",    "globalTuneOn", "unisonOn",   "glideOn",        "masterTune",
                            "tune",      "unisonVoices", "unisonSpread", "filter2On",  "filterLfoDepth", "driveOn",
                            "macroAcid", "macroDrive",   "macroTension", "macroSpace", "filterMode",     "resonance",
                            "envMod",    "accent",       "filterDrive",  "preDrive",   "postFilterSat" })
        listed[id] = 0.0f;
    // An empty prefix adds the plain global IDs.
    add ({}, { { "unisonDetune", 3.0f },
               { "glide", 0.005f },
               { "cutoff", 1200.0f },
               { "output", -6.0f },
               { "limiter", 1.0f } });

    // Oscillators 2 to 4 carry their own tune, unison and glide settings, expected as the global
    // ones.
    for (int k = 2; k <= 4; ++k)
        add ("osc" + juce::String (k), { { "TuneOn", 0.0f },
                                         { "UnisonOn", 0.0f },
                                         { "GlideOn", 0.0f },
                                         { "Tune", 0.0f },
                                         { "UnisonVoices", 0.0f },
                                         { "UnisonDetune", 3.0f },
                                         { "UnisonSpread", 0.0f },
                                         { "Glide", 0.005f } });

    // Lane 1 has the plain IDs, the others end in their number.
    listed["sequencerOn"] = 0.0f;
    for (int k = 2; k <= 4; ++k)
        listed["sequencer" + juce::String (k) + "On"] = 0.0f;
    for (int k = 1; k <= 4; ++k)
    {
        // Lane 1's IDs have no digit and lanes 2 to 4 append theirs, so "division" and "division3"
        // both expect 2.
        const auto digit = k == 1 ? juce::String() : juce::String (k);
        for (const auto& [name, value] : Values{ { "hostSync", 0.0f },
                                                 { "manualTempo", 128.0f },
                                                 { "division", 2.0f },
                                                 { "pattern", 1.0f },
                                                 { "patternLength", 4.0f },
                                                 { "swing", 0.0f },
                                                 { "transpose", 0.0f },
                                                 { "playMode", 0.0f },
                                                 { "variation", 1.0f },
                                                 { "slideTime", 0.06f } })
            listed[name + digit] = value;
    }

    for (int n = 1; n <= 2; ++n)
        add ("dadorar" + juce::String (n),
             { { "On", 0.0f },       { "Level", 0.0f },   { "Loop", 0.0f },          { "Reverse", 0.0f },
               { "Granular", 0.0f }, { "Freeze", 0.0f },  { "ReverseGrains", 0.0f }, { "KeyTrack", 0.0f },
               { "Start", 0.0f },    { "End", 1.0f },     { "LoopStart", 0.0f },     { "LoopEnd", 1.0f },
               { "Position", 0.0f }, { "Stretch", 1.0f }, { "Coarse", 0.0f },        { "Fine", 0.0f },
               { "Root", 60.0f },    { "Pan", 0.0f },     { "Width", 1.0f },         { "Attack", 0.01f },
               { "Release", 0.25f } });

    // index walks p.getParameters() in order and also indexes the fingerprint's parameters, so the
    // two are taken to share that order.
    int index = 0, found = 0;
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID();
        const auto& range = ranged->getNormalisableRange();
        if (const auto it = listed.find (id); it != listed.end())
        {
            ++found;
            // The tolerance is 1e-4 of the range's span plus 1e-6. For cutoff, 40 to 16000, that
            // is 1.596 plus 1e-6.
            EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getValue()), it->second,
                         1e-4f * (range.end - range.start) + 1e-6f)
                << id;
        }
        else
        {
            // Unlisted parameters are compared exactly as the fingerprints store them, so even a
            // tiny change counts.
            EXPECT_EQ (after.parameters[(size_t) index], before.parameters[(size_t) index]) << id << " is kept";
        }
        ++index;
    }
    // An ID in the map that no parameter has would never be found, and this count would then fall
    // short.
    EXPECT_EQ (found, (int) listed.size()) << "every listed ID exists";

    // Every one of the 4 x 4096 words returns to the default step word.
    for (int lane = 0; lane < 4; ++lane)
        for (int i = 0; i < wordsPerLane; ++i)
            ASSERT_EQ (after.steps[(size_t) (lane * wordsPerLane + i)], defaultStepWord)
                << "lane " << lane << " word " << i;
    // Word 123 stands for any word, since all are the default: it unpacks to note 36, inactive,
    // gate 82.
    const auto step = unpackStepWord (after.steps[123]);
    EXPECT_EQ (step.note, 36);
    EXPECT_FALSE (step.active);
    EXPECT_EQ (step.gate, 82);
    EXPECT_EQ (after.laneSettings, before.laneSettings) << "root, scale and style stay";

    // Both layers' sample paths become empty strings.
    EXPECT_EQ (after.samplePaths, (std::vector<std::string>{ "", "" })) << "both layers emptied";
    EXPECT_TRUE (after.curves == defaultCurves()) << "every drawn curve back to its default shape";
}

//==============================================================================
TEST (PresetManagerFactory, IndexesOutsideTheListApplyTheInitPatchOrTheLastPreset)
{
    struct Case
    {
        int seed;
        std::function<void (PresetManager&)> reference;
        int indexes[2]; // each must do what the reference does
    };
    // Three identically scrambled instances take the reference call and the two indexes: 0 and -5
    // must act as INIT, while 201 and 1000 must act as preset 200.
    const Case cases[] = {
        { 5, [] (PresetManager& m) { m.loadInitPatch(); }, { 0, -5 } },
        { 6, [] (PresetManager& m) { m.applyFactoryPreset (200); }, { 201, 1000 } },
    };

    for (const auto& c : cases)
    {
        TarnwellAudioProcessor reference, first, second;
        // The same seed for all three, so any difference afterwards comes from the calls alone.
        for (auto* p : { &reference, &first, &second })
            scramble (*p, c.seed);

        c.reference (reference.presetManager);
        first.presetManager.applyFactoryPreset (c.indexes[0]);
        second.presetManager.applyFactoryPreset (c.indexes[1]);

        const auto expected = Fingerprint::of (reference);
        expected.expectEqual (Fingerprint::of (first), "index " + std::to_string (c.indexes[0]));
        expected.expectEqual (Fingerprint::of (second), "index " + std::to_string (c.indexes[1]));
    }
}

TEST (PresetManagerFactory, APresetSoundsTheSameWhateverCameBefore)
{
    // Two very different histories: every parameter random, or the INIT patch,
    // another factory preset and a transposed lane 1. Afterwards every parameter
    // agrees, except the stopped lanes' timing and pattern selection, which stay
    // as the user left them.
    TarnwellAudioProcessor a, b;
    // Both instances are the same class, so this list's order indexes both fingerprints.
    const auto& parameters = a.getParameters();

    for (int n = 1; n <= FactoryPresets::numPresets; ++n)
    {
        scramble (a, n);
        b.presetManager.loadInitPatch();
        // 201 - n picks a different earlier preset for b each round, e.g. 200 before preset 1 and
        // 101 before preset 100.
        b.presetManager.applyFactoryPreset (201 - n);
        // A lane-1 transpose that preset n must overwrite, and a lane-1 host sync that, being a
        // timing parameter, it must keep.
        b.presetManager.setParameterValue ("transpose", 7.0f);
        b.presetManager.setParameterValue ("hostSync", 1.0f);

        const auto priorA = Fingerprint::of (a);
        const auto priorB = Fingerprint::of (b);
        a.presetManager.applyFactoryPreset (n);
        b.presetManager.applyFactoryPreset (n);
        const auto afterA = Fingerprint::of (a), afterB = Fingerprint::of (b);

        for (size_t i = 0; i < (size_t) parameters.size(); ++i)
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i])->getParameterID();
            // Timing parameters must keep each instance's own earlier value, so a and b are each
            // compared with themselves, not with each other.
            if (isLaneTimingParameter (id))
            {
                EXPECT_EQ (afterA.parameters[i], priorA.parameters[i]) << "preset " << n << " keeps " << id;
                EXPECT_EQ (afterB.parameters[i], priorB.parameters[i]) << "preset " << n << " keeps " << id;
            }
            else
            {
                EXPECT_NEAR (afterA.parameters[i], afterB.parameters[i], 1e-6f) << "preset " << n << " " << id;
            }
        }
        EXPECT_TRUE (afterA.curves == afterB.curves) << "preset " << n;
        // Stops at the first preset with a difference, so a shared cause does not repeat a failure
        // for every later preset.
        if (HasFailure())
            break;
    }
}

TEST (PresetManagerFactory, KeepsPatternsAndSamplesButStopsTheLanes)
{
    TempFolder temp;
    TarnwellAudioProcessor p;
    scramble (p, 21);
    juce::String error;
    // Only the second layer gets a sample; the sample paths must be the same before and after.
    ASSERT_TRUE (
        p.engine.getDadorarSampler (true).loadSample (writeTone (temp.file ("b.wav"), 330.0).getFullPathName(), error));
    // All four lanes are started, so the check below shows the preset stopping them.
    for (const char* id : { "sequencerOn", "sequencer2On", "sequencer3On", "sequencer4On" })
        p.presetManager.setParameterValue (id, 1.0f);

    const auto before = Fingerprint::of (p);
    // Steps, lane settings and sample paths stay, while curves return to their defaults and every
    // lane is stopped.
    p.presetManager.applyFactoryPreset (57);
    const auto after = Fingerprint::of (p);

    EXPECT_TRUE (after.steps == before.steps);
    EXPECT_EQ (after.laneSettings, before.laneSettings);
    EXPECT_EQ (after.samplePaths, before.samplePaths);
    EXPECT_TRUE (after.curves == defaultCurves());
    for (const char* id : { "sequencerOn", "sequencer2On", "sequencer3On", "sequencer4On" })
        EXPECT_EQ (plain (p, id), 0.0f) << id;

    // The catalogue's worked examples, through the real parameters.
    p.presetManager.applyFactoryPreset (1);
    EXPECT_NEAR (plain (p, "cutoff"), 420.0f, 0.01f);
    EXPECT_NEAR (plain (p, "resonance"), 0.3f, 1e-4f);
    EXPECT_EQ (plain (p, "wavetable"), 157.0f);
    EXPECT_EQ (plain (p, "driveOn"), 0.0f);
    p.presetManager.applyFactoryPreset (88);
    EXPECT_EQ (plain (p, "fx1Type"), 94.0f);
    EXPECT_EQ (plain (p, "fx2On"), 1.0f);
    EXPECT_EQ (plain (p, "fx2Type"), 23.0f);
    EXPECT_EQ (plain (p, "fx3On"), 0.0f);
}

TEST (PresetManagerFactory, PlaysAtItsOwnPitchAfterATransposedLane)
{
    // A preset heard after a lane-1 transpose of an octave: a MIDI A3 must sound
    // at 220 Hz, not 440 Hz.
    ProcessorHarness h (48000.0);
    // Lane 1 is transposed an octave up before the preset is applied, so the preset has to clear
    // it.
    h.set ("transpose", 12.0f);
    h.processor->presetManager.applyFactoryPreset (1);
    h.engine().reset();

    // Renders 24000 samples, half a second at 48 kHz, in 512-sample blocks, with note 57 starting
    // at sample 0.
    const auto out = h.render (24000, 512, { { 0, noteOn (57) } });
    ASSERT_TRUE (allFinite (out.left));
    // Pitch is measured from sample 9600 (0.2 s) to the end, searching 60 to 1000 Hz. The expected
    // 440 * 2^((57 - 69) / 12) is 220 Hz, within 4 Hz, while a carried-over transpose would give
    // 440 Hz.
    const auto hz = estimatePitch (out.left, 9600, 24000, 48000.0, 60.0, 1000.0);
    EXPECT_NEAR (hz, 440.0 * std::exp2 ((57 - 69) / 12.0), 4.0) << "A3, an octave below A4";
}

//==============================================================================
class PresetFiles : public ::testing::Test
{
protected:
    // Each test makes its files here; listing() later shows which names remain.
    TempFolder temp;
    TarnwellAudioProcessor source;

    /** Saves the scrambled source, with a sample on each layer, and returns the file. */
    juce::File saveSource (const juce::String& name = "full.tarnwell")
    {
        // Seed 31; targets use other seeds, so a load that changed nothing would not match the
        // source.
        scramble (source, 31);
        juce::String error;
        EXPECT_TRUE (source.engine.getDadorarSampler (false).loadSample (
            writeTone (temp.file ("one.wav"), 110.0).getFullPathName(), error))
            << error;
        EXPECT_TRUE (source.engine.getDadorarSampler (true).loadSample (
            writeTone (temp.file ("two.wav"), 165.0).getFullPathName(), error))
            << error;

        const auto file = temp.file (name);
        EXPECT_TRUE (source.presetManager.savePresetFile (file, error));
        // A successful save must also leave the error text empty.
        EXPECT_TRUE (error.isEmpty()) << error;
        return file;
    }
};

TEST_F (PresetFiles, RoundTripRestoresTheWholeInstrument)
{
    const auto file = saveSource();

    TarnwellAudioProcessor target;
    scramble (target, 32);
    // The error text starts out non-empty to show that a successful load clears it.
    juce::String error = "stale";
    ASSERT_TRUE (target.presetManager.loadPresetFile (file, error));
    EXPECT_TRUE (error.isEmpty());
    // Every part of the target, down to 1e-6 in parameter values, must equal the source.
    Fingerprint::of (source).expectEqual (Fingerprint::of (target), "round trip", 1e-6f);

    // A second save over the first replaces it.
    source.presetManager.setParameterValue ("cutoff", 2345.0f);
    ASSERT_TRUE (source.presetManager.savePresetFile (file, error)) << error;
    ASSERT_TRUE (target.presetManager.loadPresetFile (file, error)) << error;
    EXPECT_NEAR (plain (target, "cutoff"), 2345.0f, 0.01f);
    // Only the preset and the two tones remain, so the save leaves no temporary file beside its
    // target.
    EXPECT_EQ (temp.listing(), (std::set<std::string>{ "full.tarnwell", "one.wav", "two.wav" }))
        << "no temporary file remains";
}

TEST_F (PresetFiles, FileIsLineFeedXmlWithTheIdentifyingRoot)
{
    const auto text = readText (saveSource());

    EXPECT_FALSE (text.containsChar ('\r'));
    // More than 100000 characters over more than 16000 lines show that the lanes' steps are all
    // written out, spread over many lines.
    EXPECT_GT (text.length(), 100000) << "every step of every lane is written";
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")) << text.substring (0, 80);
    // After the declaration, the first element must be the identifying root.
    EXPECT_TRUE (text.fromFirstOccurrenceOf ("?>", false, false).trimStart().startsWith ("<ORX58TarnwellPreset "));
    EXPECT_GT (juce::StringArray::fromLines (text).size(), 16000);

    // Root attributes in their order, then the state as the only child.
    const int pluginIdAt = text.indexOf ("pluginId=\"ORX58_TARN_WELL\"");
    const int versionAt = text.indexOf ("schemaVersion=\"9\"");
    const int pluginVersionAt = text.indexOf (juce::String ("pluginVersion=\"") + JucePlugin_VersionString + "\"");
    const int productAt = text.indexOf ("productName=\"KELSTRON\"");
    const int stateAt = text.indexOf ("<TarnwellState");
    // Each position must be found (above 0), and they must rise in the order pluginId,
    // schemaVersion, pluginVersion, productName, then the state element.
    EXPECT_TRUE (0 < pluginIdAt && pluginIdAt < versionAt && versionAt < pluginVersionAt && pluginVersionAt < productAt
                 && productAt < stateAt);

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // The root holds exactly one element, the state, which in turn carries the sequencer,
    // modulation-shape and both sampler sections.
    EXPECT_EQ (xml->getNumChildElements(), 1);
    for (const char* child : { "SequencersState", "ModulationShapeState", "Dadorar1State", "Dadorar2State" })
        EXPECT_NE (xml->getChildElement (0)->getChildByName (child), nullptr) << child;
}

TEST_F (PresetFiles, SavingGivesTheTargetThePresetExtension)
{
    struct Case
    {
        const char* requested;
        const char* written;
    };
    // An extension other than the preset's is replaced, the preset's own is kept whatever its
    // case, and a name with extra dots keeps them.
    const Case cases[] = { { "bass", "bass.tarnwell" },
                           { "bass.xml", "bass.tarnwell" },
                           { "BASS.TARNWELL", "BASS.TARNWELL" },
                           { "acid.v2.tarnwell", "acid.v2.tarnwell" } };
    for (const auto& c : cases)
    {
        // Each case saves into its own folder that does not yet exist, so the listing holds only
        // what this save wrote.
        const auto folder = temp.file (juce::String ("case-") + c.requested);
        juce::String error;
        ASSERT_TRUE (source.presetManager.savePresetFile (folder.getChildFile (c.requested), error)) << error;

        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator (folder.getFullPathName().toStdString()))
            names.insert (entry.path().filename().string());
        EXPECT_EQ (names, (std::set<std::string>{ c.written })) << c.requested;
    }
}

TEST_F (PresetFiles, SavingCreatesMissingFoldersAndReportsOnesItCannot)
{
    juce::String error;
    // The two missing folder levels, a and b, must be created on the way.
    const auto nested = temp.file ("a").getChildFile ("b").getChildFile ("deep.tarnwell");
    ASSERT_TRUE (source.presetManager.savePresetFile (nested, error)) << error;
    EXPECT_TRUE (nested.existsAsFile());

    // A regular file where a folder would have to be.
    ASSERT_TRUE (temp.file ("plain").replaceWithText ("x"));
    const auto blocked = temp.file ("plain").getChildFile ("sub").getChildFile ("p.tarnwell");
    EXPECT_FALSE (source.presetManager.savePresetFile (blocked, error));
    // The message names the folder that could not be made, then the file standing where a folder
    // would have to be.
    EXPECT_EQ (error, "Could not create preset folder: " + blocked.getParentDirectory().getFullPathName()
                          + "\nA file is in the way: " + temp.file ("plain").getFullPathName() + " is not a folder.");
}

TEST_F (PresetFiles, AFailedWriteKeepsThePreviousFile)
{
    const auto file = saveSource ("keep.tarnwell");
    juce::MemoryBlock original;
    ASSERT_TRUE (file.loadFileAsData (original));
    // Over 1 MiB, far above the 64 KiB limit set below, so the new save cannot complete.
    ASSERT_GT (original.getSize(), 1u << 20);

    source.presetManager.setParameterValue ("cutoff", 99.0f);
    juce::String error;

    {
        // A full disk, as the kernel reports it: writes past 64 KiB fail with
        // EFBIG for the rest of this block.
        rlimit saved{};
        ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
        // SIGXFSZ is ignored, so writing past the limit fails with an error instead of ending the
        // process.
        const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered; the hard limit stays, so the saved values can be put
        // back.
        limited.rlim_cur = 64 * 1024;
        ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

        const bool saved_ok = source.presetManager.savePresetFile (file, error);

        // The limit and the handler are restored before any check, so nothing reported below
        // leaves them changed for later tests.
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, oldHandler);
        EXPECT_FALSE (saved_ok);
    }

    EXPECT_EQ (error, "Could not write preset: " + file.getFullPathName()
                          + "\nThe file would be larger than this system allows.");
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    // Byte for byte: the failed save left the earlier preset in place.
    EXPECT_TRUE (after == original) << "the previous preset is intact";
    EXPECT_EQ (temp.listing(), (std::set<std::string>{ "keep.tarnwell", "one.wav", "two.wav" }))
        << "no temporary file remains";

    // A folder with contents standing at the target's name is never replaced.
    const auto folderTarget = temp.file ("taken.tarnwell");
    ASSERT_TRUE (folderTarget.createDirectory().wasOk());
    ASSERT_TRUE (folderTarget.getChildFile ("inside.txt").replaceWithText ("keep"));
    // The folder is not empty, so a save that removed it first would lose inside.txt.
    EXPECT_FALSE (source.presetManager.savePresetFile (folderTarget, error));
    EXPECT_EQ (error, "Could not write preset: " + folderTarget.getFullPathName() + " is a folder.");
    EXPECT_TRUE (folderTarget.getChildFile ("inside.txt").existsAsFile());
}

TEST_F (PresetFiles, RejectedFilesLeaveTheInstrumentUnchanged)
{
    const auto good = readText (saveSource ("good.tarnwell"));
    ASSERT_TRUE (good.contains ("schemaVersion=\"9\""));

    const auto withText = [this] (const char* name, const juce::String& text)
    {
        const auto file = temp.file (name);
        writeText (file, text);
        return file;
    };

    const auto withBytes = [this] (const char* name, const std::string& bytes)
    {
        const auto file = temp.file (name);
        writeBytes (file, bytes);
        return file;
    };

    // A byte that is never part of UTF-8, inside an attribute value.
    auto invalidUtf8 = good.toStdString();
    const auto namePosition = invalidUtf8.find ("KELSTRON\"");
    ASSERT_NE (namePosition, std::string::npos);
    // The 0xFF byte goes right after the eight letters of the product name, before its closing
    // quote, which makes that attribute value invalid UTF-8.
    invalidUtf8.insert (namePosition + 8, 1, '\xff');

    const auto deep = [&]
    {
        // A valid root over 200 nested elements, which must be refused as incompatible.
        juce::String s = "<ORX58TarnwellPreset pluginId=\"ORX58_TARN_WELL\" schemaVersion=\"9\">";
        for (int i = 0; i < 200; ++i)
            s << "<a>";
        for (int i = 0; i < 200; ++i)
            s << "</a>";
        return s + "</ORX58TarnwellPreset>";
    }();

    const auto stateAt = good.indexOf ("<TarnwellState");
    const auto folder = temp.file ("folder.tarnwell");
    folder.createDirectory();
    const auto missing = temp.file ("missing.tarnwell");

    const auto oversized = temp.file ("huge.tarnwell");
    oversized.create();
    // resize_file makes the file one byte over maxStateBytes without writing any contents.
    std::filesystem::resize_file (oversized.getFullPathName().toStdString(), maxStateBytes + 1);

    const auto fifo = temp.file ("pipe.tarnwell");
    // A named pipe; opening it for reading waits for a writer, so the loader has to refuse it by
    // its type for this test to end.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const juce::String incompatible = "This is not a compatible KELSTRON preset.";
    const juce::String version = "Unsupported KELSTRON preset schema version: ";

    struct Case
    {
        juce::File file;
        juce::String expected;
    };
    // Each case pairs a file with the exact message. A null File gives an empty path, and a
    // missing schemaVersion reads as 0. 4294967305 is 2^32 + 9 and must be reported whole rather
    // than wrapped to the supported 9. Another element ahead of the state is refused by its type.
    const Case cases[] = {
        { missing, "Preset file does not exist: " + missing.getFullPathName() },
        { folder, "Preset file is a folder: " + folder.getFullPathName() },
        { juce::File(), "Preset file does not exist: " },
        { withText ("good.xml", good),
          "KELSTRON presets currently use the legacy .tarnwell extension for backward compatibility." },
        { withText ("text.tarnwell", "just some words"), incompatible },
        { withText ("empty.tarnwell", ""), incompatible },
        { withText ("root.tarnwell", good.replace ("ORX58TarnwellPreset", "OtherPreset")), incompatible },
        { withText ("deep.tarnwell", deep), incompatible },
        { withBytes ("utf8.tarnwell", invalidUtf8), incompatible },
        { oversized, "Preset file is too large: " + oversized.getFullPathName() },
        { fifo, "Preset file is not a regular file: " + fifo.getFullPathName() },
        { withText ("lower.tarnwell", good.replace ("ORX58_TARN_WELL", "orx58_tarn_well")),
          "Preset belongs to a different instrument." },
        { withText ("noid.tarnwell", good.replace ("pluginId=\"ORX58_TARN_WELL\"", "")),
          "Preset belongs to a different instrument." },
        { withText ("v0.tarnwell", good.replace ("schemaVersion=\"9\"", "")), version + "0" },
        { withText ("v1.tarnwell", good.replace ("schemaVersion=\"9\"", "schemaVersion=\"1\"")), version + "1" },
        { withText ("v10.tarnwell", good.replace ("schemaVersion=\"9\"", "schemaVersion=\"10\"")), version + "10" },
        { withText ("vwrap.tarnwell", good.replace ("schemaVersion=\"9\"", "schemaVersion=\"4294967305\"")),
          version + "4294967305" },
        { withText ("nochild.tarnwell", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<ORX58TarnwellPreset pluginId=\"ORX58_TARN_WELL\" schemaVersion=\"9\"/>\n"),
          "Preset contains no plugin state." },
        { withText ("first.tarnwell", good.substring (0, stateAt) + "<OtherState/>\n" + good.substring (stateAt)),
          "Preset state type does not match this KELSTRON build." },
    };

    TarnwellAudioProcessor target;
    scramble (target, 33);
    // Scrambled with its own seed; after every refusal, its fingerprint must still match this
    // snapshot.
    const auto before = Fingerprint::of (target);

    sweepInputs (cases,
                 [&target] (const Case& c, const auto&)
                 {
                     // Each refusal must replace the stale text with its own message.
                     juce::String error = "stale";
                     EXPECT_FALSE (target.presetManager.loadPresetFile (c.file, error)) << c.file.getFileName();
                     EXPECT_EQ (error, c.expected) << c.file.getFileName();
                 });
    before.expectEqual (Fingerprint::of (target), "after the rejected files");
}

TEST_F (PresetFiles, SavingThroughLinksWritesTheFilesTheyName)
{
    namespace fs = std::filesystem;
    const auto path = [] (const juce::File& f) { return fs::path (f.getFullPathName().toStdString()); };
    juce::String error;

    const auto real = saveSource ("real.tarnwell");
    const auto other = temp.file ("elsewhere");
    // The folder starts empty, so the absolute and dangling links point at files that do not exist
    // before their save.
    ASSERT_TRUE (other.createDirectory().wasOk());

    struct Case
    {
        const char* link;
        fs::path pointsTo;
        juce::File written;
    };
    // A relative link to an existing preset, an absolute and a dangling link to files not yet
    // written, and a link to a link that resolves to real.tarnwell.
    const Case cases[] = {
        { "relative.tarnwell", "real.tarnwell", real },
        { "absolute.tarnwell", path (other.getChildFile ("kept.tarnwell")), other.getChildFile ("kept.tarnwell") },
        { "dangling.tarnwell", "elsewhere/new.tarnwell", other.getChildFile ("new.tarnwell") },
        { "chain.tarnwell", "relative.tarnwell", real },
    };

    float cutoff = 300.0f;
    for (const auto& c : cases)
    {
        const auto link = temp.file (c.link);
        fs::create_symlink (c.pointsTo, path (link));
        // Cutoff rises by 100 before each save, 400 to 700, so each check shows that this save,
        // not an earlier one, reached the named file.
        source.presetManager.setParameterValue ("cutoff", cutoff += 100.0f);

        ASSERT_TRUE (source.presetManager.savePresetFile (link, error)) << c.link << ": " << error;
        // The link itself must stay a link with its original target rather than be replaced by a
        // regular file.
        EXPECT_TRUE (fs::is_symlink (fs::symlink_status (path (link)))) << c.link << ": the link stays";
        EXPECT_EQ (fs::read_symlink (path (link)), c.pointsTo) << c.link;

        TarnwellAudioProcessor target;
        ASSERT_TRUE (target.presetManager.loadPresetFile (c.written, error)) << c.link << ": " << error;
        EXPECT_NEAR (plain (target, "cutoff"), cutoff, 0.01f) << c.link << ": the named file holds the new save";
    }

    // A loop of links names no file.
    const auto loopA = temp.file ("a.tarnwell"), loopB = temp.file ("b.tarnwell");
    fs::create_symlink ("b.tarnwell", path (loopA));
    fs::create_symlink ("a.tarnwell", path (loopB));
    // Each of the two links names the other, so resolving either never reaches a file.
    EXPECT_FALSE (source.presetManager.savePresetFile (loopA, error));
    EXPECT_EQ (error,
               "Could not write preset: " + loopA.getFullPathName() + "\nIts symbolic links lead round in a loop.");

    // An empty folder at the target is reported, not replaced.
    const auto folder = temp.file ("empty.tarnwell");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    EXPECT_FALSE (source.presetManager.savePresetFile (folder, error));
    EXPECT_EQ (error, "Could not write preset: " + folder.getFullPathName() + " is a folder.");
    // The empty folder must still be there after the refused save.
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (PresetFiles, AnUnreadablePresetSaysSo)
{
    const auto file = saveSource ("locked.tarnwell");
    // Mode 0 takes every permission off the saved preset.
    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    // The tests may run as root, who reads any file: this thread gives up its
    // file-system identity (and with it the override of file permissions).
    const auto previous = setfsuid (65534);
    // A plain open is used as a probe; if the file is still readable under this identity, the load
    // is not attempted.
    const bool readable = std::ifstream (file.getFullPathName().toStdString()).good();

    TarnwellAudioProcessor target;
    juce::String error;
    const bool loaded = readable ? false : target.presetManager.loadPresetFile (file, error);
    // setfsuid returns the previous identity, which is restored before the skip or any check so
    // the rest of the run keeps its own.
    setfsuid ((uid_t) previous);

    if (readable)
        GTEST_SKIP() << "cannot make a file unreadable here";
    EXPECT_FALSE (loaded);
    EXPECT_EQ (error, "Preset file cannot be read: " + file.getFullPathName());
}

TEST_F (PresetFiles, NonFiniteParameterValuesFallBackToTheDefault)
{
    const auto good = readText (saveSource());
    // 19 is the length of id="cutoff" value=, so start points at the value's first character.
    // indexOf's -1 on a miss would give 18, which the next line rejects.
    const auto start = good.indexOf ("id=\"cutoff\" value=\"") + 19;
    ASSERT_GT (start, 19);
    const auto end = good.indexOfChar (start, '"');
    const auto file = temp.file ("nan.tarnwell");
    writeText (file, good.substring (0, start) + "nan" + good.substring (end));

    TarnwellAudioProcessor target;
    // A non-default cutoff is set first, so the check shows a fall back to the layout default of
    // 850 rather than the value held before.
    target.presetManager.setParameterValue ("cutoff", 5000.0f);
    juce::String error;
    ASSERT_TRUE (target.presetManager.loadPresetFile (file, error)) << error;
    const auto cutoff = plain (target, "cutoff");
    EXPECT_TRUE (std::isfinite (cutoff));
    EXPECT_NEAR (cutoff, 850.0f, 0.01f) << "the layout default";
    // Only the damaged value falls back, while the other parameters still load from the file.
    EXPECT_NEAR (plain (target, "resonance"), plain (source, "resonance"), 1e-4f) << "the rest still loads";
}

TEST_F (PresetFiles, OlderVersionsStopAndClearLanesTwoToFour)
{
    // Saved once by saveSource for the scrambled state, then saved again below after every lane
    // and its host sync are switched on.
    const auto v9 = saveSource ("v9.tarnwell");
    for (const char* id : { "sequencerOn", "sequencer2On", "sequencer3On", "sequencer4On", "hostSync", "hostSync2",
                            "hostSync3", "hostSync4" })
        source.presetManager.setParameterValue (id, 1.0f);
    juce::String error;
    ASSERT_TRUE (source.presetManager.savePresetFile (v9, error)) << error;
    const auto v8 = temp.file ("v8.tarnwell");
    // The same text, with only the schema version changed to 8.
    writeText (v8, readText (v9).replace ("schemaVersion=\"9\"", "schemaVersion=\"8\""));

    TarnwellAudioProcessor target;
    scramble (target, 34);
    ASSERT_TRUE (target.presetManager.loadPresetFile (v8, error)) << error;

    const auto loaded = Fingerprint::of (target), saved = Fingerprint::of (source);
    // Lane 1's 4096 words match the source's, and every word of lanes 2 to 4 is the default.
    EXPECT_TRUE (std::equal (loaded.steps.begin(), loaded.steps.begin() + wordsPerLane, saved.steps.begin()))
        << "lane 1 holds the file's steps";
    for (size_t i = wordsPerLane; i < loaded.steps.size(); ++i)
        ASSERT_EQ (loaded.steps[i], defaultStepWord) << "lanes 2-4 cleared, word " << i;
    EXPECT_EQ (loaded.laneSettings, saved.laneSettings) << "root, scale and style as loaded";

    // Lane 1 keeps its switches from the file, while lanes 2 to 4 are stopped and their host sync
    // is off.
    EXPECT_EQ (plain (target, "sequencerOn"), 1.0f);
    EXPECT_EQ (plain (target, "hostSync"), 1.0f);
    for (const char* id : { "sequencer2On", "sequencer3On", "sequencer4On", "hostSync2", "hostSync3", "hostSync4" })
        EXPECT_EQ (plain (target, id), 0.0f) << id;

    // The same file as version 9 keeps all four lanes.
    ASSERT_TRUE (target.presetManager.loadPresetFile (v9, error)) << error;
    // Loaded as version 9, all four lanes' steps match the source.
    EXPECT_TRUE (Fingerprint::of (target).steps == saved.steps);
    EXPECT_EQ (plain (target, "sequencer4On"), 1.0f);
}

TEST_F (PresetFiles, TextEditorEncodingsStillLoad)
{
    // A preset re-saved by a text editor: with a UTF-8 byte-order mark, or as
    // UTF-16 little-endian with its mark.
    const auto text = readText (saveSource());

    const auto withMark = temp.file ("mark.tarnwell");
    // The UTF-8 mark is put in front of the unchanged text.
    writeBytes (withMark, "\xEF\xBB\xBF" + text.toStdString());

    const auto wide = temp.file ("wide.tarnwell");
    std::string utf16 = "\xFF\xFE";
    // After the little-endian mark, each UTF-16 code unit is written low byte first, up to the
    // terminating zero.
    for (auto* p = text.toUTF16().getAddress(); *p != 0; ++p)
        utf16 += { (char) (*p & 0xFF), (char) (*p >> 8) };
    writeBytes (wide, utf16);

    for (const auto& file : { withMark, wide })
    {
        TarnwellAudioProcessor target;
        juce::String error;
        ASSERT_TRUE (target.presetManager.loadPresetFile (file, error)) << file.getFileName() << ": " << error;
        // Both encodings must restore exactly what the source saved.
        Fingerprint::of (source).expectEqual (Fingerprint::of (target), file.getFileName().toStdString(), 1e-6f);
    }
}
