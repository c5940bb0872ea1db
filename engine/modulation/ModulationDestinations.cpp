#include "engine/modulation/ModulationDestinations.h"

#include <cstring>

namespace tarnwell
{
const ModulationDestination modulationDestinations[numModulationDestinations] = {
    { "masterTune", "MASTER TUNE" },
    { "tune", "GLOBAL TUNE" },
    { "cutoff", "FILTER 1 CUTOFF" },
    { "resonance", "FILTER 1 RESONANCE" },
    { "envMod", "FILTER 1 ENV MOD" },
    { "decay", "FILTER DECAY" },
    { "accent", "ACCENT" },
    { "condition", "CONDITION" },
    { "vcfTrim", "VCF TRIM" },
    { "accentDecay", "ACCENT DECAY" },
    { "accentStack", "ACCENT STACK" },
    { "slideTime", "SLIDE TIME" },
    { "outputAsymmetry", "OUTPUT ASYMMETRY" },
    { "macroAcid", "MACRO ACID" },
    { "macroDrive", "MACRO DRIVE" },
    { "macroTension", "MACRO TENSION" },
    { "macroSpace", "MACRO SPACE" },
    { "oscALevel", "OSC A LEVEL" },
    { "oscASemitone", "OSC A SEMITONE" },
    { "oscAFine", "OSC A FINE" },
    { "wavetablePosition", "OSC A MORPH" },
    { "oscBLevel", "OSC B LEVEL" },
    { "oscBSemitone", "OSC B SEMITONE" },
    { "oscBFine", "OSC B FINE" },
    { "wavetablePositionB", "OSC B MORPH" },
    { "oscCLevel", "OSC C LEVEL" },
    { "oscCSemitone", "OSC C SEMITONE" },
    { "oscCFine", "OSC C FINE" },
    { "wavetablePositionC", "OSC C MORPH" },
    { "oscDLevel", "OSC D LEVEL" },
    { "oscDSemitone", "OSC D SEMITONE" },
    { "oscDFine", "OSC D FINE" },
    { "wavetablePositionD", "OSC D MORPH" },
    { "unisonVoices", "UNISON VOICES" },
    { "unisonDetune", "UNISON DETUNE" },
    { "unisonSpread", "UNISON SPREAD" },
    { "glide", "MIDI GLIDE" },
    { "filterDrive", "FILTER 1 DRIVE" },
    { "filterKeyTrack", "FILTER 1 KEY TRACK" },
    { "filterCharacter", "FILTER 1 CHARACTER" },
    { "preDrive", "PRE DRIVE" },
    { "bodyComp", "LOW BODY" },
    { "filter2Cutoff", "FILTER 2 CUTOFF" },
    { "filter2Resonance", "FILTER 2 RESONANCE" },
    { "filter2Drive", "FILTER 2 DRIVE" },
    { "filter2Mix", "FILTER 2 MIX" },
    { "filterLfoDepth", "FILTER MOTION DEPTH" },
    { "filter2EnvMod", "FILTER 2 ENV MOD" },
    { "filter2KeyTrack", "FILTER 2 KEY TRACK" },
    { "accentCutoff", "ACCENT TO CUTOFF" },
    { "accentDrive", "ACCENT TO DRIVE" },
    { "accentVca", "ACCENT TO VCA" },
    { "postFilterSat", "POST FILTER SAT" },
    { "manualTempo", "SEQ 1 TEMPO" },
    { "swing", "SEQ 1 SWING" },
    { "transpose", "SEQ 1 TRANSPOSE" },
    { "manualTempo2", "SEQ 2 TEMPO" },
    { "swing2", "SEQ 2 SWING" },
    { "transpose2", "SEQ 2 TRANSPOSE" },
    { "slideTime2", "SEQ 2 SLIDE TIME" },
    { "manualTempo3", "SEQ 3 TEMPO" },
    { "swing3", "SEQ 3 SWING" },
    { "transpose3", "SEQ 3 TRANSPOSE" },
    { "slideTime3", "SEQ 3 SLIDE TIME" },
    { "manualTempo4", "SEQ 4 TEMPO" },
    { "swing4", "SEQ 4 SWING" },
    { "transpose4", "SEQ 4 TRANSPOSE" },
    { "slideTime4", "SEQ 4 SLIDE TIME" },
    { "drive", "DIST DRIVE" },
    { "driveTone", "DIST TONE" },
    { "driveMix", "DIST MIX" },
    { "driveLevel", "DIST LEVEL" },
    { "output", "OUTPUT" },
    { "dadorar1Level", "DADORAR 1 LEVEL" },
    { "dadorar1Position", "DADORAR 1 POSITION" },
    { "dadorar1Stretch", "DADORAR 1 STRETCH" },
    { "dadorar1Coarse", "DADORAR 1 COARSE" },
    { "dadorar1Pan", "DADORAR 1 PAN" },
    { "dadorar1Width", "DADORAR 1 WIDTH" },
    { "dadorar1GrainSize", "DADORAR 1 GRAIN SIZE" },
    { "dadorar1GrainDensity", "DADORAR 1 GRAIN DENSITY" },
    { "dadorar1GrainSpray", "DADORAR 1 GRAIN SPRAY" },
    { "dadorar2Level", "DADORAR 2 LEVEL" },
    { "dadorar2Position", "DADORAR 2 POSITION" },
    { "dadorar2Stretch", "DADORAR 2 STRETCH" },
    { "dadorar2Coarse", "DADORAR 2 COARSE" },
    { "dadorar2Pan", "DADORAR 2 PAN" },
    { "dadorar2Width", "DADORAR 2 WIDTH" },
    { "dadorar2GrainSize", "DADORAR 2 GRAIN SIZE" },
    { "dadorar2GrainDensity", "DADORAR 2 GRAIN DENSITY" },
    { "dadorar2GrainSpray", "DADORAR 2 GRAIN SPRAY" },
    { "fx1A", "FX1 A" },
    { "fx1B", "FX1 B" },
    { "fx1C", "FX1 C" },
    { "fx1D", "FX1 D" },
    { "fx1Mix", "FX1 MIX" },
    { "fx2A", "FX2 A" },
    { "fx2B", "FX2 B" },
    { "fx2C", "FX2 C" },
    { "fx2D", "FX2 D" },
    { "fx2Mix", "FX2 MIX" },
    { "fx3A", "FX3 A" },
    { "fx3B", "FX3 B" },
    { "fx3C", "FX3 C" },
    { "fx3D", "FX3 D" },
    { "fx3Mix", "FX3 MIX" },
    { "fx4A", "FX4 A" },
    { "fx4B", "FX4 B" },
    { "fx4C", "FX4 C" },
    { "fx4D", "FX4 D" },
    { "fx4Mix", "FX4 MIX" },
};

juce::StringArray buildModDestinationChoices()
{
    juce::StringArray choices{ "OFF" };
    for (const auto& d : modulationDestinations)
        choices.add (d.displayName);
    return choices;
}

int findModulationDestination (const char* id) noexcept
{
    if (id == nullptr)
        return -1;

    for (int i = 0; i < numModulationDestinations; ++i)
        if (std::strcmp (id, modulationDestinations[i].parameterId) == 0)
            return i;

    return -1;
}

bool isModulationDestination (const char* id) noexcept { return findModulationDestination (id) >= 0; }

} // namespace tarnwell
