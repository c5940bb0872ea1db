// Renders a set of scenes and compares them bit for bit with fingerprints
// recorded from the engine itself.
//
// The recorded numbers are the engine's own output on purpose: they are no
// statement about what the sound should be, only a pin that keeps it unchanged
// while code is reshaped. A change of sound that is meant (a DSP fix, say) is
// re-recorded: run
//     TARNWELL_PRINT_GOLDEN=1 build/tests/tarnwell_tests --gtest_filter='GoldenRender*'
// and paste the printed table over goldenTable below (the test also passes
// while printing, so one run gives the whole table).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "engine/dadorar/DadorarSampleData.h"
#include "engine/sequencer/StepWord.h"
#include "support/ProcessorHarness.h"

using namespace tarnwell;
using namespace tarnwell::test;

namespace
{
/** A 64-bit FNV-1a hash of the bit patterns of both channels, plus the bit
    patterns of two samples for a readable first clue when a scene differs. */
struct Fingerprint
{
    // The FNV-1a hash runs over every sample, alternating left and right frame by frame, so a
    // single changed bit anywhere almost surely changes it.
    uint64_t hash = 0;
    // These hold the raw float bits of left[size / 2] and of the last right sample. Both stay zero
    // for an empty render.
    uint32_t middleLeft = 0, lastRight = 0;

    // The defaulted equality compares the hash and both sample patterns, so EXPECT_EQ fails when
    // any one of the three differs.
    bool operator== (const Fingerprint&) const = default;
};

// The test looks rows up by name, so the order of rows does not matter, but a row's scene name
// must match Scene::name exactly.
struct Golden
{
    const char* scene;
    Fingerprint print;
};

// clang-format off
const Golden goldenTable[] = {
    { "defaults_midi", { 0x2adb49c1273195a9ull, 0x3e31a8d4u, 0x3a9402e8u } },
    { "init_midi", { 0x7250af31089de70dull, 0x241dbc7fu, 0x000000d1u } },
    { "init_midi_block333", { 0x7250af31089de70dull, 0x241dbc7fu, 0x000000d1u } },
    { "lane1", { 0xf58f91d0b60918adull, 0x3da5973fu, 0x3d1c3e78u } },
    { "lanes_busy_all_modes", { 0x789cad151cd21079ull, 0xbba21b7du, 0x3deb667au } },
    { "lane1_busy_with_midi", { 0xc3c458a848220011ull, 0x3e117d29u, 0x3aec190eu } },
    { "filter_model_0", { 0x2d1e052463e53e79ull, 0x3cc723a4u, 0x3d606e03u } },
    { "filter_model_1", { 0xf39d78440c3c14b1ull, 0x3da3a8dau, 0x3e1bda83u } },
    { "filter_model_2", { 0xd19fa7a541742191ull, 0x3cc57d9eu, 0x3d6208ceu } },
    { "filter_model_3", { 0x3795087170bb72e1ull, 0x3d0b5aefu, 0x3da0626du } },
    { "filter_model_4", { 0x976a8358a37fa4adull, 0xbbbc8abfu, 0xbb5e0dc2u } },
    { "filter_model_5", { 0xfb90d926aff9d521ull, 0x3d87d60du, 0x3e0a69bdu } },
    { "filter_model_6", { 0x99b5bf19e8d64a09ull, 0xbbab62d3u, 0xbbd2892cu } },
    { "filter_model_7", { 0xe496ea4cba4dddddull, 0x3d894f5cu, 0x3e097c13u } },
    { "filter_model_8", { 0x19226a94bb5a6d65ull, 0x3e35f675u, 0x3e636686u } },
    { "filter_model_9", { 0x4f5534d13aaec229ull, 0x3c68702fu, 0x3d1c0dfbu } },
    { "distortion_0", { 0x529f307c92f17a45ull, 0x3d979be3u, 0x3e04c836u } },
    { "distortion_1", { 0x23b6250c14c445edull, 0x3dc7bb39u, 0x3e0b23b5u } },
    { "distortion_2", { 0x0b32c8fc17e2e001ull, 0x3dc351b9u, 0x3e0a14dbu } },
    { "distortion_3", { 0x352a285387eb3c4dull, 0x3db9f76bu, 0x3e05057au } },
    { "distortion_4", { 0xd2ad102c1e3b4f09ull, 0x3dae5ec6u, 0x3df46d15u } },
    { "distortion_5", { 0x2a5d44a8c2dceb35ull, 0xbd65311au, 0x3dbff5d9u } },
    { "distortion_6", { 0x4ed4e397ae358cb9ull, 0x3d9806dbu, 0x3dd630bbu } },
    { "distortion_7", { 0x169186a34ee854e1ull, 0x3dc1194fu, 0x3e094315u } },
    { "distortion_8", { 0xc66d24bd6af3d489ull, 0x3db7386bu, 0x3dffce96u } },
    { "distortion_9", { 0xd1244d052ccc5e75ull, 0x3d9b05a5u, 0x3dda338bu } },
    { "effects_post_and_routed", { 0x230f74c2663b5b6bull, 0x3bf062d9u, 0xbbb72598u } },
    { "effects_types_0", { 0x66bbece5d57002b0ull, 0x3ced504cu, 0x3dbf92b8u } },
    { "effects_types_30", { 0x1da1938071e11251ull, 0x3c8b1a14u, 0x3cf9626cu } },
    { "effects_types_60", { 0x22d5463d8f03ff69ull, 0x3d9a5299u, 0x3e0a09adu } },
    { "effects_types_90", { 0xde22954d246ff8c9ull, 0xbd215886u, 0x3e269594u } },
    { "dadorar_plain_and_granular", { 0x8e944b24e6791352ull, 0xbd9110ccu, 0x3cd28264u } },
    { "modulation_routed", { 0x27f59185f6aedccdull, 0x3e59e99bu, 0x3b47c6b3u } },
    { "oscillators_unison_macros", { 0x1752b834af630bfbull, 0x3db5d996u, 0x3c1321c3u } },
    { "preset_1", { 0xe7d740613472ad61ull, 0x3d8b1072u, 0xb9d7f45au } },
    { "preset_23", { 0xebe59a9ffd33c2e1ull, 0x3d981d2du, 0xb97f7b0au } },
    { "preset_57", { 0xa6719cd19d7954e9ull, 0xbe040520u, 0xba20ca46u } },
    { "preset_88", { 0x9ead74957e634314ull, 0x3c9df610u, 0x3c87ed53u } },
    { "preset_119", { 0x275efe9106d62b25ull, 0x3e26eaf8u, 0x3b7156b6u } },
    { "preset_146", { 0x1c41cbb638b22f35ull, 0x3d8fb458u, 0xbd243600u } },
    { "preset_173", { 0x514426b849c48283ull, 0x3e237194u, 0x3c0d36e4u } },
    { "preset_200", { 0xb6d9b1aa8e35af01ull, 0x3d93abe1u, 0x3d954c78u } },
};
// clang-format on

Fingerprint fingerprintOf (const ProcessorHarness::Render& r)
{
    uint64_t h = 0xcbf29ce484222325ull;
    auto add = [&h] (float v)
    {
        // bit_cast hashes the exact IEEE pattern, so 0.0 and -0.0, or two NaNs with different
        // payloads, count as different output, which a float comparison would not.
        auto bits = std::bit_cast<uint32_t> (v);
        // Bytes go in lowest first: for the bits 0x11223344, the hash takes 0x44, 0x33, 0x22 and
        // then 0x11.
        for (int i = 0; i < 4; ++i)
        {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    };
    // r.right is read at every index of r.left, so a render must hold two channels of equal
    // length. Interleaving means that swapping the channels changes the hash.
    for (size_t i = 0; i < r.left.size(); ++i)
    {
        add (r.left[i]);
        add (r.right[i]);
    }
    Fingerprint f;
    f.hash = h;
    // This guards the empty render, where size() / 2 and back() would have no element to read; the
    // clue fields then stay zero.
    if (! r.left.empty())
    {
        // For 48000 samples the middle sample is index 24000; an odd length rounds down.
        f.middleLeft = std::bit_cast<uint32_t> (r.left[r.left.size() / 2]);
        f.lastRight = std::bit_cast<uint32_t> (r.right.back());
    }
    return f;
}

using Events = std::vector<std::pair<int, juce::MidiMessage>>;

/** An overlapping line with plain and accented notes, so legato, glide and
    accent all play. */
Events midiLine()
{
    // Positions are sample offsets from the start of the render. Note 43 starts 200 samples before
    // note 36 ends, and note 41 starts 100 samples before note 48 ends, so there are two overlaps.
    // Velocities run from 64 up to 127.
    return { { 0, noteOn (36, 100) },     { 5000, noteOn (43, 64) },  { 5200, noteOff (36) },  { 11000, noteOff (43) },
             { 13000, noteOn (48, 127) }, { 19000, noteOn (41, 90) }, { 19100, noteOff (48) }, { 27000, noteOff (41) },
             { 30000, noteOn (60, 110) }, { 38000, noteOff (60) } };
}

/** A generated two-channel sample: a decaying chord with a noise burst, so
    stereo width, grains and envelope all have something to work on. */
std::shared_ptr<const DadorarSampleData> generatedSample()
{
    // Each call builds a new object with the same content, so two callers never share one buffer.
    auto data = std::make_shared<DadorarSampleData>();
    const int frames = 44100;
    data->buffer.setSize (2, frames);
    data->sampleRate = 44100.0;
    data->path = "/generated/chord.wav";
    data->fileName = "chord.wav";
    // A fixed seed and a linear congruential step that wraps in unsigned 32-bit arithmetic make
    // the noise, and with it the fingerprint, identical on every run.
    uint32_t seed = 0x1234567u;
    for (int i = 0; i < frames; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 lie in [0, 1), and subtracting 0.5 shifts them to [-0.5,
        // 0.5). Values up to 2^24 are exact in a float, so the conversion itself does not round.
        const float noise = (float) (seed >> 8) / 16777216.0f - 0.5f;
        const float t = (float) i / 44100.0f;
        // The envelope falls to e^-3, about 0.05, by the last frame, just under one second in.
        const float env = std::exp (-3.0f * t);
        const float tone = std::sin (6.2831853f * 220.0f * t) + 0.5f * std::sin (6.2831853f * 330.0f * t);
        // The left channel peaks below 0.4 * 1.5 + 0.15 = 0.75, so the buffer stays under full
        // scale. The noise lasts 2000 frames, about 45 ms at 44.1 kHz, and only on the left; the
        // right channel carries a separate 277 Hz tone.
        data->buffer.setSample (0, i, 0.4f * env * tone + (i < 2000 ? 0.3f * noise : 0.0f));
        data->buffer.setSample (1, i, 0.4f * env * std::sin (6.2831853f * 277.0f * t));
    }
    return data;
}

/** Every lane step of memory 0 of a lane: active, note from the index, and the
    accents, slides, ties, ratchets and probabilities spread over the pattern. */
void writeBusyPattern (SynthEngine& engine, int lane)
{
    // The steps are written in place into the lane's store before any render, and memory 0 is
    // filled for all 64 steps.
    auto& store = engine.getPatternStore (lane);
    for (int i = 0; i < 64; ++i)
    {
        SequencerStep s;
        // Notes cycle through 36 to 54. For lane 0, step 3 gives 36 + 21 % 19 = 38. Adding lane *
        // 3 moves each lane to a different note for the same step.
        s.note = 36 + (i * 7 + lane * 3) % 19;
        s.octave = (i % 5 == 0) ? 1 : 0;
        // Steps 6, 13, 20 and so on, one in every seven, are rests.
        s.active = i % 7 != 6;
        s.accent = i % 3 == 0;
        s.slide = i % 4 == 1;
        s.tie = i % 6 == 2;
        // The gate runs from 20 to 100: step 7 gives 20 + 91 % 81 = 30.
        s.gate = 20 + (i * 13) % 81;
        // Steps 3, 8, 13 and so on play at 50 percent probability; the rest play at 100.
        s.probability = i % 5 == 3 ? 50 : 100;
        // The i % 9 == 4 test is checked first. Step 31 meets both tests (31 % 9 = 4 and 31 % 4 =
        // 3) and gets a ratchet of 4, step 3 gets 2, and step 0 gets 1.
        s.ratchet = 1 + (i % 9 == 4 ? 3 : i % 4 == 3 ? 1 : 0);
        store.setStep (0, i, s);
    }
}

// Scenes are built as positional brace lists in the order name, setUp, events, numSamples,
// blockSize, halfway, so reordering or inserting a field shifts every scene that passes the later
// values.
struct Scene
{
    std::string name;
    std::function<void (ProcessorHarness&)> setUp;
    Events events;
    int numSamples = 48000;
    int blockSize = 512;
    /** Runs after the first half has rendered (a change while playing). */
    std::function<void (ProcessorHarness&)> halfway = nullptr;
};

// The list is rebuilt on each call. Scene names must be unique, because fingerprints are looked up
// by name and two scenes with the same name would be checked against one row.
std::vector<Scene> scenes()
{
    std::vector<Scene> list;
    // This setUp leaves the processor as the harness constructs it.
    const auto none = [] (ProcessorHarness&) {};

    // This scene plays the default parameters as constructed, while init_midi loads the init patch
    // first.
    list.push_back ({ "defaults_midi", none, midiLine() });
    list.push_back (
        { "init_midi", [] (ProcessorHarness& h) { h.processor->presetManager.loadInitPatch(); }, midiLine() });
    // This is the same as init_midi but with 333-sample blocks. The two recorded fingerprints are
    // equal, which pins output that does not depend on the block split.
    list.push_back ({ "init_midi_block333", [] (ProcessorHarness& h) { h.processor->presetManager.loadInitPatch(); },
                      midiLine(), 48000, 333 });
    // With no events, this render exercises the first lane's sequencer with nothing played from
    // MIDI.
    list.push_back ({ "lane1", [] (ProcessorHarness& h) { h.set ("sequencerOn", 1.0f); }, {} });

    list.push_back ({ "lanes_busy_all_modes",
                      [] (ProcessorHarness& h)
                      {
                          // Parallel arrays, indexed by k, hold the four lanes' parameter IDs. The
                          // first lane's IDs have no number, so every ID is written out in full.
                          const char* on[4] = { "sequencerOn", "sequencer2On", "sequencer3On", "sequencer4On" };
                          const char* mode[4] = { "playMode", "playMode2", "playMode3", "playMode4" };
                          const char* swing[4] = { "swing", "swing2", "swing3", "swing4" };
                          const char* level[4] = { "oscALevel", "oscBLevel", "oscCLevel", "oscDLevel" };
                          for (int k = 0; k < 4; ++k)
                          {
                              writeBusyPattern (h.engine(), k);
                              h.set (on[k], 1.0f);
                              // Lanes run play modes 1 to 4 and swings of 0, 0.15, 0.3 and 0.45.
                              // The halfway step later sets playMode to 0.
                              h.set (mode[k], (float) (k + 1));
                              h.set (swing[k], 0.15f * (float) k);
                              h.set (level[k], 0.7f);
                          }
                          h.set ("oscCOn", 1.0f);
                          h.set ("oscDOn", 1.0f);
                          h.set ("hostSync3", 0.0f);
                          h.set ("manualTempo3", 97.3f);
                          h.set ("division2", 4.0f);
                          h.set ("division4", 6.0f);
                          h.set ("patternLength2", 1.0f);
                          h.set ("transpose4", -5.0f);
                          h.set ("slideTime", 0.15f);
                      },
                      {},
                      96000,
                      512,
                      [] (ProcessorHarness& h)
                      {
                          // Restart on change and a switch to forward mid-pattern.
                          h.set ("variation", 1.0f);
                          // halfway runs after the first 48000 of this scene's 96000 samples have
                          // rendered, so these changes take effect between the two renders.
                          h.set ("pattern2", 2.0f);
                          h.set ("patternLength3", 2.0f);
                          h.set ("playMode", 0.0f);
                          h.set ("sequencer4On", 0.0f);
                      } });

    // These are 256-sample blocks of the MIDI line over a busy lane. halfway clears playing, so
    // the second 24000 samples render with the transport stopped. The note-off for 41 moves from
    // 27000 to 3000, and the last note from 30000 and 38000 to 6000 and 14000.
    list.push_back ({ "lane1_busy_with_midi",
                      [] (ProcessorHarness& h)
                      {
                          writeBusyPattern (h.engine(), 0);
                          h.set ("sequencerOn", 1.0f);
                          h.set ("swing", 0.6f);
                          h.set ("oscBLevel", 0.6f);
                      },
                      midiLine(), 48000, 256, [] (ProcessorHarness& h) { h.playing = false; } });

    // Ten models for filter 1 run 24000 samples each. Filter 2 gets (model + 4) % 10, so model 7
    // pairs with 1, and each model also appears once as filter 2.
    for (int model = 0; model < 10; ++model)
        list.push_back ({ "filter_model_" + std::to_string (model),
                          [model] (ProcessorHarness& h)
                          {
                              h.set ("filterMode", (float) model);
                              h.set ("resonance", 0.8f);
                              h.set ("filter2On", 1.0f);
                              h.set ("filter2Mode", (float) ((model + 4) % 10));
                              // Routing alternates with the model's parity. LFO shape, target and
                              // rate and the quality setting cycle modulo 5, 4, 6 and 3, so the
                              // ten scenes mix them differently.
                              h.set ("filterRouting", (float) (model % 2));
                              h.set ("filter2Mix", 0.6f);
                              h.set ("filterLfoDepth", 0.5f);
                              h.set ("filterLfoShape", (float) (model % 5));
                              h.set ("filterLfoTarget", (float) (model % 4));
                              h.set ("filterLfoRate", (float) (model % 6));
                              h.set ("quality", (float) (model % 3));
                              h.set ("filterKeyTrack", 0.5f);
                              h.set ("filter2EnvMod", -0.4f);
                          },
                          midiLine(), 24000 });

    // Only driveMode changes across the ten scenes; drive, mix, tone and level are the same in
    // each.
    for (int type = 0; type < 10; ++type)
        list.push_back ({ "distortion_" + std::to_string (type),
                          [type] (ProcessorHarness& h)
                          {
                              h.set ("driveMode", (float) type);
                              h.set ("drive", 0.75f);
                              h.set ("driveMix", 0.8f);
                              h.set ("driveTone", 0.3f);
                              h.set ("driveLevel", -3.0f);
                          },
                          midiLine(), 24000 });

    list.push_back ({ "effects_post_and_routed",
                      [] (ProcessorHarness& h)
                      {
                          const char* on[4] = { "fx1On", "fx2On", "fx3On", "fx4On" };
                          const char* type[4] = { "fx1Type", "fx2Type", "fx3Type", "fx4Type" };
                          const char* route[4] = { "fx1Route", "fx2Route", "fx3Route", "fx4Route" };
                          const char* mix[4] = { "fx1Mix", "fx2Mix", "fx3Mix", "fx4Mix" };
                          const int types[4] = { 5, 23, 30, 90 };
                          const int routes[4] = { 0, 1, 0, 5 };
                          // All four slots are on at mix 0.5, each with its own type and route
                          // from the arrays above, over 72000 samples.
                          for (int n = 0; n < 4; ++n)
                          {
                              h.set (on[n], 1.0f);
                              h.set (type[n], (float) types[n]);
                              h.set (route[n], (float) routes[n]);
                              h.set (mix[n], 0.5f);
                          }
                          h.set ("oscBLevel", 0.7f);
                          h.set ("macroSpace", 0.4f);
                      },
                      midiLine(), 72000 });

    // first takes 0, 30, 60 and 90, and slot n gets type first + 7n + 3. So effects_types_30 loads
    // 33, 40, 47 and 54, and the four scenes together span types 3 to 114.
    for (int first = 0; first < 120; first += 30)
        list.push_back ({ "effects_types_" + std::to_string (first),
                          [first] (ProcessorHarness& h)
                          {
                              const char* on[4] = { "fx1On", "fx2On", "fx3On", "fx4On" };
                              const char* type[4] = { "fx1Type", "fx2Type", "fx3Type", "fx4Type" };
                              for (int n = 0; n < 4; ++n)
                              {
                                  h.set (on[n], 1.0f);
                                  h.set (type[n], (float) (first + n * 7 + 3));
                              }
                          },
                          midiLine(), 24000 });

    list.push_back ({ "dadorar_plain_and_granular",
                      [] (ProcessorHarness& h)
                      {
                          // Each sampler receives its own generated copy of the identical sample;
                          // sampler true is the one the granular settings below are paired with.
                          h.engine().getDadorarSampler (false).publishSampleData (generatedSample());
                          h.engine().getDadorarSampler (true).publishSampleData (generatedSample());
                          h.set ("oscALevel", 0.3f);
                          h.set ("dadorar1On", 1.0f);
                          h.set ("dadorar1Level", 1.0f);
                          h.set ("dadorar1Pan", -0.4f);
                          h.set ("dadorar1Start", 0.1f);
                          h.set ("dadorar1LoopStart", 0.2f);
                          h.set ("dadorar1LoopEnd", 0.6f);
                          h.set ("dadorar1Coarse", 5.0f);
                          h.set ("dadorar1Release", 0.4f);
                          h.set ("dadorar2On", 1.0f);
                          h.set ("dadorar2Level", 0.9f);
                          h.set ("dadorar2Granular", 1.0f);
                          h.set ("dadorar2ReverseGrains", 1.0f);
                          h.set ("dadorar2GrainSize", 60.0f);
                          h.set ("dadorar2GrainDensity", 20.0f);
                          h.set ("dadorar2GrainSpray", 0.4f);
                          h.set ("dadorar2GrainPitch", 7.0f);
                          h.set ("dadorar2Stretch", 0.5f);
                          h.set ("dadorar2Width", 1.6f);
                          h.set ("dadorar2Fine", -30.0f);
                          h.set ("dadorar2Root", 48.0f);
                          h.set ("dadorar2Position", 0.3f);
                      },
                      midiLine() });

    list.push_back ({ "modulation_routed",
                      [] (ProcessorHarness& h)
                      {
                          h.set ("lfo1Sync", 0.0f);
                          h.set ("lfo1Rate", 3.1f);
                          h.set ("lfo1Dest1", 3.0f); // filter 1 cutoff
                          h.set ("lfo1Amount1", 0.6f);
                          h.set ("lfo2Shape", 5.0f);
                          h.set ("lfo2Dest1", 20.0f); // oscillator A morph
                          h.set ("lfo2Amount1", 0.8f);
                          h.set ("lfo3Shape", 6.0f);
                          h.set ("lfo3Dest2", 4.0f); // filter 1 resonance
                          h.set ("lfo3Amount2", -0.5f);
                          h.set ("env2Dest1", 1.0f); // master tune
                          h.set ("env2Amount1", 0.3f);
                          h.set ("env3Dest1", 14.0f); // acid macro
                          h.set ("env3Amount1", 0.9f);
                          h.set ("env3Sustain", 0.5f);
                          h.set ("wave", 2.0f);
                      },
                      midiLine() });

    list.push_back (
        { "oscillators_unison_macros",
          [] (ProcessorHarness& h)
          {
              const char* on[4] = { "oscAOn", "oscBOn", "oscCOn", "oscDOn" };
              const char* level[4] = { "oscALevel", "oscBLevel", "oscCLevel", "oscDLevel" };
              const char* voices[4] = { "unisonVoices", "osc2UnisonVoices", "osc3UnisonVoices", "osc4UnisonVoices" };
              for (int k = 0; k < 4; ++k)
              {
                  h.set (on[k], 1.0f);
                  h.set (level[k], 0.6f);
                  // Unison voices come out as 0, 3, 6 and 9 across the four oscillators.
                  h.set (voices[k], (float) (k * 3));
              }
              h.set ("waveC", 1.0f);
              h.set ("oscBSemitone", 7.0f);
              h.set ("oscDFine", 23.0f);
              h.set ("osc3Tune", -2.5f);
              h.set ("masterTune", 12.0f);
              h.set ("macroAcid", 0.6f);
              h.set ("macroDrive", 0.5f);
              h.set ("macroTension", 0.7f);
              h.set ("macroSpace", 0.8f);
              h.set ("glide", 0.12f);
              h.set ("osc4Glide", 0.2f);
              h.set ("osc2GlideOn", 0.0f);
          },
          midiLine() });

    // Eight factory presets are spread over the bank. The even ones (88, 146, 200) also turn the
    // sequencer on.
    for (int preset : { 1, 23, 57, 88, 119, 146, 173, 200 })
        list.push_back ({ "preset_" + std::to_string (preset),
                          [preset] (ProcessorHarness& h)
                          {
                              // The preset is applied first, so the sequencerOn value set next
                              // overrides whatever the preset stored.
                              h.processor->presetManager.applyFactoryPreset (preset);
                              h.set ("sequencerOn", preset % 2 == 0 ? 1.0f : 0.0f);
                          },
                          midiLine(), 48000 });

    return list;
}

Fingerprint renderScene (const Scene& scene)
{
    // A fresh harness for each scene means no state carries over from one scene into the next.
    ProcessorHarness h;
    scene.setUp (h);
    if (! scene.halfway)
        return fingerprintOf (h.render (scene.numSamples, scene.blockSize, scene.events));

    // With an odd length the second half gets the extra sample, so 333 would split as 166 and 167.
    const int half = scene.numSamples / 2;
    auto first = h.render (half, scene.blockSize, scene.events);
    scene.halfway (h);
    Events rest;
    // Events at or after half are shifted to the second render's start. With half at 24000, an
    // event at 27000 lands at 3000.
    for (const auto& [pos, msg] : scene.events)
        if (pos >= half)
            rest.push_back ({ pos - half, msg });
    const auto second = h.render (scene.numSamples - half, scene.blockSize, rest);
    // Joining the halves gives one run of numSamples per channel, hashed the same way as a scene
    // rendered in one pass.
    first.left.insert (first.left.end(), second.left.begin(), second.left.end());
    first.right.insert (first.right.end(), second.right.begin(), second.right.end());
    return fingerprintOf (first);
}
} // namespace

TEST (GoldenRender, EveryScenePlaysBitForBitAsRecorded)
{
    // Setting the variable at all turns on print mode. Nothing is compared then, and the table is
    // printed once at the end.
    const bool print = std::getenv ("TARNWELL_PRINT_GOLDEN") != nullptr;
    std::map<std::string, Fingerprint> recorded;
    for (const auto& g : goldenTable)
        recorded[g.scene] = g.print;

    std::string table;
    for (const auto& scene : scenes())
    {
        const auto f = renderScene (scene);
        // snprintf cuts an overlong line short instead of writing past the 200 bytes.
        char line[200];
        // The format matches the goldenTable rows, with the hash padded to 16 hex digits and each
        // sample to 8, so printed lines can be pasted in as they are.
        std::snprintf (line, sizeof (line), "    { \"%s\", { 0x%016llxull, 0x%08xu, 0x%08xu } },\n", scene.name.c_str(),
                       (unsigned long long) f.hash, f.middleLeft, f.lastRight);
        table += line;

        // In print mode a new or changed scene does not fail the run that records it.
        if (print)
            continue;
        const auto it = recorded.find (scene.name);
        // ASSERT stops at the first scene with no row, so a newly added scene fails until its
        // fingerprint is recorded.
        ASSERT_NE (it, recorded.end()) << "no fingerprint recorded for " << scene.name;
        // The message carries the scene's new row, so a change of sound that is meant can be
        // copied straight into the table.
        EXPECT_EQ (f, it->second) << scene.name << " renders differently: now " << line;
    }

    // The whole table prints once, after every scene has rendered.
    if (print)
        std::printf ("const Golden goldenTable[] = {\n%s};\n", table.c_str());
}
