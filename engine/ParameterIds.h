/*
 * Gives every parameter one compile-time string, either as a single constant or as an array
 * indexed by instance number. Being inline constexpr, each name is one entity across all
 * translation units, so any file may include this header without duplicate definitions. Index k of
 * a family array is instance k + 1, so a loop over k from 0 reads instances in order. The macros
 * that build the longer families are undefined right after use, so none of them reaches an
 * includer. Two IDs with equal text need not share an address, so only their text tells whether
 * they name the same parameter.
 */
#pragma once

// The string ID of every parameter: the one place the engine, the parameter
// layout, the state code and the presets take them from. The numbered families
// are arrays in instance order; oscillator 1 and lane 1 carry the plain IDs.
namespace tarnwell::ids
{
// Global and voice.
inline constexpr const char* masterTune = "masterTune";
// Each string is unique across the whole header; two constants with the same text would name one
// parameter.
inline constexpr const char* condition = "condition";
inline constexpr const char* vcfTrim = "vcfTrim";
inline constexpr const char* accentDecay = "accentDecay";
inline constexpr const char* accentStack = "accentStack";
inline constexpr const char* outputAsymmetry = "outputAsymmetry";
inline constexpr const char* quality = "quality";
inline constexpr const char* limiter = "limiter";
// Constant names and their text agree here but not everywhere below (oscMorph[0] is
// "wavetablePosition"), so taking the constant rather than retyping the text keeps one spelling.
inline constexpr const char* output = "output";

// Filter 1, the accent circuit and the macros.
inline constexpr const char* filterMode = "filterMode";
// Filter 1's IDs carry no number; filter 2's insert "filter2" in their place, as filterMode
// becomes filter2Mode.
inline constexpr const char* cutoff = "cutoff";
inline constexpr const char* resonance = "resonance";
inline constexpr const char* envMod = "envMod";
inline constexpr const char* decay = "decay";
inline constexpr const char* accent = "accent";
inline constexpr const char* filterDrive = "filterDrive";
inline constexpr const char* filterKeyTrack = "filterKeyTrack";
inline constexpr const char* filterCharacter = "filterCharacter";
inline constexpr const char* preDrive = "preDrive";
inline constexpr const char* bodyComp = "bodyComp";
inline constexpr const char* accentCutoff = "accentCutoff";
inline constexpr const char* accentDrive = "accentDrive";
inline constexpr const char* accentVca = "accentVca";
inline constexpr const char* postFilterSat = "postFilterSat";
inline constexpr const char* macroAcid = "macroAcid";
inline constexpr const char* macroDrive = "macroDrive";
inline constexpr const char* macroTension = "macroTension";
inline constexpr const char* macroSpace = "macroSpace";

// Filter 2 and filter motion.
inline constexpr const char* filter2On = "filter2On";
// filterRouting and the filterLfo IDs carry no filter number, though they sit with filter 2.
inline constexpr const char* filter2Mode = "filter2Mode";
inline constexpr const char* filter2Cutoff = "filter2Cutoff";
inline constexpr const char* filter2Resonance = "filter2Resonance";
inline constexpr const char* filter2Drive = "filter2Drive";
inline constexpr const char* filter2Mix = "filter2Mix";
inline constexpr const char* filterRouting = "filterRouting";
inline constexpr const char* filterLfoRate = "filterLfoRate";
inline constexpr const char* filterLfoDepth = "filterLfoDepth";
inline constexpr const char* filterLfoShape = "filterLfoShape";
inline constexpr const char* filterLfoTarget = "filterLfoTarget";
inline constexpr const char* filter2EnvMod = "filter2EnvMod";
inline constexpr const char* filter2KeyTrack = "filter2KeyTrack";

// Distortion.
inline constexpr const char* driveOn = "driveOn";
// Every distortion ID starts with "drive", so drive here is a different parameter from
// filterDrive, preDrive, filter2Drive and macroDrive.
inline constexpr const char* drive = "drive";
inline constexpr const char* driveTone = "driveTone";
inline constexpr const char* driveMix = "driveMix";
inline constexpr const char* driveMode = "driveMode";
inline constexpr const char* driveLevel = "driveLevel";

// The oscillator families hold four IDs each, as BlockSettings holds four of each oscillator
// setting; this family and oscLevel, oscSemitone and oscFine name the oscillators by the letters A
// to D.
inline constexpr const char* oscOn[4] = { "oscAOn", "oscBOn", "oscCOn", "oscDOn" };
// Here oscillator 1 takes the bare name and the others append B, C and D, as in oscWavetable and
// oscMorph.
inline constexpr const char* oscSource[4] = { "wave", "waveB", "waveC", "waveD" };
inline constexpr const char* oscWavetable[4] = { "wavetable", "wavetableB", "wavetableC", "wavetableD" };
inline constexpr const char* oscMorph[4] = { "wavetablePosition", "wavetablePositionB", "wavetablePositionC",
                                             "wavetablePositionD" };
inline constexpr const char* oscLevel[4] = { "oscALevel", "oscBLevel", "oscCLevel", "oscDLevel" };
inline constexpr const char* oscSemitone[4] = { "oscASemitone", "oscBSemitone", "oscCSemitone", "oscDSemitone" };
inline constexpr const char* oscFine[4] = { "oscAFine", "oscBFine", "oscCFine", "oscDFine" };

// These families number oscillators 2 to 4 with an "osc" prefix; the first entry is the bare name,
// apart from tuneOn[0], which is "globalTuneOn".
inline constexpr const char* tuneOn[4] = { "globalTuneOn", "osc2TuneOn", "osc3TuneOn", "osc4TuneOn" };
inline constexpr const char* unisonOn[4] = { "unisonOn", "osc2UnisonOn", "osc3UnisonOn", "osc4UnisonOn" };
inline constexpr const char* glideOn[4] = { "glideOn", "osc2GlideOn", "osc3GlideOn", "osc4GlideOn" };
inline constexpr const char* tune[4] = { "tune", "osc2Tune", "osc3Tune", "osc4Tune" };
inline constexpr const char* unisonVoices[4] = { "unisonVoices", "osc2UnisonVoices", "osc3UnisonVoices",
                                                 "osc4UnisonVoices" };
inline constexpr const char* unisonDetune[4] = { "unisonDetune", "osc2UnisonDetune", "osc3UnisonDetune",
                                                 "osc4UnisonDetune" };
inline constexpr const char* unisonSpread[4] = { "unisonSpread", "osc2UnisonSpread", "osc3UnisonSpread",
                                                 "osc4UnisonSpread" };
inline constexpr const char* glide[4] = { "glide", "osc2Glide", "osc3Glide", "osc4Glide" };

// #suffix turns the bare token into a string literal that joins the adjacent literal, so
// TARNWELL_DADORAR_IDS (On) gives { "dadorar1On", "dadorar2On" }; the argument is a plain token,
// not a quoted string.
#define TARNWELL_DADORAR_IDS(suffix)                                                                                   \
    {                                                                                                                  \
        "dadorar1" #suffix, "dadorar2" #suffix                                                                         \
    }
// Two entries per family, index k for layer k + 1, matching the two DadorarSettings in
// BlockSettings.
inline constexpr const char* dadorarOn[2] = TARNWELL_DADORAR_IDS (On);
inline constexpr const char* dadorarLoop[2] = TARNWELL_DADORAR_IDS (Loop);
inline constexpr const char* dadorarReverse[2] = TARNWELL_DADORAR_IDS (Reverse);
inline constexpr const char* dadorarGranular[2] = TARNWELL_DADORAR_IDS (Granular);
inline constexpr const char* dadorarFreeze[2] = TARNWELL_DADORAR_IDS (Freeze);
inline constexpr const char* dadorarReverseGrains[2] = TARNWELL_DADORAR_IDS (ReverseGrains);
inline constexpr const char* dadorarKeyTrack[2] = TARNWELL_DADORAR_IDS (KeyTrack);
inline constexpr const char* dadorarStart[2] = TARNWELL_DADORAR_IDS (Start);
inline constexpr const char* dadorarEnd[2] = TARNWELL_DADORAR_IDS (End);
inline constexpr const char* dadorarLoopStart[2] = TARNWELL_DADORAR_IDS (LoopStart);
inline constexpr const char* dadorarLoopEnd[2] = TARNWELL_DADORAR_IDS (LoopEnd);
inline constexpr const char* dadorarPosition[2] = TARNWELL_DADORAR_IDS (Position);
inline constexpr const char* dadorarStretch[2] = TARNWELL_DADORAR_IDS (Stretch);
inline constexpr const char* dadorarCoarse[2] = TARNWELL_DADORAR_IDS (Coarse);
inline constexpr const char* dadorarFine[2] = TARNWELL_DADORAR_IDS (Fine);
inline constexpr const char* dadorarRoot[2] = TARNWELL_DADORAR_IDS (Root);
inline constexpr const char* dadorarLevel[2] = TARNWELL_DADORAR_IDS (Level);
inline constexpr const char* dadorarPan[2] = TARNWELL_DADORAR_IDS (Pan);
inline constexpr const char* dadorarWidth[2] = TARNWELL_DADORAR_IDS (Width);
inline constexpr const char* dadorarAttack[2] = TARNWELL_DADORAR_IDS (Attack);
inline constexpr const char* dadorarRelease[2] = TARNWELL_DADORAR_IDS (Release);
inline constexpr const char* dadorarGrainSize[2] = TARNWELL_DADORAR_IDS (GrainSize);
inline constexpr const char* dadorarGrainDensity[2] = TARNWELL_DADORAR_IDS (GrainDensity);
inline constexpr const char* dadorarGrainSpray[2] = TARNWELL_DADORAR_IDS (GrainSpray);
inline constexpr const char* dadorarGrainPitch[2] = TARNWELL_DADORAR_IDS (GrainPitch);
inline constexpr const char* dadorarGrainStereo[2] = TARNWELL_DADORAR_IDS (GrainStereo);
#undef TARNWELL_DADORAR_IDS

// The prefix is already a literal and only the suffix is stringised, so TARNWELL_FIVE_IDS ("env",
// Attack) gives "env1Attack" through "env5Attack".
#define TARNWELL_FIVE_IDS(prefix, suffix)                                                                              \
    {                                                                                                                  \
        prefix "1" #suffix, prefix "2" #suffix, prefix "3" #suffix, prefix "4" #suffix, prefix "5" #suffix             \
    }
// Five envelopes, index k for envelope k + 1: envAttack[4] is "env5Attack".
inline constexpr const char* envAttack[5] = TARNWELL_FIVE_IDS ("env", Attack);
inline constexpr const char* envDecay[5] = TARNWELL_FIVE_IDS ("env", Decay);
inline constexpr const char* envSustain[5] = TARNWELL_FIVE_IDS ("env", Sustain);
inline constexpr const char* envRelease[5] = TARNWELL_FIVE_IDS ("env", Release);
inline constexpr const char* envCurve[5] = TARNWELL_FIVE_IDS ("env", Curve);
inline constexpr const char* envRetrig[5] = TARNWELL_FIVE_IDS ("env", Retrig);
inline constexpr const char* envDrawMode[5] = TARNWELL_FIVE_IDS ("env", DrawMode);
inline constexpr const char* envDrawTime[5] = TARNWELL_FIVE_IDS ("env", DrawTime);
inline constexpr const char* envDrawLoop[5] = TARNWELL_FIVE_IDS ("env", DrawLoop);

// Five LFOs, built as the envelopes are: lfoRate[4] is "lfo5Rate".
inline constexpr const char* lfoRate[5] = TARNWELL_FIVE_IDS ("lfo", Rate);
inline constexpr const char* lfoSync[5] = TARNWELL_FIVE_IDS ("lfo", Sync);
inline constexpr const char* lfoDivision[5] = TARNWELL_FIVE_IDS ("lfo", Division);
inline constexpr const char* lfoShape[5] = TARNWELL_FIVE_IDS ("lfo", Shape);
inline constexpr const char* lfoPhase[5] = TARNWELL_FIVE_IDS ("lfo", Phase);
inline constexpr const char* lfoFade[5] = TARNWELL_FIVE_IDS ("lfo", Fade);
inline constexpr const char* lfoRetrig[5] = TARNWELL_FIVE_IDS ("lfo", Retrig);
#undef TARNWELL_FIVE_IDS

// All three pieces are literals here, so nothing is stringised and they simply join:
// TARNWELL_ROUTE_IDS ("env2", "Dest") gives "env2Dest1" to "env2Dest4".
#define TARNWELL_ROUTE_IDS(source, kind)                                                                               \
    {                                                                                                                  \
        source kind "1", source kind "2", source kind "3", source kind "4"                                             \
    }
// Nests that list once per numbered source, giving five rows of four slots; prefix "1" turns "env"
// into the literal "env1" before it reaches the inner macro.
#define TARNWELL_ROUTES(prefix, kind)                                                                                  \
    {                                                                                                                  \
        TARNWELL_ROUTE_IDS (prefix "1", kind), TARNWELL_ROUTE_IDS (prefix "2", kind),                                  \
            TARNWELL_ROUTE_IDS (prefix "3", kind), TARNWELL_ROUTE_IDS (prefix "4", kind),                              \
            TARNWELL_ROUTE_IDS (prefix "5", kind)                                                                      \
    }
// Indexed [source][slot]: envDest[1][2] is "env2Dest3", and envAmount[1][2] is "env2Amount3", with
// the same two numbers.
inline constexpr const char* envDest[5][4] = TARNWELL_ROUTES ("env", "Dest");
inline constexpr const char* envAmount[5][4] = TARNWELL_ROUTES ("env", "Amount");
inline constexpr const char* lfoDest[5][4] = TARNWELL_ROUTES ("lfo", "Dest");
inline constexpr const char* lfoAmount[5][4] = TARNWELL_ROUTES ("lfo", "Amount");
#undef TARNWELL_ROUTES
#undef TARNWELL_ROUTE_IDS

// Four lanes, index k for lane k + 1, as BlockSettings holds four lane settings; lane 1's IDs are
// bare, and the others add the number before "On" here and at the end in the families below.
inline constexpr const char* sequencerOn[4] = { "sequencerOn", "sequencer2On", "sequencer3On", "sequencer4On" };
inline constexpr const char* hostSync[4] = { "hostSync", "hostSync2", "hostSync3", "hostSync4" };
inline constexpr const char* manualTempo[4] = { "manualTempo", "manualTempo2", "manualTempo3", "manualTempo4" };
inline constexpr const char* division[4] = { "division", "division2", "division3", "division4" };
inline constexpr const char* pattern[4] = { "pattern", "pattern2", "pattern3", "pattern4" };
inline constexpr const char* patternLength[4] = { "patternLength", "patternLength2", "patternLength3",
                                                  "patternLength4" };
inline constexpr const char* swing[4] = { "swing", "swing2", "swing3", "swing4" };
inline constexpr const char* transpose[4] = { "transpose", "transpose2", "transpose3", "transpose4" };
inline constexpr const char* playMode[4] = { "playMode", "playMode2", "playMode3", "playMode4" };
inline constexpr const char* variation[4] = { "variation", "variation2", "variation3", "variation4" };
inline constexpr const char* slideTime[4] = { "slideTime", "slideTime2", "slideTime3", "slideTime4" };

// The four effect slots have no bare IDs: every slot, the first included, carries its number right
// after "fx".
inline constexpr const char* fxOn[4] = { "fx1On", "fx2On", "fx3On", "fx4On" };
inline constexpr const char* fxType[4] = { "fx1Type", "fx2Type", "fx3Type", "fx4Type" };
// One route ID per slot, read into the four ints of BlockSettings::fxRoute.
inline constexpr const char* fxRoute[4] = { "fx1Route", "fx2Route", "fx3Route", "fx4Route" };
inline constexpr const char* fxA[4] = { "fx1A", "fx2A", "fx3A", "fx4A" };
inline constexpr const char* fxB[4] = { "fx1B", "fx2B", "fx3B", "fx4B" };
inline constexpr const char* fxC[4] = { "fx1C", "fx2C", "fx3C", "fx4C" };
inline constexpr const char* fxD[4] = { "fx1D", "fx2D", "fx3D", "fx4D" };
// fxMix[3] is "fx4Mix"; like every family here, the array holds the slot whose number is its index
// plus one.
inline constexpr const char* fxMix[4] = { "fx1Mix", "fx2Mix", "fx3Mix", "fx4Mix" };

} // namespace tarnwell::ids
