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
    uint64_t hash = 0;
    uint32_t middleLeft = 0, lastRight = 0;

    bool operator== (const Fingerprint&) const = default;
};

struct Golden
{
    const char* scene;
    Fingerprint print;
};

// clang-format off
const Golden goldenTable[] = {
    { "defaults_midi", { 0xcaa700e24b5380a1ull, 0x3dec5267u, 0xbab23521u } },
    { "init_midi", { 0x0344a640a50adba1ull, 0x241dbc81u, 0x000000d1u } },
    { "init_midi_block333", { 0x5a8594b1223ef0adull, 0x241dbc7cu, 0x000000d1u } },
    { "lane1", { 0xf58f91d0b60918adull, 0x3da5973fu, 0x3d1c3e78u } },
    { "lanes_busy_all_modes", { 0x789cad151cd21079ull, 0xbba21b7du, 0x3deb667au } },
    { "lane1_busy_with_midi", { 0x57b8cdf9dae2cc95ull, 0xbdf4e951u, 0xba7d7bc0u } },
    { "filter_model_0", { 0x4f66ef29ce642679ull, 0xbd3ec944u, 0x3d154c08u } },
    { "filter_model_1", { 0x560a1f267294beb1ull, 0xbe23a4b0u, 0x3dcaa966u } },
    { "filter_model_2", { 0xb3bf31f305e71509ull, 0xbbffe595u, 0x3d160b01u } },
    { "filter_model_3", { 0x7a48ae9222fb3cd5ull, 0xbd16e979u, 0x3d51c358u } },
    { "filter_model_4", { 0x048c856fb1f67a05ull, 0x3dd04c0eu, 0xbc318d7bu } },
    { "filter_model_5", { 0xa4e416d60c41e83dull, 0xbde10034u, 0x3db5e065u } },
    { "filter_model_6", { 0xe56311d5b13cfa61ull, 0xbd926c51u, 0xbb934fd4u } },
    { "filter_model_7", { 0x54f03b8ddca5251dull, 0xbe1c711cu, 0x3dabea9du } },
    { "filter_model_8", { 0x1a877730a2aff86dull, 0xbe38428bu, 0x3e3754bdu } },
    { "filter_model_9", { 0xede99049f2a70181ull, 0xbcadc85fu, 0x3cd27b0eu } },
    { "distortion_0", { 0xbf5dbe9b3f126409ull, 0xbdfd0b78u, 0x3de6f09fu } },
    { "distortion_1", { 0xa4bcf6de51dcaad5ull, 0xbe474db4u, 0x3da71fe5u } },
    { "distortion_2", { 0xca9b733326d87ee9ull, 0xbe4747f6u, 0x3da59cd8u } },
    { "distortion_3", { 0xc6887f9f8ae0a301ull, 0xbe3c9c29u, 0x3d9f8340u } },
    { "distortion_4", { 0xb6e24df536cd2ae5ull, 0xbe30c784u, 0x3d9453f2u } },
    { "distortion_5", { 0x43bafac866ce1fa1ull, 0xbd9368deu, 0x3c5064b1u } },
    { "distortion_6", { 0xb8a561f05545ac2dull, 0xbe196ed8u, 0x3d836fd0u } },
    { "distortion_7", { 0x6e10d4a9910f8899ull, 0xbe48ec4cu, 0x3da4acf0u } },
    { "distortion_8", { 0x03787456e279ab91ull, 0xbe38df40u, 0x3d9aaf5cu } },
    { "distortion_9", { 0x39899b42eda24ee1ull, 0xbe1c6585u, 0x3d859f56u } },
    { "effects_post_and_routed", { 0xe74bc43b5d817f46ull, 0x3c1d26ebu, 0xbbac6a16u } },
    { "effects_types_0", { 0x3672b8ef7297ee76ull, 0xbd2cdb9eu, 0x3d8c0753u } },
    { "effects_types_30", { 0x78234df7496cd1c9ull, 0xbd6bc785u, 0x3d73dc1bu } },
    { "effects_types_60", { 0x976bf96a92b16121ull, 0xbe06327cu, 0x3dbf39a4u } },
    { "effects_types_90", { 0x966c88bd741be425ull, 0xbdda45dfu, 0x3da40eb4u } },
    { "dadorar_plain_and_granular", { 0x3316a4f5d2811e10ull, 0x3e0314a9u, 0x3c3260f0u } },
    { "modulation_routed", { 0xd5b948d0fd0ef419ull, 0xbeb667c8u, 0x39613a6du } },
    { "oscillators_unison_macros", { 0x59438fc8128026c3ull, 0x3e2fe530u, 0x3b987230u } },
    { "preset_1", { 0xdfa413f916f4e641ull, 0x3dacbc2eu, 0x3a769998u } },
    { "preset_23", { 0x8437156c291ddcc5ull, 0x3da9d2e0u, 0x3a5847e1u } },
    { "preset_57", { 0xaf2be245ee095765ull, 0xbb274ce7u, 0x39a0441eu } },
    { "preset_88", { 0xc6cc3b3d538b23fbull, 0x3c9de33eu, 0x3c87dfe5u } },
    { "preset_119", { 0x90d6f1e4b0c65c31ull, 0x3d8ce899u, 0xbbc03bbcu } },
    { "preset_146", { 0x696baa5c6567b70bull, 0x3dbad17au, 0xbd259baau } },
    { "preset_173", { 0x89484df1850d6495ull, 0x3da2a3b1u, 0xbbda155du } },
    { "preset_200", { 0x1143325d7e0f0215ull, 0x3cb3e169u, 0x3d9587d9u } },
};
// clang-format on

Fingerprint fingerprintOf (const ProcessorHarness::Render& r)
{
    uint64_t h = 0xcbf29ce484222325ull;
    auto add = [&h] (float v)
    {
        auto bits = std::bit_cast<uint32_t> (v);
        for (int i = 0; i < 4; ++i)
        {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    };
    for (size_t i = 0; i < r.left.size(); ++i)
    {
        add (r.left[i]);
        add (r.right[i]);
    }
    Fingerprint f;
    f.hash = h;
    if (! r.left.empty())
    {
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
    return { { 0, noteOn (36, 100) },     { 5000, noteOn (43, 64) },  { 5200, noteOff (36) },  { 11000, noteOff (43) },
             { 13000, noteOn (48, 127) }, { 19000, noteOn (41, 90) }, { 19100, noteOff (48) }, { 27000, noteOff (41) },
             { 30000, noteOn (60, 110) }, { 38000, noteOff (60) } };
}

/** A generated two-channel sample: a decaying chord with a noise burst, so
    stereo width, grains and envelope all have something to work on. */
std::shared_ptr<const DadorarSampleData> generatedSample()
{
    auto data = std::make_shared<DadorarSampleData>();
    const int frames = 44100;
    data->buffer.setSize (2, frames);
    data->sampleRate = 44100.0;
    data->path = "/generated/chord.wav";
    data->fileName = "chord.wav";
    uint32_t seed = 0x1234567u;
    for (int i = 0; i < frames; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float) (seed >> 8) / 16777216.0f - 0.5f;
        const float t = (float) i / 44100.0f;
        const float env = std::exp (-3.0f * t);
        const float tone = std::sin (6.2831853f * 220.0f * t) + 0.5f * std::sin (6.2831853f * 330.0f * t);
        data->buffer.setSample (0, i, 0.4f * env * tone + (i < 2000 ? 0.3f * noise : 0.0f));
        data->buffer.setSample (1, i, 0.4f * env * std::sin (6.2831853f * 277.0f * t));
    }
    return data;
}

/** Every lane step of memory 0 of a lane: active, note from the index, and the
    accents, slides, ties, ratchets and probabilities spread over the pattern. */
void writeBusyPattern (SynthEngine& engine, int lane)
{
    auto& store = engine.getPatternStore (lane);
    for (int i = 0; i < 64; ++i)
    {
        SequencerStep s;
        s.note = 36 + (i * 7 + lane * 3) % 19;
        s.octave = (i % 5 == 0) ? 1 : 0;
        s.active = i % 7 != 6;
        s.accent = i % 3 == 0;
        s.slide = i % 4 == 1;
        s.tie = i % 6 == 2;
        s.gate = 20 + (i * 13) % 81;
        s.probability = i % 5 == 3 ? 50 : 100;
        s.ratchet = 1 + (i % 9 == 4 ? 3 : i % 4 == 3 ? 1 : 0);
        store.setStep (0, i, s);
    }
}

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

std::vector<Scene> scenes()
{
    std::vector<Scene> list;
    const auto none = [] (ProcessorHarness&) {};

    list.push_back ({ "defaults_midi", none, midiLine() });
    list.push_back (
        { "init_midi", [] (ProcessorHarness& h) { h.processor->presetManager.loadInitPatch(); }, midiLine() });
    list.push_back ({ "init_midi_block333", [] (ProcessorHarness& h) { h.processor->presetManager.loadInitPatch(); },
                      midiLine(), 48000, 333 });
    list.push_back ({ "lane1", [] (ProcessorHarness& h) { h.set ("sequencerOn", 1.0f); }, {} });

    list.push_back ({ "lanes_busy_all_modes",
                      [] (ProcessorHarness& h)
                      {
                          const char* on[4] = { "sequencerOn", "sequencer2On", "sequencer3On", "sequencer4On" };
                          const char* mode[4] = { "playMode", "playMode2", "playMode3", "playMode4" };
                          const char* swing[4] = { "swing", "swing2", "swing3", "swing4" };
                          const char* level[4] = { "oscALevel", "oscBLevel", "oscCLevel", "oscDLevel" };
                          for (int k = 0; k < 4; ++k)
                          {
                              writeBusyPattern (h.engine(), k);
                              h.set (on[k], 1.0f);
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
                          h.set ("pattern2", 2.0f);
                          h.set ("patternLength3", 2.0f);
                          h.set ("playMode", 0.0f);
                          h.set ("sequencer4On", 0.0f);
                      } });

    list.push_back ({ "lane1_busy_with_midi",
                      [] (ProcessorHarness& h)
                      {
                          writeBusyPattern (h.engine(), 0);
                          h.set ("sequencerOn", 1.0f);
                          h.set ("swing", 0.6f);
                          h.set ("oscBLevel", 0.6f);
                      },
                      midiLine(), 48000, 256, [] (ProcessorHarness& h) { h.playing = false; } });

    for (int model = 0; model < 10; ++model)
        list.push_back ({ "filter_model_" + std::to_string (model),
                          [model] (ProcessorHarness& h)
                          {
                              h.set ("filterMode", (float) model);
                              h.set ("resonance", 0.8f);
                              h.set ("filter2On", 1.0f);
                              h.set ("filter2Mode", (float) ((model + 4) % 10));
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

    for (int preset : { 1, 23, 57, 88, 119, 146, 173, 200 })
        list.push_back ({ "preset_" + std::to_string (preset),
                          [preset] (ProcessorHarness& h)
                          {
                              h.processor->presetManager.applyFactoryPreset (preset);
                              h.set ("sequencerOn", preset % 2 == 0 ? 1.0f : 0.0f);
                          },
                          midiLine(), 48000 });

    return list;
}

Fingerprint renderScene (const Scene& scene)
{
    ProcessorHarness h;
    scene.setUp (h);
    if (! scene.halfway)
        return fingerprintOf (h.render (scene.numSamples, scene.blockSize, scene.events));

    const int half = scene.numSamples / 2;
    auto first = h.render (half, scene.blockSize, scene.events);
    scene.halfway (h);
    Events rest;
    for (const auto& [pos, msg] : scene.events)
        if (pos >= half)
            rest.push_back ({ pos - half, msg });
    const auto second = h.render (scene.numSamples - half, scene.blockSize, rest);
    first.left.insert (first.left.end(), second.left.begin(), second.left.end());
    first.right.insert (first.right.end(), second.right.begin(), second.right.end());
    return fingerprintOf (first);
}
} // namespace

TEST (GoldenRender, EveryScenePlaysBitForBitAsRecorded)
{
    const bool print = std::getenv ("TARNWELL_PRINT_GOLDEN") != nullptr;
    std::map<std::string, Fingerprint> recorded;
    for (const auto& g : goldenTable)
        recorded[g.scene] = g.print;

    std::string table;
    for (const auto& scene : scenes())
    {
        const auto f = renderScene (scene);
        char line[200];
        std::snprintf (line, sizeof (line), "    { \"%s\", { 0x%016llxull, 0x%08xu, 0x%08xu } },\n", scene.name.c_str(),
                       (unsigned long long) f.hash, f.middleLeft, f.lastRight);
        table += line;

        if (print)
            continue;
        const auto it = recorded.find (scene.name);
        ASSERT_NE (it, recorded.end()) << "no fingerprint recorded for " << scene.name;
        EXPECT_EQ (f, it->second) << scene.name << " renders differently: now " << line;
    }

    if (print)
        std::printf ("const Golden goldenTable[] = {\n%s};\n", table.c_str());
}
