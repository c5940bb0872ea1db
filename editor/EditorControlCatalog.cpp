#include "editor/EditorControlCatalog.h"

#include "engine/ParameterChoices.h"
#include "engine/ParameterIds.h"
#include "engine/tables/WavetableCatalog.h"

#include <cmath>

namespace tarnwell::catalog
{
const char* const pageButtonTexts[numPages] = { "PERFORMANCE", "OSC 1-2",   "OSC 3-4",    "DADORAR 1",
                                                "DADORAR 2",   "FILTERS",   "FILTER MOD", "ENVELOPES",
                                                "LFOs",        "SEQUENCER", "MULTI FX",   "DIST / MASTER" };

const char* laneParameterId (int slot, int lane) noexcept
{
    static constexpr const char* const* laneIds[numLaneSlots] = { ids::manualTempo, ids::swing,        ids::transpose,
                                                                  ids::slideTime,   ids::sequencerOn,  ids::hostSync,
                                                                  ids::division,    ids::pattern,      ids::variation,
                                                                  ids::playMode,    ids::patternLength };
    if (slot < 0 || slot >= numLaneSlots)
        return nullptr;
    return laneIds[slot][juce::jlimit (0, 3, lane)];
}

//==============================================================================
namespace
{
    constexpr int noLane = notALaneControl;
}

// clang-format off
const KnobSpec fixedKnobs[numFixedKnobs] = {
    // PERFORMANCE
    { performancePage, "MASTER TUNE", "masterTune", noLane },
    { performancePage, "CUTOFF", "cutoff", noLane },
    { performancePage, "RESONANCE", "resonance", noLane },
    { performancePage, "ENV MOD", "envMod", noLane },
    { performancePage, "DECAY", "decay", noLane },
    { performancePage, "ACCENT", "accent", noLane },
    { performancePage, "CONDITION", "condition", noLane },
    { performancePage, "VCF TRIM", "vcfTrim", noLane },
    { performancePage, "ACC DECAY", "accentDecay", noLane },
    { performancePage, "ACC STACK", "accentStack", noLane },
    { performancePage, "SLIDE TIME", "slideTime", laneSlideTime },
    { performancePage, "OUT ASYM", "outputAsymmetry", noLane },
    { performancePage, "ACID", "macroAcid", noLane },
    { performancePage, "DRIVE", "macroDrive", noLane },
    { performancePage, "TENSION", "macroTension", noLane },
    { performancePage, "SPACE", "macroSpace", noLane },
    // Oscillators A..D: LEVEL, SEMI, FINE, MORPH
    { osc12Page, "LEVEL A", "oscALevel", noLane },
    { osc12Page, "SEMI A", "oscASemitone", noLane },
    { osc12Page, "FINE A", "oscAFine", noLane },
    { osc12Page, "MORPH A", "wavetablePosition", noLane },
    { osc12Page, "LEVEL B", "oscBLevel", noLane },
    { osc12Page, "SEMI B", "oscBSemitone", noLane },
    { osc12Page, "FINE B", "oscBFine", noLane },
    { osc12Page, "MORPH B", "wavetablePositionB", noLane },
    { osc34Page, "LEVEL C", "oscCLevel", noLane },
    { osc34Page, "SEMI C", "oscCSemitone", noLane },
    { osc34Page, "FINE C", "oscCFine", noLane },
    { osc34Page, "MORPH C", "wavetablePositionC", noLane },
    { osc34Page, "LEVEL D", "oscDLevel", noLane },
    { osc34Page, "SEMI D", "oscDSemitone", noLane },
    { osc34Page, "FINE D", "oscDFine", noLane },
    { osc34Page, "MORPH D", "wavetablePositionD", noLane },
    // Tuning of oscillators 1..4
    { osc12Page, "TUNE", "tune", noLane },
    { osc12Page, "UNISON 0-12", "unisonVoices", noLane },
    { osc12Page, "DETUNE", "unisonDetune", noLane },
    { osc12Page, "SPREAD", "unisonSpread", noLane },
    { osc12Page, "GLIDE", "glide", noLane },
    { osc12Page, "OSC 2 TUNE", "osc2Tune", noLane },
    { osc12Page, "UNISON 0-12", "osc2UnisonVoices", noLane },
    { osc12Page, "DETUNE", "osc2UnisonDetune", noLane },
    { osc12Page, "SPREAD", "osc2UnisonSpread", noLane },
    { osc12Page, "GLIDE", "osc2Glide", noLane },
    { osc34Page, "OSC 3 TUNE", "osc3Tune", noLane },
    { osc34Page, "UNISON 0-12", "osc3UnisonVoices", noLane },
    { osc34Page, "DETUNE", "osc3UnisonDetune", noLane },
    { osc34Page, "SPREAD", "osc3UnisonSpread", noLane },
    { osc34Page, "GLIDE", "osc3Glide", noLane },
    { osc34Page, "OSC 4 TUNE", "osc4Tune", noLane },
    { osc34Page, "UNISON 0-12", "osc4UnisonVoices", noLane },
    { osc34Page, "DETUNE", "osc4UnisonDetune", noLane },
    { osc34Page, "SPREAD", "osc4UnisonSpread", noLane },
    { osc34Page, "GLIDE", "osc4Glide", noLane },
    // FILTERS
    { filtersPage, "CUTOFF", "cutoff", noLane },
    { filtersPage, "RESONANCE", "resonance", noLane },
    { filtersPage, "ENV MOD", "envMod", noLane },
    { filtersPage, "DECAY", "decay", noLane },
    { filtersPage, "ACCENT", "accent", noLane },
    { filtersPage, "FILTER DRIVE", "filterDrive", noLane },
    { filtersPage, "KEY TRACK", "filterKeyTrack", noLane },
    { filtersPage, "CHARACTER", "filterCharacter", noLane },
    { filtersPage, "PRE DRIVE", "preDrive", noLane },
    { filtersPage, "LOW BODY", "bodyComp", noLane },
    { filtersPage, "F2 CUTOFF", "filter2Cutoff", noLane },
    { filtersPage, "F2 RES", "filter2Resonance", noLane },
    { filtersPage, "F2 DRIVE", "filter2Drive", noLane },
    { filtersPage, "F2 MIX", "filter2Mix", noLane },
    // FILTER MOD
    { filterModPage, "MOTION DEPTH", "filterLfoDepth", noLane },
    { filterModPage, "F2 ENV MOD", "filter2EnvMod", noLane },
    { filterModPage, "F2 KEY TRACK", "filter2KeyTrack", noLane },
    { filterModPage, "ACC > CUTOFF", "accentCutoff", noLane },
    { filterModPage, "ACC > DRIVE", "accentDrive", noLane },
    { filterModPage, "ACC > VCA", "accentVca", noLane },
    { filterModPage, "POST SAT", "postFilterSat", noLane },
    // SEQUENCER
    { sequencerPage, "TEMPO", "manualTempo", laneTempo },
    { sequencerPage, "SWING", "swing", laneSwing },
    { sequencerPage, "TRANSPOSE", "transpose", laneTranspose },
    { sequencerPage, "ACCENT AMOUNT", "accent", noLane },
    // DIST / MASTER
    { distMasterPage, "DRIVE", "drive", noLane },
    { distMasterPage, "TONE", "driveTone", noLane },
    { distMasterPage, "MIX", "driveMix", noLane },
    { distMasterPage, "DIST LEVEL", "driveLevel", noLane },
    { distMasterPage, "OUTPUT", "output", noLane },
};

const BoxSpec fixedBoxes[numFixedBoxes] = {
    { osc12Page, nullptr, "wave", noLane, oscSourceItems, 1 },
    { osc12Page, nullptr, "waveB", noLane, oscSourceItems, 1 },
    { osc34Page, nullptr, "waveC", noLane, oscSourceItems, 1 },
    { osc34Page, nullptr, "waveD", noLane, oscSourceItems, 1 },
    { osc12Page, nullptr, nullptr, noLane, wavetableBankItems, 1 },
    { osc12Page, nullptr, nullptr, noLane, wavetableBankItems, 1 },
    { osc34Page, nullptr, nullptr, noLane, wavetableBankItems, 1 },
    { osc34Page, nullptr, nullptr, noLane, wavetableBankItems, 1 },
    { osc12Page, nullptr, nullptr, noLane, nullptr, 1 },
    { osc12Page, nullptr, nullptr, noLane, nullptr, 1 },
    { osc34Page, nullptr, nullptr, noLane, nullptr, 1 },
    { osc34Page, nullptr, nullptr, noLane, nullptr, 1 },
    { distMasterPage, nullptr, "driveMode", noLane, distortionTypeItems, 1 },
    { sequencerPage, "STEP DIVISION", "division", laneDivision, stepDivisionItems, 1 },
    { sequencerPage, "PATTERN 1-8", "pattern", lanePattern, patternItems, 1 },
    { sequencerPage, "VARIATION 1-8", "variation", laneVariation, variationItems, 1 },
    { sequencerPage, "PLAY MODE", "playMode", lanePlayMode, playModeItems, 1 },
    { filtersPage, "FILTER MODEL", "filterMode", noLane, filterModelItems, 1 },
    { filtersPage, "FILTER 2 MODEL", "filter2Mode", noLane, filterModelItems, 1 },
    { filtersPage, "ROUTING", "filterRouting", noLane, filterRoutingItems, 1 },
    { filterModPage, "MOTION RATE", "filterLfoRate", noLane, motionRateItems, 1 },
    { filterModPage, "MOTION SHAPE", "filterLfoShape", noLane, motionShapeItems, 1 },
    { filterModPage, "MOTION TARGET", "filterLfoTarget", noLane, motionTargetItems, 1 },
    { sequencerPage, "PATTERN LENGTH", "patternLength", lanePatternLength, patternLengthItems, 1 },
};

const int captionedBoxes[numBoxCaptions] = { filter2ModelBox, routingBox,   motionRateBox,  motionShapeBox,
                                             motionTargetBox, patternBox,   variationBox,   patternLengthBox,
                                             stepDivisionBox, playModeBox,  filterModelBox };

const ToggleSpec fixedToggles[numFixedToggles] = {
    { sequencerPage, "SEQ ON", "sequencerOn", laneSeqOn },
    { sequencerPage, "HOST SYNC", "hostSync", laneHostSync },
    { distMasterPage, "DIST ON", "driveOn", noLane },
    { distMasterPage, "LIMIT", "limiter", noLane },
    { filtersPage, "FILTER 2 ON", "filter2On", noLane },
    { osc12Page, "OSC A ON", "oscAOn", noLane },
    { osc12Page, "OSC B ON", "oscBOn", noLane },
    { osc34Page, "OSC C ON", "oscCOn", noLane },
    { osc34Page, "OSC D ON", "oscDOn", noLane },
    { osc12Page, "TUNE ON", "globalTuneOn", noLane },
    { osc12Page, "UNISON ON", "unisonOn", noLane },
    { osc12Page, "GLIDE ON", "glideOn", noLane },
    { osc12Page, "TUNE ON", "osc2TuneOn", noLane },
    { osc12Page, "UNISON ON", "osc2UnisonOn", noLane },
    { osc12Page, "GLIDE ON", "osc2GlideOn", noLane },
    { osc34Page, "TUNE ON", "osc3TuneOn", noLane },
    { osc34Page, "UNISON ON", "osc3UnisonOn", noLane },
    { osc34Page, "GLIDE ON", "osc3GlideOn", noLane },
    { osc34Page, "TUNE ON", "osc4TuneOn", noLane },
    { osc34Page, "UNISON ON", "osc4UnisonOn", noLane },
    { osc34Page, "GLIDE ON", "osc4GlideOn", noLane },
};

//==============================================================================
const char* const dadorarKnobCaptions[numDadorarKnobs] = {
    "START", "END", "LOOP START", "LOOP END", "POSITION", "STRETCH", "COARSE", "FINE", "ROOT", "LEVEL",
    "PAN", "WIDTH", "ATTACK", "RELEASE", "GRAIN SIZE", "DENSITY", "SPRAY", "PITCH SPREAD", "STEREO SPREAD"
};
const char* const* const dadorarKnobIds[numDadorarKnobs] = {
    ids::dadorarStart,     ids::dadorarEnd,       ids::dadorarLoopStart,    ids::dadorarLoopEnd,
    ids::dadorarPosition,  ids::dadorarStretch,   ids::dadorarCoarse,       ids::dadorarFine,
    ids::dadorarRoot,      ids::dadorarLevel,     ids::dadorarPan,          ids::dadorarWidth,
    ids::dadorarAttack,    ids::dadorarRelease,   ids::dadorarGrainSize,    ids::dadorarGrainDensity,
    ids::dadorarGrainSpray, ids::dadorarGrainPitch, ids::dadorarGrainStereo
};
const char* const dadorarToggleCaptions[numDadorarToggles] = { "DADORAR ON", "LOOP",       "REVERSE",  "GRANULAR",
                                                               "FREEZE",     "REV GRAINS", "KEY TRACK" };
const char* const* const dadorarToggleIds[numDadorarToggles] = {
    ids::dadorarOn,     ids::dadorarLoop,          ids::dadorarReverse,  ids::dadorarGranular,
    ids::dadorarFreeze, ids::dadorarReverseGrains, ids::dadorarKeyTrack
};

const char* const envelopeCaptions[6] = { "ATTACK", "DECAY", "SUSTAIN", "RELEASE", "CURVE", "DRAW TIME" };
const char* const lfoCaptions[5] = { "RATE Hz", "PHASE", "FADE", "SYNC DIVISION", "SHAPE" };

const char* const fxParameterCaptions[10][4] = {
    { "TIME", "FEEDBACK", "TONE", "STEREO" },   { "TIME", "FEEDBACK", "AGE", "WOW" },
    { "SIZE", "DECAY", "DAMP", "WIDTH" },       { "RATE", "DEPTH", "TONE", "WIDTH" },
    { "RATE", "DEPTH", "FEEDBACK", "WIDTH" },   { "RATE", "DEPTH", "FEEDBACK", "STEREO" },
    { "RATE", "DEPTH", "SHAPE", "STEREO" },     { "CUTOFF", "MOTION", "RESO", "STEREO" },
    { "BITS", "RATE", "TONE", "JITTER" },       { "WIDTH", "TIME", "TONE", "MOTION" },
};
// clang-format on

int fxCategoryForItemIndex (int itemIndex) noexcept
{
    // Ten programs per category; an index past the list counts as the last program.
    const int category = itemIndex >= 0 ? juce::jmin (itemIndex, 99) / 10 : 0;
    return juce::jlimit (0, 9, category);
}

//==============================================================================
// Boxes whose items read as the parameter's own choice names take them from the
// engine's lists, so a box can never drift from its parameter; the others show
// the window's own capitalised texts.
template <size_t n>
static juce::StringArray itemsOf (const char* const (&names)[n])
{
    return juce::StringArray (names, (int) n);
}

juce::StringArray filterModelItems()
{
    return { "VANTOR DIODE LP", "18dB LP",        "24dB LADDER LP", "HIGH PASS", "BAND PASS",
             "NOTCH",           "MORPH LP/BP/HP", "RESONATOR",      "COMB",      "FORMANT" };
}
juce::StringArray filterRoutingItems() { return { "SERIAL", "PARALLEL" }; }
juce::StringArray motionRateItems() { return itemsOf (choices::filterMotionRateNames); }
juce::StringArray motionShapeItems() { return { "TRIANGLE", "SINE", "SAW UP", "SAW DOWN", "SQUARE" }; }
juce::StringArray motionTargetItems() { return { "FILTER 1", "FILTER 2", "BOTH", "OPPOSED" }; }
juce::StringArray stepDivisionItems() { return itemsOf (choices::stepDivisionNames); }
juce::StringArray playModeItems() { return { "FORWARD", "REVERSE", "FWD & REV", "INVERT", "RANDOM" }; }
juce::StringArray patternLengthItems() { return { "4 STEPS", "8 STEPS", "16 STEPS", "32 STEPS", "64 STEPS" }; }

static juce::StringArray numberedItems (const char* prefix)
{
    juce::StringArray items;
    for (int n = 1; n <= 8; ++n)
        items.add (juce::String (prefix) + juce::String (n));
    return items;
}
juce::StringArray patternItems() { return numberedItems ("PATTERN "); }
juce::StringArray variationItems() { return numberedItems ("VAR "); }
juce::StringArray oscSourceItems() { return itemsOf (choices::oscSourceNames); }
juce::StringArray distortionTypeItems() { return itemsOf (choices::distortionTypeNames); }
juce::StringArray wavetableBankItems()
{
    juce::StringArray items;
    for (int b = 0; b < numWavetableBanks; ++b)
        items.add (getWavetableBankName (b));
    return items;
}
juce::StringArray lfoDivisionItems() { return itemsOf (choices::lfoDivisionNames); }
juce::StringArray lfoShapeItems() { return itemsOf (choices::lfoShapeNames); }
juce::StringArray fxRouteItems() { return itemsOf (choices::fxRouteNames); }

} // namespace tarnwell::catalog
