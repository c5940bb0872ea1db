/*
 * Checks the processor's parameter layout against values written out by hand from the parameter
 * tables. A fresh processor per test (the LayoutTest fixture) is read two ways, by host order
 * through getParameters and by ID through the processor's parameter lookup, and several tests
 * check that both agree. kindOf sorts each parameter into one of four classes so that counts and
 * anchor rows can be compared. The anchors table pins ID, name, class, range, step, skew and
 * default at chosen host positions, while other tests sweep every float, every choice list, the
 * forty route destinations, the effect program names and the wavetable value text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/effects/EffectProgramNames.h"
#include "processor/ParameterLayout.h"
#include "processor/TarnwellAudioProcessor.h"

// The expected values in this file are written out from the parameter tables
// (host order, ID, name, range, step, skew, default), not taken from the layout
// code, so a slip in either shows up as a difference.

namespace
{
// The enumerators index the counts array in TotalsKindsAndEnds, so their order and their number
// (four) must match that array.
enum class Kind
{
    floatParam,
    intParam,
    boolParam,
    choiceParam
};

// The casts are to four distinct framework classes, so the order of the checks does not change the
// result; a parameter of any other class records a failure and is still counted as a choice.
Kind kindOf (const juce::AudioProcessorParameter* p)
{
    if (dynamic_cast<const juce::AudioParameterFloat*> (p) != nullptr)
        return Kind::floatParam;
    if (dynamic_cast<const juce::AudioParameterInt*> (p) != nullptr)
        return Kind::intParam;
    if (dynamic_cast<const juce::AudioParameterBool*> (p) != nullptr)
        return Kind::boolParam;
    EXPECT_NE (dynamic_cast<const juce::AudioParameterChoice*> (p), nullptr) << "parameter of an unknown class";
    return Kind::choiceParam;
}

/** Normalised position of a plain value on a skewed range: the framework's skew
    maps proportion p of the span to p^skew. */
double expectedNormalised (double value, double minimum, double maximum, double skew)
{
    // With skew 1 this is the plain linear proportion. For accentDecay (0.08..0.4, skew 0.55,
    // default 0.2) the proportion is 0.12 / 0.32 = 0.375, and 0.375^0.55 is about 0.583. A value
    // at the minimum gives 0 for any positive skew.
    return std::pow ((value - minimum) / (maximum - minimum), skew);
}

/** A fresh processor: its parameters in host order, and lookup by ID. */
class LayoutTest : public ::testing::Test
{
protected:
    // Each TEST_F builds its own fixture, so every test starts from a processor whose parameters
    // sit at their declared defaults.
    TarnwellAudioProcessor processor;

    // Host order is the order of this array, and the anchors' order numbers index into it.
    const juce::Array<juce::AudioProcessorParameter*>& params() const { return processor.getParameters(); }

    // Yields null when the parameter at this position is not a ranged parameter; callers assert on
    // that before using it.
    juce::RangedAudioParameter* at (int order) const
    {
        return dynamic_cast<juce::RangedAudioParameter*> (params()[order]);
    }

    // This is the lookup that IdsAreUniqueLowerCamelCaseWithVersionHintZero checks against host
    // order, parameter by parameter.
    juce::RangedAudioParameter* byId (const juce::String& id) const { return processor.parameters.getParameter (id); }

    // Null when the ID is unknown or belongs to a parameter that is not a choice, which lets the
    // choice tests assert on both cases at once.
    juce::AudioParameterChoice* choice (const juce::String& id) const
    {
        return dynamic_cast<juce::AudioParameterChoice*> (byId (id));
    }
};

//==============================================================================
TEST_F (LayoutTest, TotalsKindsAndEnds)
{
    // Asserted rather than expected, so that at (394) below cannot index past the end.
    ASSERT_EQ (params().size(), 395);
    // The layout's own constant must agree with the number of parameters the processor actually
    // registers.
    EXPECT_EQ (tarnwell::numParameters, 395);

    // One counter per Kind, indexed by the enumerator's value; the four expected counts add up to
    // 217 + 26 + 70 + 82 = 395.
    int counts[4] = {};
    for (auto* p : params())
        ++counts[(int) kindOf (p)];

    EXPECT_EQ (counts[(int) Kind::floatParam], 217);
    EXPECT_EQ (counts[(int) Kind::intParam], 26);
    EXPECT_EQ (counts[(int) Kind::boolParam], 70);
    EXPECT_EQ (counts[(int) Kind::choiceParam], 82);

    // The two ends of host order; the anchors test pins the positions in between.
    EXPECT_EQ (at (0)->getParameterID(), "masterTune");
    EXPECT_EQ (at (394)->getParameterID(), "fx4Mix");
}

TEST_F (LayoutTest, IdsAreUniqueLowerCamelCaseWithVersionHintZero)
{
    // Collects every ID seen so far, so a second parameter with the same ID is caught.
    std::set<juce::String> seen;

    for (int i = 0; i < params().size(); ++i)
    {
        auto* p = at (i);
        ASSERT_NE (p, nullptr) << "order " << i;
        const auto id = p->getParameterID();
        SCOPED_TRACE (id.toStdString());

        // insert returns false in .second when the ID is already in the set, which marks the later
        // parameter as a duplicate.
        EXPECT_TRUE (seen.insert (id).second) << "duplicate ID at order " << i;
        // Emptiness is tested first so that id[0] is never read on an empty ID.
        EXPECT_TRUE (id.isNotEmpty() && juce::CharacterFunctions::isLowerCase (id[0]));
        // Together with the line above, this allows only letters and digits with a lowercase first
        // letter; it does not check where the capitals fall.
        EXPECT_TRUE (id.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
        // Every parameter carries version hint 0.
        EXPECT_EQ (p->getVersionHint(), 0);

        // Hosts see plain parameters: no label, no category, no meta or inverted flag.
        EXPECT_TRUE (p->getLabel().isEmpty());
        // Together with the checks below, this requires every parameter to be plain and
        // automatable, with none marked as meta or inverted.
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
    }

    // The parameter tree finds every parameter under its own ID.
    for (auto* p : params())
        EXPECT_EQ (byId (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID()), p);
}

//==============================================================================
struct Anchor
{
    // Index into getParameters, that is, the parameter's position in host order.
    int order;
    const char* id;
    const char* name;
    Kind kind;
    // Plain range ends, step and skew, in the form the parameter's normalisable range holds them;
    // a step of 0 means the parameter is continuous.
    float minimum, maximum, step, skew;
    float defaultValue; // plain value; a choice's default index; 0 or 1 for a switch
};

// One-letter aliases that keep each anchor row on one line.
constexpr auto F = Kind::floatParam;
constexpr auto I = Kind::intParam;
constexpr auto B = Kind::boolParam;
constexpr auto C = Kind::choiceParam;

// Switches are ranges 0..1 with step 1; choices 0..(items - 1) with step 1.
const Anchor anchors[] = {
    // global
    { 0, "masterTune", "Master Tune", F, -100.0f, 100.0f, 0.1f, 1.0f, 0.0f },
    { 1, "condition", "Vintage Condition", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.18f },
    { 2, "vcfTrim", "VCF Trim", F, -1.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { 3, "accentDecay", "Accent Decay", F, 0.08f, 0.4f, 0.001f, 0.55f, 0.2f },
    { 5, "slideTime", "Slide Time", F, 0.02f, 0.2f, 0.001f, 0.55f, 0.06f },
    { 7, "filterMode", "Filter Model", C, 0.0f, 9.0f, 1.0f, 1.0f, 0.0f },
    { 8, "playMode", "Play Mode", C, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f },
    { 9, "variation", "Variation", I, 1.0f, 8.0f, 1.0f, 1.0f, 1.0f },
    { 10, "tune", "OSC 1 Tune", F, -12.0f, 12.0f, 0.01f, 1.0f, 0.0f },
    // oscillators A to D: order 11 + 7k + row
    { 11, "oscAOn", "OSC A On", B, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 12, "wave", "OSC A Source", C, 0.0f, 2.0f, 1.0f, 1.0f, 0.0f },
    { 13, "wavetable", "OSC A Wavetable", I, 0.0f, 1024.0f, 1.0f, 1.0f, 402.0f },
    { 14, "wavetablePosition", "OSC A WT Morph", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { 15, "oscALevel", "OSC A Level", F, 0.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { 16, "oscASemitone", "OSC A Semitone", I, -24.0f, 24.0f, 1.0f, 1.0f, 0.0f },
    { 17, "oscAFine", "OSC A Fine", F, -100.0f, 100.0f, 0.1f, 1.0f, 0.0f },
    { 18, "oscBOn", "OSC B On", B, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 19, "waveB", "OSC B Source", C, 0.0f, 2.0f, 1.0f, 1.0f, 2.0f },
    { 20, "wavetableB", "OSC B Wavetable", I, 0.0f, 1024.0f, 1.0f, 1.0f, 403.0f },
    { 22, "oscBLevel", "OSC B Level", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { 25, "oscCOn", "OSC C On", B, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 27, "wavetableC", "OSC C Wavetable", I, 0.0f, 1024.0f, 1.0f, 1.0f, 404.0f },
    { 33, "waveD", "OSC D Source", C, 0.0f, 2.0f, 1.0f, 1.0f, 2.0f },
    { 34, "wavetableD", "OSC D Wavetable", I, 0.0f, 1024.0f, 1.0f, 1.0f, 405.0f },
    { 38, "oscDFine", "OSC D Fine", F, -100.0f, 100.0f, 0.1f, 1.0f, 0.0f },
    // oscillator tuning: oscillator 1 at 39..45, oscillator n at 46 + 8(n - 2) + row
    { 39, "globalTuneOn", "OSC 1 Tune On", B, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 40, "unisonOn", "OSC 1 Unison On", B, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 41, "glideOn", "OSC 1 MIDI Glide On", B, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 42, "unisonVoices", "OSC 1 Unison", I, 0.0f, 12.0f, 1.0f, 1.0f, 0.0f },
    { 43, "unisonDetune", "OSC 1 Unison Detune", F, 0.0f, 80.0f, 0.01f, 1.0f, 12.0f },
    { 44, "unisonSpread", "OSC 1 Unison Spread", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.65f },
    { 45, "glide", "OSC 1 MIDI Glide", F, 0.005f, 0.25f, 0.001f, 0.45f, 0.035f },
    { 46, "osc2TuneOn", "OSC 2 Tune On", B, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 49, "osc2Tune", "OSC 2 Tune", F, -12.0f, 12.0f, 0.01f, 1.0f, 0.0f },
    { 50, "osc2UnisonVoices", "OSC 2 Unison", I, 0.0f, 12.0f, 1.0f, 1.0f, 0.0f },
    { 61, "osc3Glide", "OSC 3 MIDI Glide", F, 0.005f, 0.25f, 0.001f, 0.45f, 0.035f },
    { 62, "osc4TuneOn", "OSC 4 Tune On", B, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 67, "osc4UnisonDetune", "OSC 4 Unison Detune", F, 0.0f, 80.0f, 0.01f, 1.0f, 12.0f },
    { 69, "osc4Glide", "OSC 4 MIDI Glide", F, 0.005f, 0.25f, 0.001f, 0.45f, 0.035f },
    // DADORAR layers: order 70 + 26(n - 1) + row
    { 70, "dadorar1On", "DADORAR 1 On", B, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 71, "dadorar1Loop", "DADORAR 1 Loop", B, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 76, "dadorar1KeyTrack", "DADORAR 1 Key Track", B, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 78, "dadorar1End", "DADORAR 1 End", F, 0.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { 82, "dadorar1Stretch", "DADORAR 1 Stretch", F, 0.05f, 2.0f, 0.001f, 0.45f, 1.0f },
    { 83, "dadorar1Coarse", "DADORAR 1 Coarse", F, -24.0f, 24.0f, 1.0f, 1.0f, 0.0f },
    { 85, "dadorar1Root", "DADORAR 1 Root Note", I, 0.0f, 127.0f, 1.0f, 1.0f, 60.0f },
    { 88, "dadorar1Width", "DADORAR 1 Width", F, 0.0f, 2.0f, 0.01f, 1.0f, 1.0f },
    { 89, "dadorar1Attack", "DADORAR 1 Attack", F, 0.001f, 5.0f, 0.001f, 0.35f, 0.01f },
    { 90, "dadorar1Release", "DADORAR 1 Release", F, 0.003f, 12.0f, 0.001f, 0.35f, 0.25f },
    { 91, "dadorar1GrainSize", "DADORAR 1 Grain Size", F, 10.0f, 1000.0f, 0.1f, 0.38f, 120.0f },
    { 92, "dadorar1GrainDensity", "DADORAR 1 Grain Density", F, 0.5f, 60.0f, 0.1f, 0.42f, 8.0f },
    { 94, "dadorar1GrainPitch", "DADORAR 1 Grain Pitch Spread", F, 0.0f, 24.0f, 0.01f, 1.0f, 0.0f },
    { 96, "dadorar2On", "DADORAR 2 On", B, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 109, "dadorar2Coarse", "DADORAR 2 Coarse", F, -24.0f, 24.0f, 1.0f, 1.0f, 0.0f },
    { 111, "dadorar2Root", "DADORAR 2 Root Note", I, 0.0f, 127.0f, 1.0f, 1.0f, 60.0f },
    { 112, "dadorar2Level", "DADORAR 2 Level", F, 0.0f, 1.25f, 0.01f, 1.0f, 0.0f },
    { 121, "dadorar2GrainStereo", "DADORAR 2 Grain Stereo", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    // filters, accent and macros
    { 122, "cutoff", "Cutoff", F, 40.0f, 16000.0f, 0.0f, 0.28f, 850.0f },
    { 123, "resonance", "Resonance", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.28f },
    { 125, "decay", "Decay", F, 0.04f, 1.5f, 0.001f, 0.45f, 0.32f },
    { 131, "bodyComp", "Low Body", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.28f },
    { 132, "filter2On", "Filter 2 On", B, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 133, "filter2Mode", "Filter 2 Model", C, 0.0f, 9.0f, 1.0f, 1.0f, 3.0f },
    { 134, "filter2Cutoff", "Filter 2 Cutoff", F, 40.0f, 18000.0f, 0.0f, 0.28f, 2400.0f },
    { 137, "filter2Mix", "Filter 2 Mix", F, 0.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { 138, "filterRouting", "Filter Routing", C, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 139, "filterLfoRate", "Filter Motion Rate", C, 0.0f, 5.0f, 1.0f, 1.0f, 2.0f },
    { 140, "filterLfoDepth", "Filter Motion", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    { 142, "filterLfoTarget", "Filter Motion Target", C, 0.0f, 3.0f, 1.0f, 1.0f, 2.0f },
    { 143, "filter2EnvMod", "Filter 2 Env Mod", F, -1.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { 145, "accentCutoff", "Accent To Cutoff", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.72f },
    { 148, "postFilterSat", "Post Filter Saturation", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.1f },
    { 152, "macroSpace", "Macro Space", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f },
    // envelopes: order 153 + 17(n - 1) + row
    { 153, "env1Attack", "ENV 1 Attack", F, 0.001f, 8.0f, 0.001f, 0.3f, 0.008f },
    { 154, "env1Decay", "ENV 1 Decay", F, 0.001f, 8.0f, 0.001f, 0.3f, 0.24f },
    { 156, "env1Release", "ENV 1 Release", F, 0.001f, 12.0f, 0.001f, 0.3f, 0.2f },
    { 157, "env1Curve", "ENV 1 Curve", F, -1.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { 158, "env1Retrig", "ENV 1 Retrigger", B, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 159, "env1DrawMode", "ENV 1 Draw Mode", B, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 160, "env1DrawTime", "ENV 1 Draw Time", F, 0.05f, 8.0f, 0.001f, 0.35f, 1.0f },
    { 162, "env1Dest1", "ENV 1 Route 1 Destination", C, 0.0f, 111.0f, 1.0f, 1.0f, 0.0f },
    { 163, "env1Amount1", "ENV 1 Route 1 Amount", F, -1.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    { 198, "env3Dest2", "ENV 3 Route 2 Destination", C, 0.0f, 111.0f, 1.0f, 1.0f, 0.0f },
    { 221, "env5Attack", "ENV 5 Attack", F, 0.001f, 8.0f, 0.001f, 0.3f, 0.008f },
    { 237, "env5Amount4", "ENV 5 Route 4 Amount", F, -1.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    // LFOs: order 238 + 15(n - 1) + row
    { 238, "lfo1Rate", "LFO 1 Rate", F, 0.02f, 30.0f, 0.001f, 0.32f, 1.0f },
    { 239, "lfo1Sync", "LFO 1 Sync", B, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 240, "lfo1Division", "LFO 1 Division", C, 0.0f, 13.0f, 1.0f, 1.0f, 5.0f },
    { 241, "lfo1Shape", "LFO 1 Shape", C, 0.0f, 7.0f, 1.0f, 1.0f, 0.0f },
    { 243, "lfo1Fade", "LFO 1 Fade", F, 0.0f, 8.0f, 0.001f, 0.35f, 0.0f },
    { 244, "lfo1Retrig", "LFO 1 Retrigger", B, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 245, "lfo1Dest1", "LFO 1 Route 1 Destination", C, 0.0f, 111.0f, 1.0f, 1.0f, 0.0f },
    { 283, "lfo4Rate", "LFO 4 Rate", F, 0.02f, 30.0f, 0.001f, 0.32f, 1.0f },
    { 311, "lfo5Dest4", "LFO 5 Route 4 Destination", C, 0.0f, 111.0f, 1.0f, 1.0f, 0.0f },
    { 312, "lfo5Amount4", "LFO 5 Route 4 Amount", F, -1.0f, 1.0f, 0.001f, 1.0f, 0.0f },
    // distortion and output
    { 313, "driveOn", "Distortion On", B, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 314, "drive", "Distortion Drive", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.15f },
    { 317, "driveMode", "Distortion Type", C, 0.0f, 9.0f, 1.0f, 1.0f, 1.0f },
    { 318, "driveLevel", "Distortion Level", F, -18.0f, 6.0f, 0.01f, 1.0f, 0.0f },
    { 319, "output", "Output", F, -24.0f, 6.0f, 0.01f, 1.0f, -6.0f },
    // sequencer lanes: lane 1 at 320..327, lane n at 328 + 11(n - 2) + row
    { 320, "sequencerOn", "Sequencer", B, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 321, "hostSync", "Host Link", B, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 322, "manualTempo", "Tempo", F, 40.0f, 300.0f, 0.1f, 1.0f, 128.0f },
    { 323, "division", "Division", C, 0.0f, 7.0f, 1.0f, 1.0f, 2.0f },
    { 324, "pattern", "Pattern", I, 1.0f, 8.0f, 1.0f, 1.0f, 1.0f },
    { 325, "patternLength", "Pattern Length", C, 0.0f, 4.0f, 1.0f, 1.0f, 4.0f },
    { 326, "swing", "Swing", F, 0.0f, 0.6f, 0.01f, 1.0f, 0.0f },
    { 327, "transpose", "Transpose", I, -24.0f, 24.0f, 1.0f, 1.0f, 0.0f },
    { 328, "sequencer2On", "OSC 2 Sequencer", B, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 331, "division2", "OSC 2 Division", C, 0.0f, 7.0f, 1.0f, 1.0f, 2.0f },
    { 336, "playMode2", "OSC 2 Play Mode", C, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f },
    { 337, "variation2", "OSC 2 Variation", I, 1.0f, 8.0f, 1.0f, 1.0f, 1.0f },
    { 338, "slideTime2", "OSC 2 Slide Time", F, 0.02f, 0.2f, 0.001f, 0.55f, 0.06f },
    { 350, "sequencer4On", "OSC 4 Sequencer", B, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 357, "transpose4", "OSC 4 Transpose", I, -24.0f, 24.0f, 1.0f, 1.0f, 0.0f },
    { 360, "slideTime4", "OSC 4 Slide Time", F, 0.02f, 0.2f, 0.001f, 0.55f, 0.06f },
    // limiter and quality
    { 361, "limiter", "Safety Limiter", B, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 362, "quality", "Quality", C, 0.0f, 2.0f, 1.0f, 1.0f, 1.0f },
    // effect slots: order 363 + 8(n - 1) + row
    { 363, "fx1On", "FX 1 On", B, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 364, "fx1Type", "FX 1 Type", C, 0.0f, 99.0f, 1.0f, 1.0f, 0.0f },
    { 365, "fx1Route", "FX 1 Route", C, 0.0f, 6.0f, 1.0f, 1.0f, 0.0f },
    { 366, "fx1A", "FX 1 A", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { 367, "fx1B", "FX 1 B", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.35f },
    { 368, "fx1C", "FX 1 C", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.55f },
    { 369, "fx1D", "FX 1 D", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.5f },
    { 370, "fx1Mix", "FX 1 Mix", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.25f },
    { 372, "fx2Type", "FX 2 Type", C, 0.0f, 99.0f, 1.0f, 1.0f, 23.0f },
    { 380, "fx3Type", "FX 3 Type", C, 0.0f, 99.0f, 1.0f, 1.0f, 30.0f },
    { 388, "fx4Type", "FX 4 Type", C, 0.0f, 99.0f, 1.0f, 1.0f, 90.0f },
    { 394, "fx4Mix", "FX 4 Mix", F, 0.0f, 1.0f, 0.01f, 1.0f, 0.25f },
};

// Walks the anchor rows and compares each one field by field with the parameter the processor
// holds at that host position.
TEST_F (LayoutTest, HostOrderAnchors)
{
    // Asserted so that every anchor order up to 394 indexes inside the array.
    ASSERT_EQ (params().size(), 395);

    for (const auto& a : anchors)
    {
        // Labels any failure with the row's order and ID, because a single loop checks every row.
        SCOPED_TRACE (juce::String (a.order) + " " + a.id);
        auto* p = at (a.order);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getParameterID(), a.id);
        // A maximum length of 1024 keeps the framework from shortening the name before it is
        // compared.
        EXPECT_EQ (p->getName (1024), a.name);
        EXPECT_EQ (kindOf (p), a.kind);

        const auto& range = p->getNormalisableRange();
        // The plain span scales the tolerance of the round-trip check below; for cutoff it is
        // 15960, which allows an error of about 0.16.
        const auto span = a.maximum - a.minimum;
        EXPECT_FLOAT_EQ (range.start, a.minimum);
        EXPECT_FLOAT_EQ (range.end, a.maximum);
        // The tolerance is relative to the step, so for a step of 0 (cutoff, filter2Cutoff) the
        // interval must be exactly 0.
        EXPECT_NEAR (range.interval, a.step, a.step * 1.0e-4f);
        // Skew is held tight, because the normalised default below depends on it through the
        // power.
        EXPECT_NEAR (range.skew, a.skew, 1.0e-6f);

        // The default the host sees is normalised; bring it back and compare
        // both forms, so a wrong skew cannot hide behind a matching plain value.
        const auto normalisedDefault = p->getDefaultValue();
        // The normalised default is compared with the hand computation. accentDecay should give
        // about 0.583; a choice such as patternLength, default index 4 on 0..4, should give
        // exactly 1.
        EXPECT_NEAR (normalisedDefault, expectedNormalised (a.defaultValue, a.minimum, a.maximum, a.skew), 1.0e-5);
        // Converting back to a plain value must land on the declared default; this form catches a
        // wrong range end that happens to leave the normalised value close.
        EXPECT_NEAR (p->convertFrom0to1 (normalisedDefault), a.defaultValue, span * 1.0e-5f);

        // A fresh parameter sits at its default.
        EXPECT_NEAR (p->getValue(), normalisedDefault, 1.0e-6f);
    }
}

// Sweeps every float parameter, including those with no anchor row.
TEST_F (LayoutTest, EveryFloatHasAStepGridAndHoldsItsDefaultOnIt)
{
    // Names of the floats whose step is 0 and so have no grid; they are collected in host order.
    std::vector<juce::String> continuous;

    for (auto* raw : params())
    {
        // Ints, switches and choices are skipped; their steps are fixed at 1 by construction.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (raw);
        if (p == nullptr)
            continue;

        SCOPED_TRACE (p->getParameterID().toStdString());
        const auto& range = p->getNormalisableRange();
        // The power formula in expectedNormalised assumes a range that is not symmetric about its
        // centre.
        EXPECT_FALSE (range.symmetricSkew);
        // A skew of 0 or less would collapse or invert the mapping, so every float must have a
        // positive one.
        EXPECT_GT (range.skew, 0.0f);
        EXPECT_LT (range.start, range.end);

        // A fresh parameter holds its declared plain default.
        const auto defaultValue = p->get();
        // The plain default read from the fresh parameter must lie inside the range, ends
        // included.
        EXPECT_GE (defaultValue, range.start);
        EXPECT_LE (defaultValue, range.end);

        // A continuous float has no grid to sit on; it is only recorded here.
        if (range.interval == 0.0f)
        {
            continuous.push_back (p->getParameterID());
            continue;
        }

        // The default must fall on a whole number of steps from the start. condition (0.18 from 0,
        // step 0.01) is 18 steps, and slideTime (0.06 from 0.02, step 0.001) is 40 steps; the
        // tolerance of 1e-3 of a step absorbs float rounding.
        const auto stepsFromStart = (defaultValue - range.start) / range.interval;
        EXPECT_NEAR (stepsFromStart, std::round (stepsFromStart), 1.0e-3f)
            << "default " << defaultValue << " is off the grid of step " << range.interval;
    }

    // Only the two cutoffs are continuous, listed in host order (122, then 134), because the
    // vectors are compared element by element.
    EXPECT_EQ (continuous, (std::vector<juce::String>{ "cutoff", "filter2Cutoff" }));
}

//==============================================================================
TEST_F (LayoutTest, ChoiceListsAndDefaultsByText)
{
    // The list is shared by both filter model choices, which differ only in their default.
    const juce::StringArray filterModels{ "Vantor Diode LP", "18dB LP",   "24dB Ladder LP",
                                          "High Pass",       "Band Pass", "Notch",
                                          "Morph LP/BP/HP",  "Resonator", "Comb",
                                          "Formant" };
    const juce::StringArray playModes{ "Forward", "Reverse", "Fwd & Rev", "Invert", "Random" };
    const juce::StringArray oscSources{ "Saw", "Square", "Wavetable" };
    const juce::StringArray lfoDivisions{ "4/1",  "2/1",  "1/1",  "1/2",   "1/4",  "1/8",  "1/16",
                                          "1/32", "1/4D", "1/8D", "1/16D", "1/4T", "1/8T", "1/16T" };
    const juce::StringArray lfoShapes{ "Sine",   "Triangle", "Saw Up",        "Saw Down",
                                       "Square", "S&H",      "Smooth Random", "DRAW" };
    const juce::StringArray stepDivisions{ "1/4", "1/8", "1/16", "1/16T", "1/32", "1/4T", "1/8T", "1/32T" };
    const juce::StringArray patternLengths{ "4", "8", "16", "32", "64" };
    const juce::StringArray fxRoutes{ "ALL", "OSC 1", "OSC 2", "OSC 3", "OSC 4", "OSC 1-2", "OSC 3-4" };

    // One choice parameter: its ID, its full item list in index order, and the text its default
    // must show.
    struct Case
    {
        juce::String id;
        juce::StringArray items;
        juce::String defaultText;
    };

    // Fixed cases first; lane, LFO and effect-slot cases are added by the loops below.
    std::vector<Case> cases{
        { "filterMode", filterModels, "Vantor Diode LP" },
        { "filter2Mode", filterModels, "High Pass" },
        { "wave", oscSources, "Saw" },
        { "waveB", oscSources, "Wavetable" },
        { "waveC", oscSources, "Saw" },
        { "waveD", oscSources, "Wavetable" },
        { "filterRouting", { "Serial", "Parallel" }, "Serial" },
        { "filterLfoRate", { "1/2", "1/4", "1/8", "1/16", "3/16", "1/32" }, "1/8" },
        { "filterLfoShape", { "Triangle", "Sine", "Saw Up", "Saw Down", "Square" }, "Triangle" },
        { "filterLfoTarget", { "Filter 1", "Filter 2", "Both", "Opposed" }, "Both" },
        { "driveMode",
          { "Clean", "Warm", "Tube", "Diode", "Acid Clip", "Fold", "Fuzz", "Transistor", "Rectifier", "Hard Clip" },
          "Warm" },
        { "quality", { "Eco", "Normal", "High" }, "Normal" },
    };

    // The empty suffix gives the first lane's IDs (playMode, division, patternLength), and "2" to
    // "4" give playMode2 and the rest; each string is built from its literal.
    for (const juce::String lane : { "", "2", "3", "4" })
    {
        cases.push_back ({ "playMode" + lane, playModes, "Forward" });
        cases.push_back ({ "division" + lane, stepDivisions, "1/16" });
        cases.push_back ({ "patternLength" + lane, patternLengths, "64" });
    }

    // Five LFOs, each with a division and a shape choice that share the same lists and defaults.
    for (int n = 1; n <= 5; ++n)
    {
        cases.push_back ({ "lfo" + juce::String (n) + "Division", lfoDivisions, "1/8" });
        cases.push_back ({ "lfo" + juce::String (n) + "Shape", lfoShapes, "Sine" });
    }

    // Indexed by slot minus one; these are program names 0, 23, 30 and 90, the same defaults the
    // anchors give to fx1Type through fx4Type.
    const char* const programDefaults[] = { "Delay / Clean 1-8", "Reverb / Plate", "Chorus / Classic",
                                            "Space / Widener" };
    for (int n = 1; n <= 4; ++n)
    {
        cases.push_back ({ "fx" + juce::String (n) + "Route", fxRoutes, "ALL" });
        cases.push_back (
            { "fx" + juce::String (n) + "Type", tarnwell::getEffectProgramNames(), programDefaults[n - 1] });
    }

    // IDs checked by a case here; any choice left out of this set must be a route destination.
    std::set<juce::String> covered;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id.toStdString());
        auto* p = choice (c.id);
        ASSERT_NE (p, nullptr);
        // The whole list is compared, so a missing, extra or reordered item fails the test.
        EXPECT_EQ (p->choices, c.items);
        // The default is checked both as the choice's own name and as the text a host reads.
        EXPECT_EQ (p->getCurrentChoiceName(), c.defaultText);
        EXPECT_EQ (p->getCurrentValueAsText(), c.defaultText);
        covered.insert (c.id);
    }

    // Everything else that is a choice must be a route destination.
    for (auto* raw : params())
    {
        auto* p = dynamic_cast<juce::AudioParameterChoice*> (raw);
        // Choices that had no case above are those this test did not check.
        if (p != nullptr && covered.count (p->paramID) == 0)
        {
            // Those remaining choices are route destinations, which the next test covers.
            EXPECT_TRUE (p->paramID.contains ("Dest")) << p->paramID << " has no case above";
        }
    }

    // 12 fixed cases, plus 3 for each of 4 lanes, 2 for each of 5 LFOs and 2 for each of 4 slots,
    // gives 12 + 12 + 10 + 8 = 42; with the 40 routes this accounts for all 82 choices.
    EXPECT_EQ (covered.size(), 42u);
}

// Builds every route ID (env1Dest1 through lfo5Dest4) and checks that each one carries the same
// 112-item list.
TEST_F (LayoutTest, RouteDestinationsShareThe112ItemList)
{
    int routes = 0;

    // Two sources, each with five units and four routes per unit, make 40 IDs.
    for (const juce::String source : { "env", "lfo" })
    {
        for (int n = 1; n <= 5; ++n)
        {
            for (int k = 1; k <= 4; ++k)
            {
                const auto id = source + juce::String (n) + "Dest" + juce::String (k);
                SCOPED_TRACE (id.toStdString());
                auto* p = choice (id);
                ASSERT_NE (p, nullptr);

                // Asserted so that the read at index 111 below stays in bounds.
                ASSERT_EQ (p->choices.size(), 112);
                EXPECT_EQ (p->choices[0], "OFF");
                EXPECT_EQ (p->choices[1], "MASTER TUNE");
                EXPECT_EQ (p->choices[2], "GLOBAL TUNE");
                EXPECT_EQ (p->choices[111], "FX4 MIX");
                // Every route starts switched off, at index 0.
                EXPECT_EQ (p->getIndex(), 0);
                EXPECT_EQ (p->getCurrentValueAsText(), "OFF");

                // The last index is reachable: normalised 1 selects it.
                EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getText (1.0f, 1024), "FX4 MIX");
                // Counts the routes actually visited, so a loop that stopped early would show up.
                ++routes;
            }
        }
    }

    // Forty routes, matching the choices left uncovered in ChoiceListsAndDefaultsByText.
    EXPECT_EQ (routes, 40);
}

//==============================================================================
TEST (EffectProgramNames, NamesByIndex)
{
    // The same list serves as the items of every fxNType choice.
    const auto names = tarnwell::getEffectProgramNames();
    // One hundred names, matching the 0..99 range of the effect type anchors.
    ASSERT_EQ (names.size(), 100);

    // Spot checks, including the four slot defaults used by the choice test.
    EXPECT_EQ (names[0], "Delay / Clean 1-8");
    EXPECT_EQ (names[23], "Reverb / Plate");
    EXPECT_EQ (names[30], "Chorus / Classic");
    EXPECT_EQ (names[45], "Flanger / Negative");
    EXPECT_EQ (names[90], "Space / Widener");
    EXPECT_EQ (names[99], "Space / Acid Dimension");

    // Category x 10 + variant: every tenth name starts a new category.
    const char* const categories[] = { "Delay",  "Echo", "Reverb", "Chorus", "Flanger",
                                       "Phaser", "Mod",  "Filter", "LoFi",   "Space" };
    // i / 10 picks the category. For example, 45 / 10 = 4 gives "Flanger", which matches "Flanger
    // / Negative", and 99 / 10 = 9 gives "Space".
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE (names[i].startsWith (juce::String (categories[i / 10]) + " / ")) << i << ": " << names[i];

    // A case-sensitive removal of duplicates from a copy; the size stays 100 only when no two
    // names repeat.
    juce::StringArray unique (names);
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), 100);
}

// The value is clamped to the catalogue before it is named: -5 gives the first entry and 5000 the
// last, as the cases below show.
TEST (WavetableValueText, NamesTheCatalogEntryClamped)
{
    struct Case
    {
        int value;
        const char* text;
    };

    // Values 402 to 405 are the defaults of the four oscillators' wavetable parameters in the
    // anchors.
    const Case cases[] = {
        { -5, "001 Bite metallic" }, { 0, "001 Bite metallic" }, { 402, "Saw" },          { 403, "Sine" },
        { 404, "Square" },           { 405, "Triangle" },        { 1024, "Polar Noise" }, { 5000, "Polar Noise" },
    };

    // The second argument is the framework's maximum text length, passed as a roomy 1024 here.
    for (const auto& c : cases)
        EXPECT_EQ (tarnwell::wavetableValueToText (c.value, 1024), c.text) << "value " << c.value;

    // The framework's maximum length is ignored: the whole name comes back.
    EXPECT_EQ (tarnwell::wavetableValueToText (0, 3), "001 Bite metallic");
}

// Checks that the wavetable ints use the catalogue text through the framework's own text calls,
// not only through the free function.
TEST_F (LayoutTest, WavetableParametersShowTheirTableName)
{
    struct Case
    {
        const char* id;
        const char* defaultText;
    };

    // Defaults 402 to 405, taken from the anchors, show as the four basic shapes.
    const Case cases[] = {
        { "wavetable", "Saw" }, { "wavetableB", "Sine" }, { "wavetableC", "Square" }, { "wavetableD", "Triangle" }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* p = byId (c.id);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getCurrentValueAsText(), c.defaultText);
        // Normalised 0 and 1 reach the ends of the range, 0 and 1024, which are the first and last
        // catalogue entries.
        EXPECT_EQ (p->getText (0.0f, 1024), "001 Bite metallic");
        EXPECT_EQ (p->getText (1.0f, 1024), "Polar Noise");
        // A plain value sent through convertTo0to1 comes back as its name, and a maximum length of
        // 2 still returns the whole name.
        EXPECT_EQ (p->getText (p->convertTo0to1 (403.0f), 2), "Sine");
    }

    // Every other int keeps the framework's plain number.
    EXPECT_EQ (byId ("dadorar1Root")->getCurrentValueAsText(), "60");
    // unisonVoices defaults to 0, which shows as the number "0", not as a table name.
    EXPECT_EQ (byId ("unisonVoices")->getCurrentValueAsText(), "0");
}

} // namespace
