/*
 * Holds the fixed list of parameters that modulation routes can target, each with the name shown
 * in the route's choice list. The table's position is the link between the two: a route value d
 * selects entry d - 1, and buildModDestinationChoices puts "OFF" at index 0 so its choice indices
 * line up with those route values. Lookups by parameter ID scan the table linearly with string
 * comparison and report the entry's index, or -1 when nothing matches.
 */
#include "engine/modulation/ModulationDestinations.h"

#include <cstring>

#include "engine/ParameterIds.h"

namespace tarnwell
{
// Entry order defines route values, so inserting, removing or reordering entries changes which
// parameter an existing route value reaches; every display name also lands in the choice list at
// position index + 1.
const ModulationDestination modulationDestinations[numModulationDestinations] = {
    { ids::masterTune, "MASTER TUNE" },
    { ids::tune[0], "GLOBAL TUNE" },
    { ids::cutoff, "FILTER 1 CUTOFF" },
    { ids::resonance, "FILTER 1 RESONANCE" },
    { ids::envMod, "FILTER 1 ENV MOD" },
    { ids::decay, "FILTER DECAY" },
    { ids::accent, "ACCENT" },
    { ids::condition, "CONDITION" },
    { ids::vcfTrim, "VCF TRIM" },
    { ids::accentDecay, "ACCENT DECAY" },
    { ids::accentStack, "ACCENT STACK" },
    { ids::slideTime[0], "SLIDE TIME" },
    { ids::outputAsymmetry, "OUTPUT ASYMMETRY" },
    { ids::macroAcid, "MACRO ACID" },
    { ids::macroDrive, "MACRO DRIVE" },
    { ids::macroTension, "MACRO TENSION" },
    { ids::macroSpace, "MACRO SPACE" },
    { ids::oscLevel[0], "OSC A LEVEL" },
    { ids::oscSemitone[0], "OSC A SEMITONE" },
    { ids::oscFine[0], "OSC A FINE" },
    { ids::oscMorph[0], "OSC A MORPH" },
    { ids::oscLevel[1], "OSC B LEVEL" },
    { ids::oscSemitone[1], "OSC B SEMITONE" },
    { ids::oscFine[1], "OSC B FINE" },
    { ids::oscMorph[1], "OSC B MORPH" },
    { ids::oscLevel[2], "OSC C LEVEL" },
    { ids::oscSemitone[2], "OSC C SEMITONE" },
    { ids::oscFine[2], "OSC C FINE" },
    { ids::oscMorph[2], "OSC C MORPH" },
    { ids::oscLevel[3], "OSC D LEVEL" },
    { ids::oscSemitone[3], "OSC D SEMITONE" },
    { ids::oscFine[3], "OSC D FINE" },
    { ids::oscMorph[3], "OSC D MORPH" },
    { ids::unisonVoices[0], "UNISON VOICES" },
    { ids::unisonDetune[0], "UNISON DETUNE" },
    { ids::unisonSpread[0], "UNISON SPREAD" },
    { ids::glide[0], "MIDI GLIDE" },
    { ids::filterDrive, "FILTER 1 DRIVE" },
    { ids::filterKeyTrack, "FILTER 1 KEY TRACK" },
    { ids::filterCharacter, "FILTER 1 CHARACTER" },
    { ids::preDrive, "PRE DRIVE" },
    { ids::bodyComp, "LOW BODY" },
    { ids::filter2Cutoff, "FILTER 2 CUTOFF" },
    { ids::filter2Resonance, "FILTER 2 RESONANCE" },
    { ids::filter2Drive, "FILTER 2 DRIVE" },
    { ids::filter2Mix, "FILTER 2 MIX" },
    { ids::filterLfoDepth, "FILTER MOTION DEPTH" },
    { ids::filter2EnvMod, "FILTER 2 ENV MOD" },
    { ids::filter2KeyTrack, "FILTER 2 KEY TRACK" },
    { ids::accentCutoff, "ACCENT TO CUTOFF" },
    { ids::accentDrive, "ACCENT TO DRIVE" },
    { ids::accentVca, "ACCENT TO VCA" },
    { ids::postFilterSat, "POST FILTER SAT" },
    { ids::manualTempo[0], "SEQ 1 TEMPO" },
    { ids::swing[0], "SEQ 1 SWING" },
    { ids::transpose[0], "SEQ 1 TRANSPOSE" },
    { ids::manualTempo[1], "SEQ 2 TEMPO" },
    { ids::swing[1], "SEQ 2 SWING" },
    { ids::transpose[1], "SEQ 2 TRANSPOSE" },
    { ids::slideTime[1], "SEQ 2 SLIDE TIME" },
    { ids::manualTempo[2], "SEQ 3 TEMPO" },
    { ids::swing[2], "SEQ 3 SWING" },
    { ids::transpose[2], "SEQ 3 TRANSPOSE" },
    { ids::slideTime[2], "SEQ 3 SLIDE TIME" },
    { ids::manualTempo[3], "SEQ 4 TEMPO" },
    { ids::swing[3], "SEQ 4 SWING" },
    { ids::transpose[3], "SEQ 4 TRANSPOSE" },
    { ids::slideTime[3], "SEQ 4 SLIDE TIME" },
    { ids::drive, "DIST DRIVE" },
    { ids::driveTone, "DIST TONE" },
    { ids::driveMix, "DIST MIX" },
    { ids::driveLevel, "DIST LEVEL" },
    { ids::output, "OUTPUT" },
    { ids::dadorarLevel[0], "DADORAR 1 LEVEL" },
    { ids::dadorarPosition[0], "DADORAR 1 POSITION" },
    { ids::dadorarStretch[0], "DADORAR 1 STRETCH" },
    { ids::dadorarCoarse[0], "DADORAR 1 COARSE" },
    { ids::dadorarPan[0], "DADORAR 1 PAN" },
    { ids::dadorarWidth[0], "DADORAR 1 WIDTH" },
    { ids::dadorarGrainSize[0], "DADORAR 1 GRAIN SIZE" },
    { ids::dadorarGrainDensity[0], "DADORAR 1 GRAIN DENSITY" },
    { ids::dadorarGrainSpray[0], "DADORAR 1 GRAIN SPRAY" },
    { ids::dadorarLevel[1], "DADORAR 2 LEVEL" },
    { ids::dadorarPosition[1], "DADORAR 2 POSITION" },
    { ids::dadorarStretch[1], "DADORAR 2 STRETCH" },
    { ids::dadorarCoarse[1], "DADORAR 2 COARSE" },
    { ids::dadorarPan[1], "DADORAR 2 PAN" },
    { ids::dadorarWidth[1], "DADORAR 2 WIDTH" },
    { ids::dadorarGrainSize[1], "DADORAR 2 GRAIN SIZE" },
    { ids::dadorarGrainDensity[1], "DADORAR 2 GRAIN DENSITY" },
    { ids::dadorarGrainSpray[1], "DADORAR 2 GRAIN SPRAY" },
    { ids::fxA[0], "FX1 A" },
    { ids::fxB[0], "FX1 B" },
    { ids::fxC[0], "FX1 C" },
    { ids::fxD[0], "FX1 D" },
    { ids::fxMix[0], "FX1 MIX" },
    { ids::fxA[1], "FX2 A" },
    { ids::fxB[1], "FX2 B" },
    { ids::fxC[1], "FX2 C" },
    { ids::fxD[1], "FX2 D" },
    { ids::fxMix[1], "FX2 MIX" },
    { ids::fxA[2], "FX3 A" },
    { ids::fxB[2], "FX3 B" },
    { ids::fxC[2], "FX3 C" },
    { ids::fxD[2], "FX3 D" },
    { ids::fxMix[2], "FX3 MIX" },
    { ids::fxA[3], "FX4 A" },
    { ids::fxB[3], "FX4 B" },
    { ids::fxC[3], "FX4 C" },
    { ids::fxD[3], "FX4 D" },
    { ids::fxMix[3], "FX4 MIX" },
};

// Builds a new array on each call; for example choice 3 is "FILTER 1 CUTOFF", which is
// modulationDestinations[2], matching route value 3.
juce::StringArray buildModDestinationChoices()
{
    // Index 0 is the off choice, which a route value of 0 selects.
    juce::StringArray choices{ "OFF" };
    // Appended in table order, so each name's choice index is its table index plus one.
    for (const auto& d : modulationDestinations)
        choices.add (d.displayName);
    return choices;
}

// Compares string contents rather than pointers, so any string equal to a parameter ID matches;
// the scan makes up to one comparison per entry, and if two entries shared an ID the lower index
// would be returned.
int findModulationDestination (const char* id) noexcept
{
    // std::strcmp has undefined behaviour on a null pointer, so null is rejected before the scan.
    if (id == nullptr)
        return -1;

    for (int i = 0; i < numModulationDestinations; ++i)
        if (std::strcmp (id, modulationDestinations[i].parameterId) == 0)
            return i;

    // No entry matched; callers treat any negative result as "not a destination".
    return -1;
}

// Just the lookup tested for a non-negative index, so it costs the same linear scan.
bool isModulationDestination (const char* id) noexcept { return findModulationDestination (id) >= 0; }

} // namespace tarnwell
