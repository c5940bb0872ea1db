/*
 * Holds the data tables the editor builds its fixed controls from: page-button texts, knob, box
 * and toggle specs, the DADORAR, envelope, LFO and effect captions, and the item-list functions
 * that each BoxSpec points to. In each table the row position is the index the editor uses.
 * fixedBoxes follows BoxIndex, fixedToggles follows ToggleIndex, and fixedKnobs runs in the group
 * order whose starts KnobGroupStart gives, so inserting or moving a row shifts every later index.
 * A control that follows the sequencer lane stores lane 1's ID plus its LaneSlot, and
 * laneParameterId gives the ID for another lane. Some parameters get more than one knob, such as
 * cutoff on PERFORMANCE and FILTERS, or accent on PERFORMANCE, FILTERS and SEQUENCER.
 */
#include "editor/EditorControlCatalog.h"

#include "engine/ParameterChoices.h"
#include "engine/ParameterIds.h"
#include "engine/tables/WavetableCatalog.h"

#include <cmath>

namespace tarnwell::catalog
{
// Indexed by EditorPage, so the twelve texts must stay in that enum's order.
const char* const pageButtonTexts[numPages] = { "PERFORMANCE", "OSC 1-2",   "OSC 3-4",    "DADORAR 1",
                                                "DADORAR 2",   "FILTERS",   "FILTER MOD", "ENVELOPES",
                                                "LFOs",        "SEQUENCER", "MULTI FX",   "DIST / MASTER" };

const char* laneParameterId (int slot, int lane) noexcept
{
    // Row i must be the ID list of LaneSlot i: laneTempo gives manualTempo, laneSwing gives swing,
    // on to lanePatternLength giving patternLength. Each row is indexed by lane 0..3.
    static constexpr const char* const* laneIds[numLaneSlots] = { ids::manualTempo, ids::swing,        ids::transpose,
                                                                  ids::slideTime,   ids::sequencerOn,  ids::hostSync,
                                                                  ids::division,    ids::pattern,      ids::variation,
                                                                  ids::playMode,    ids::patternLength };
    // Any slot outside 0..numLaneSlots-1, including notALaneControl (-1), gives nullptr, so a
    // caller can pass a spec's laneSlot without checking it first.
    if (slot < 0 || slot >= numLaneSlots)
        return nullptr;
    // The lane is clamped rather than rejected. For example, slot laneSwing with lane 7 reads
    // swing[3], and with lane -2 it reads swing[0].
    return laneIds[slot][juce::jlimit (0, 3, lane)];
}

//==============================================================================
namespace
{
    // Short alias used in every table row whose control keeps its one ID whatever lane is
    // selected; laneParameterId returns nullptr for it.
    constexpr int noLane = notALaneControl;
}

// clang-format off
const KnobSpec fixedKnobs[numFixedKnobs] = {
    // PERFORMANCE
    { performancePage, "MASTER TUNE", ids::masterTune, noLane },
    { performancePage, "CUTOFF", ids::cutoff, noLane },
    { performancePage, "RESONANCE", ids::resonance, noLane },
    { performancePage, "ENV MOD", ids::envMod, noLane },
    { performancePage, "DECAY", ids::decay, noLane },
    { performancePage, "ACCENT", ids::accent, noLane },
    { performancePage, "CONDITION", ids::condition, noLane },
    { performancePage, "VCF TRIM", ids::vcfTrim, noLane },
    { performancePage, "ACC DECAY", ids::accentDecay, noLane },
    { performancePage, "ACC STACK", ids::accentStack, noLane },
    { performancePage, "SLIDE TIME", ids::slideTime[0], laneSlideTime },
    { performancePage, "OUT ASYM", ids::outputAsymmetry, noLane },
    { performancePage, "ACID", ids::macroAcid, noLane },
    { performancePage, "DRIVE", ids::macroDrive, noLane },
    { performancePage, "TENSION", ids::macroTension, noLane },
    { performancePage, "SPACE", ids::macroSpace, noLane },
    // Oscillators A..D: LEVEL, SEMI, FINE, MORPH
    { osc12Page, "LEVEL A", ids::oscLevel[0], noLane },
    { osc12Page, "SEMI A", ids::oscSemitone[0], noLane },
    { osc12Page, "FINE A", ids::oscFine[0], noLane },
    { osc12Page, "MORPH A", ids::oscMorph[0], noLane },
    { osc12Page, "LEVEL B", ids::oscLevel[1], noLane },
    { osc12Page, "SEMI B", ids::oscSemitone[1], noLane },
    { osc12Page, "FINE B", ids::oscFine[1], noLane },
    { osc12Page, "MORPH B", ids::oscMorph[1], noLane },
    { osc34Page, "LEVEL C", ids::oscLevel[2], noLane },
    { osc34Page, "SEMI C", ids::oscSemitone[2], noLane },
    { osc34Page, "FINE C", ids::oscFine[2], noLane },
    { osc34Page, "MORPH C", ids::oscMorph[2], noLane },
    { osc34Page, "LEVEL D", ids::oscLevel[3], noLane },
    { osc34Page, "SEMI D", ids::oscSemitone[3], noLane },
    { osc34Page, "FINE D", ids::oscFine[3], noLane },
    { osc34Page, "MORPH D", ids::oscMorph[3], noLane },
    // Tuning of oscillators 1..4
    { osc12Page, "TUNE", ids::tune[0], noLane },
    { osc12Page, "UNISON 0-12", ids::unisonVoices[0], noLane },
    { osc12Page, "DETUNE", ids::unisonDetune[0], noLane },
    { osc12Page, "SPREAD", ids::unisonSpread[0], noLane },
    { osc12Page, "GLIDE", ids::glide[0], noLane },
    { osc12Page, "OSC 2 TUNE", ids::tune[1], noLane },
    { osc12Page, "UNISON 0-12", ids::unisonVoices[1], noLane },
    { osc12Page, "DETUNE", ids::unisonDetune[1], noLane },
    { osc12Page, "SPREAD", ids::unisonSpread[1], noLane },
    { osc12Page, "GLIDE", ids::glide[1], noLane },
    { osc34Page, "OSC 3 TUNE", ids::tune[2], noLane },
    { osc34Page, "UNISON 0-12", ids::unisonVoices[2], noLane },
    { osc34Page, "DETUNE", ids::unisonDetune[2], noLane },
    { osc34Page, "SPREAD", ids::unisonSpread[2], noLane },
    { osc34Page, "GLIDE", ids::glide[2], noLane },
    { osc34Page, "OSC 4 TUNE", ids::tune[3], noLane },
    { osc34Page, "UNISON 0-12", ids::unisonVoices[3], noLane },
    { osc34Page, "DETUNE", ids::unisonDetune[3], noLane },
    { osc34Page, "SPREAD", ids::unisonSpread[3], noLane },
    { osc34Page, "GLIDE", ids::glide[3], noLane },
    // FILTERS
    { filtersPage, "CUTOFF", ids::cutoff, noLane },
    { filtersPage, "RESONANCE", ids::resonance, noLane },
    { filtersPage, "ENV MOD", ids::envMod, noLane },
    { filtersPage, "DECAY", ids::decay, noLane },
    { filtersPage, "ACCENT", ids::accent, noLane },
    { filtersPage, "FILTER DRIVE", ids::filterDrive, noLane },
    { filtersPage, "KEY TRACK", ids::filterKeyTrack, noLane },
    { filtersPage, "CHARACTER", ids::filterCharacter, noLane },
    { filtersPage, "PRE DRIVE", ids::preDrive, noLane },
    { filtersPage, "LOW BODY", ids::bodyComp, noLane },
    { filtersPage, "F2 CUTOFF", ids::filter2Cutoff, noLane },
    { filtersPage, "F2 RES", ids::filter2Resonance, noLane },
    { filtersPage, "F2 DRIVE", ids::filter2Drive, noLane },
    { filtersPage, "F2 MIX", ids::filter2Mix, noLane },
    // FILTER MOD
    { filterModPage, "MOTION DEPTH", ids::filterLfoDepth, noLane },
    { filterModPage, "F2 ENV MOD", ids::filter2EnvMod, noLane },
    { filterModPage, "F2 KEY TRACK", ids::filter2KeyTrack, noLane },
    { filterModPage, "ACC > CUTOFF", ids::accentCutoff, noLane },
    { filterModPage, "ACC > DRIVE", ids::accentDrive, noLane },
    { filterModPage, "ACC > VCA", ids::accentVca, noLane },
    { filterModPage, "POST SAT", ids::postFilterSat, noLane },
    // SEQUENCER
    { sequencerPage, "TEMPO", ids::manualTempo[0], laneTempo },
    { sequencerPage, "SWING", ids::swing[0], laneSwing },
    { sequencerPage, "TRANSPOSE", ids::transpose[0], laneTranspose },
    { sequencerPage, "ACCENT AMOUNT", ids::accent, noLane },
    // DIST / MASTER
    { distMasterPage, "DRIVE", ids::drive, noLane },
    { distMasterPage, "TONE", ids::driveTone, noLane },
    { distMasterPage, "MIX", ids::driveMix, noLane },
    { distMasterPage, "DIST LEVEL", ids::driveLevel, noLane },
    { distMasterPage, "OUTPUT", ids::output, noLane },
};

// Rows must match BoxIndex order. The four bank boxes and the four table boxes have no parameter
// ID, so nothing binds them to a parameter. The table boxes also have no item function, so their
// items must come from elsewhere. Every box starts its item IDs at 1, since a JUCE combo box item
// ID of 0 means nothing is selected. The lane boxes carry lane 1's ID, with index [0].
const BoxSpec fixedBoxes[numFixedBoxes] = {
    { osc12Page, nullptr, ids::oscSource[0], noLane, oscSourceItems, 1 },
    { osc12Page, nullptr, ids::oscSource[1], noLane, oscSourceItems, 1 },
    { osc34Page, nullptr, ids::oscSource[2], noLane, oscSourceItems, 1 },
    { osc34Page, nullptr, ids::oscSource[3], noLane, oscSourceItems, 1 },
    { osc12Page, nullptr, nullptr, noLane, wavetableBankItems, 1 },
    { osc12Page, nullptr, nullptr, noLane, wavetableBankItems, 1 },
    { osc34Page, nullptr, nullptr, noLane, wavetableBankItems, 1 },
    { osc34Page, nullptr, nullptr, noLane, wavetableBankItems, 1 },
    { osc12Page, nullptr, nullptr, noLane, nullptr, 1 },
    { osc12Page, nullptr, nullptr, noLane, nullptr, 1 },
    { osc34Page, nullptr, nullptr, noLane, nullptr, 1 },
    { osc34Page, nullptr, nullptr, noLane, nullptr, 1 },
    { distMasterPage, nullptr, ids::driveMode, noLane, distortionTypeItems, 1 },
    { sequencerPage, "STEP DIVISION", ids::division[0], laneDivision, stepDivisionItems, 1 },
    { sequencerPage, "PATTERN 1-8", ids::pattern[0], lanePattern, patternItems, 1 },
    { sequencerPage, "VARIATION 1-8", ids::variation[0], laneVariation, variationItems, 1 },
    { sequencerPage, "PLAY MODE", ids::playMode[0], lanePlayMode, playModeItems, 1 },
    { filtersPage, "FILTER MODEL", ids::filterMode, noLane, filterModelItems, 1 },
    { filtersPage, "FILTER 2 MODEL", ids::filter2Mode, noLane, filterModelItems, 1 },
    { filtersPage, "ROUTING", ids::filterRouting, noLane, filterRoutingItems, 1 },
    { filterModPage, "MOTION RATE", ids::filterLfoRate, noLane, motionRateItems, 1 },
    { filterModPage, "MOTION SHAPE", ids::filterLfoShape, noLane, motionShapeItems, 1 },
    { filterModPage, "MOTION TARGET", ids::filterLfoTarget, noLane, motionTargetItems, 1 },
    { sequencerPage, "PATTERN LENGTH", ids::patternLength[0], lanePatternLength, patternLengthItems, 1 },
};

// These are BoxIndex values listed in the order of the editor's caption labels, not in BoxIndex
// order. These eleven are exactly the fixedBoxes rows with a non-null caption; the source, bank,
// table and distortion-type boxes have none.
const int captionedBoxes[numBoxCaptions] = { filter2ModelBox, routingBox,   motionRateBox,  motionShapeBox,
                                             motionTargetBox, patternBox,   variationBox,   patternLengthBox,
                                             stepDivisionBox, playModeBox,  filterModelBox };

// Rows follow ToggleIndex. The twelve tuning toggles come three per oscillator (TUNE ON, UNISON
// ON, GLIDE ON), so oscillator o's toggle k sits at firstTuningToggle + 3 * o + k. For example,
// GLIDE ON of oscillator 3 is 9 + 3 * 2 + 2 = 17, which is glideOn[2].
const ToggleSpec fixedToggles[numFixedToggles] = {
    { sequencerPage, "SEQ ON", ids::sequencerOn[0], laneSeqOn },
    { sequencerPage, "HOST SYNC", ids::hostSync[0], laneHostSync },
    { distMasterPage, "DIST ON", ids::driveOn, noLane },
    { distMasterPage, "LIMIT", ids::limiter, noLane },
    { filtersPage, "FILTER 2 ON", ids::filter2On, noLane },
    { osc12Page, "OSC A ON", ids::oscOn[0], noLane },
    { osc12Page, "OSC B ON", ids::oscOn[1], noLane },
    { osc34Page, "OSC C ON", ids::oscOn[2], noLane },
    { osc34Page, "OSC D ON", ids::oscOn[3], noLane },
    { osc12Page, "TUNE ON", ids::tuneOn[0], noLane },
    { osc12Page, "UNISON ON", ids::unisonOn[0], noLane },
    { osc12Page, "GLIDE ON", ids::glideOn[0], noLane },
    { osc12Page, "TUNE ON", ids::tuneOn[1], noLane },
    { osc12Page, "UNISON ON", ids::unisonOn[1], noLane },
    { osc12Page, "GLIDE ON", ids::glideOn[1], noLane },
    { osc34Page, "TUNE ON", ids::tuneOn[2], noLane },
    { osc34Page, "UNISON ON", ids::unisonOn[2], noLane },
    { osc34Page, "GLIDE ON", ids::glideOn[2], noLane },
    { osc34Page, "TUNE ON", ids::tuneOn[3], noLane },
    { osc34Page, "UNISON ON", ids::unisonOn[3], noLane },
    { osc34Page, "GLIDE ON", ids::glideOn[3], noLane },
};

//==============================================================================
const char* const dadorarKnobCaptions[numDadorarKnobs] = {
    "START", "END", "LOOP START", "LOOP END", "POSITION", "STRETCH", "COARSE", "FINE", "ROOT", "LEVEL",
    "PAN", "WIDTH", "ATTACK", "RELEASE", "GRAIN SIZE", "DENSITY", "SPRAY", "PITCH SPREAD", "STEREO SPREAD"
};
// Paired by index with dadorarKnobCaptions, so entry 4 (dadorarPosition) is the "POSITION" knob.
// Each entry points at a list of IDs rather than at one ID.
const char* const* const dadorarKnobIds[numDadorarKnobs] = {
    ids::dadorarStart,     ids::dadorarEnd,       ids::dadorarLoopStart,    ids::dadorarLoopEnd,
    ids::dadorarPosition,  ids::dadorarStretch,   ids::dadorarCoarse,       ids::dadorarFine,
    ids::dadorarRoot,      ids::dadorarLevel,     ids::dadorarPan,          ids::dadorarWidth,
    ids::dadorarAttack,    ids::dadorarRelease,   ids::dadorarGrainSize,    ids::dadorarGrainDensity,
    ids::dadorarGrainSpray, ids::dadorarGrainPitch, ids::dadorarGrainStereo
};
// Paired by index with dadorarToggleIds; reordering one array without the other mislabels the
// toggles.
const char* const dadorarToggleCaptions[numDadorarToggles] = { "DADORAR ON", "LOOP",       "REVERSE",  "GRANULAR",
                                                               "FREEZE",     "REV GRAINS", "KEY TRACK" };
const char* const* const dadorarToggleIds[numDadorarToggles] = {
    ids::dadorarOn,     ids::dadorarLoop,          ids::dadorarReverse,  ids::dadorarGranular,
    ids::dadorarFreeze, ids::dadorarReverseGrains, ids::dadorarKeyTrack
};

// Captions shared by every envelope's six controls, in the order the editor lays them out.
const char* const envelopeCaptions[6] = { "ATTACK", "DECAY", "SUSTAIN", "RELEASE", "CURVE", "DRAW TIME" };
// Captions shared by every LFO's five controls.
const char* const lfoCaptions[5] = { "RATE Hz", "PHASE", "FADE", "SYNC DIVISION", "SHAPE" };

// Row = effect category from fxCategoryForItemIndex, columns = knobs A..D. For example, type item
// 37 gives category 3, so the knobs read RATE, DEPTH, TONE, WIDTH.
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
    // Traced: item 25 gives 25 / 10 = 2; item 137 is capped at 99 and gives 9; item -1 (nothing
    // selected) gives 0.
    return juce::jlimit (0, 9, category);
}

//==============================================================================
// Boxes whose items read as the parameter's own choice names take them from the
// engine's lists, so a box can never drift from its parameter; the others show
// the window's own capitalised texts.
template <size_t n>
static juce::StringArray itemsOf (const char* const (&names)[n])
{
    // n is deduced from the array's declared size, so the list length follows the engine's
    // choice-name array with no separate count to keep in step.
    return juce::StringArray (names, (int) n);
}

// Shared by the FILTER MODEL and FILTER 2 MODEL boxes, so both list the same ten models in the
// same positions.
juce::StringArray filterModelItems()
{
    // Ten texts written here, not taken from the engine, so adding a filter mode also needs a text
    // added here.
    return { "VANTOR DIODE LP", "18dB LP",        "24dB LADDER LP", "HIGH PASS", "BAND PASS",
             "NOTCH",           "MORPH LP/BP/HP", "RESONATOR",      "COMB",      "FORMANT" };
}
// Two routes, shown in the order SERIAL then PARALLEL.
juce::StringArray filterRoutingItems() { return { "SERIAL", "PARALLEL" }; }
juce::StringArray motionRateItems() { return itemsOf (choices::filterMotionRateNames); }
// Five hand-written shape texts for the MOTION SHAPE box.
juce::StringArray motionShapeItems() { return { "TRIANGLE", "SINE", "SAW UP", "SAW DOWN", "SQUARE" }; }
juce::StringArray motionTargetItems() { return { "FILTER 1", "FILTER 2", "BOTH", "OPPOSED" }; }
juce::StringArray stepDivisionItems() { return itemsOf (choices::stepDivisionNames); }
juce::StringArray playModeItems() { return { "FORWARD", "REVERSE", "FWD & REV", "INVERT", "RANDOM" }; }
// Five lengths from 4 to 64 steps, doubling each time.
juce::StringArray patternLengthItems() { return { "4 STEPS", "8 STEPS", "16 STEPS", "32 STEPS", "64 STEPS" }; }

// Builds eight texts counting from one, so the prefix "VAR " gives "VAR 1" up to "VAR 8".
static juce::StringArray numberedItems (const char* prefix)
{
    juce::StringArray items;
    for (int n = 1; n <= 8; ++n)
        items.add (juce::String (prefix) + juce::String (n));
    return items;
}
// Backs the PATTERN 1-8 box.
juce::StringArray patternItems() { return numberedItems ("PATTERN "); }
// Backs the VARIATION 1-8 box.
juce::StringArray variationItems() { return numberedItems ("VAR "); }
juce::StringArray oscSourceItems() { return itemsOf (choices::oscSourceNames); }
juce::StringArray distortionTypeItems() { return itemsOf (choices::distortionTypeNames); }
// One item per wavetable bank, in bank order, so item index b names bank b. The list grows with
// numWavetableBanks.
juce::StringArray wavetableBankItems()
{
    juce::StringArray items;
    for (int b = 0; b < numWavetableBanks; ++b)
        items.add (getWavetableBankName (b));
    return items;
}
// Used by the LFO sync-division boxes, which are outside the fixed tables above.
juce::StringArray lfoDivisionItems() { return itemsOf (choices::lfoDivisionNames); }
// Engine shape names, taken in the engine's order.
juce::StringArray lfoShapeItems() { return itemsOf (choices::lfoShapeNames); }
// Effect route names for the MULTI FX page, taken straight from the engine.
juce::StringArray fxRouteItems() { return itemsOf (choices::fxRouteNames); }

} // namespace tarnwell::catalog
