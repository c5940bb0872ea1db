/*
 * Builds the synth's whole parameter list once, in a fixed host order, and reports which entries
 * belong to modulation sources. Each add function below appends ParameterSpec values through a
 * LayoutBuilder into one vector, so the order of calls in getLayout fixes every parameter's index.
 * getLayout records the vector size just before and just after addModulation to bound the envelope
 * and LFO block that isModulationSourceParameter tests. makeRange turns one spec into the value
 * mapping its host parameter uses, chosen by its kind.
 */
#include "engine/ParameterSpecs.h"

#include "engine/ParameterChoices.h"
#include "engine/ParameterIds.h"
#include "engine/effects/EffectProgramNames.h"
#include "engine/modulation/ModulationDestinations.h"
#include "engine/tables/WavetableCatalog.h"

namespace tarnwell
{
namespace
{
    // The template deduces n from the array type, so the StringArray always holds exactly as many
    // items as the array was declared with.
    template <std::size_t n>
    juce::StringArray itemsOf (const char* const (&names)[n])
    {
        return juce::StringArray (names, (int) n);
    }

    /** Appends specs in creation order, which is the host order. */
    class LayoutBuilder
    {
    public:
        // Only a reference is kept, so the vector must outlive the builder; getLayout keeps both
        // in the same lambda.
        explicit LayoutBuilder (std::vector<ParameterSpec>& l) : layout (l) {}

        /** A float with an explicit step and skew (step 0 is continuous). */
        void floatParam (const char* id, const juce::String& name, float min, float max, float step, float skew,
                         float defaultValue)
        {
            // The braced list follows ParameterSpec's field order: id, name, kind, minimum,
            // maximum, step, skew, default, choices, wavetable flag. Choices stay empty and the
            // wavetable flag false.
            add ({ id, name, ParameterKind::continuous, min, max, step, skew, defaultValue, {}, false });
        }

        /** A float on the default grid: step 0.01, skew 1. */
        void floatParam (const char* id, const juce::String& name, float min, float max, float defaultValue)
        {
            // For example, Vintage Condition becomes 0..1 with default 0.18, step 0.01 and a
            // linear mapping.
            floatParam (id, name, min, max, 0.01f, 1.0f, defaultValue);
        }

        void intParam (const char* id, const juce::String& name, int min, int max, int defaultValue)
        {
            // Step and skew are stored as 1, but makeRange ignores them for this kind and rounds
            // instead.
            add ({ id,
                   name,
                   ParameterKind::integer,
                   (float) min,
                   (float) max,
                   1.0f,
                   1.0f,
                   (float) defaultValue,
                   {},
                   false });
        }

        // This differs from intParam only by its range and the wavetable flag. The range is
        // 0..numWavetables-1, so a default must be below numWavetables: the oscillator defaults
        // 402 to 405 need a catalog of at least 406 tables.
        void wavetableParam (const char* id, const juce::String& name, int defaultValue)
        {
            add ({ id,
                   name,
                   ParameterKind::integer,
                   0.0f,
                   (float) (numWavetables - 1),
                   1.0f,
                   1.0f,
                   (float) defaultValue,
                   {},
                   true });
        }

        void boolParam (const char* id, const juce::String& name, bool defaultValue)
        {
            // The bool default is stored as 1 or 0, the plain value a toggle uses.
            add ({ id, name, ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, defaultValue ? 1.0f : 0.0f, {}, false });
        }

        // The range runs over item indices, so three items give 0..2. The caller must pass a
        // defaultIndex inside that span.
        void choiceParam (const char* id, const juce::String& name, const juce::StringArray& items, int defaultIndex)
        {
            add ({ id, name, ParameterKind::choice, 0.0f, (float) (items.size() - 1), 1.0f, 1.0f, (float) defaultIndex,
                   items, false });
        }

    private:
        // The spec is taken by value and moved in, so its choices list is not copied a second
        // time.
        void add (ParameterSpec spec) { layout.push_back (std::move (spec)); }

        std::vector<ParameterSpec>& layout;
    };

    // Example: numbered ("OSC ", 2, "Tune") gives "OSC 2 Tune".
    juce::String numbered (const char* prefix, int n, const char* suffix)
    {
        return juce::String (prefix) + juce::String (n) + " " + suffix;
    }

    //==========================================================================
    void addGlobalAndOscillators (LayoutBuilder& b)
    {
        // This group comes first in host order, so these specs take indices 0 onward.
        b.floatParam (ids::masterTune, "Master Tune", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f);
        b.floatParam (ids::condition, "Vintage Condition", 0.0f, 1.0f, 0.18f);
        b.floatParam (ids::vcfTrim, "VCF Trim", -1.0f, 1.0f, 0.001f, 1.0f, 0.0f);
        b.floatParam (ids::accentDecay, "Accent Decay", 0.08f, 0.4f, 0.001f, 0.55f, 0.2f);
        b.floatParam (ids::accentStack, "Accent Stack", 0.0f, 1.0f, 0.72f);
        // Only lane 1's play mode, variation and slide time sit in this group. The other lanes get
        // theirs in the sequencer loop, so index 0 of each array lives here.
        b.floatParam (ids::slideTime[0], "Slide Time", 0.02f, 0.2f, 0.001f, 0.55f, 0.06f);
        b.floatParam (ids::outputAsymmetry, "Output Asymmetry", 0.0f, 1.0f, 0.32f);
        b.choiceParam (ids::filterMode, "Filter Model", itemsOf (choices::filterModelNames), 0);
        b.choiceParam (ids::playMode[0], "Play Mode", itemsOf (choices::playModeNames), 0);
        b.intParam (ids::variation[0], "Variation", 1, 8, 1);
        // Oscillator 1's tune comes here, before the four lettered oscillators. The
        // numbered-oscillator loop skips it.
        b.floatParam (ids::tune[0], "OSC 1 Tune", -12.0f, 12.0f, 0.0f);

        // The tables are indexed by oscillator k, so A is on at full level and B to D start
        // silent; B is on at level 0.
        static constexpr const char* letters[4] = { "A", "B", "C", "D" };
        static constexpr bool onDefaults[4] = { true, true, false, false };
        static constexpr int sourceDefaults[4] = { 0, 2, 0, 2 };
        static constexpr int wavetableDefaults[4] = { 402, 403, 404, 405 };
        static constexpr float levelDefaults[4] = { 1.0f, 0.0f, 0.0f, 0.0f };

        // Each pass appends all seven specs of one oscillator, so host order runs A's seven, then
        // B's, and so on, not grouped by setting.
        for (int k = 0; k < 4; ++k)
        {
            const auto prefix = juce::String ("OSC ") + letters[k] + " ";
            b.boolParam (ids::oscOn[k], prefix + "On", onDefaults[k]);
            b.choiceParam (ids::oscSource[k], prefix + "Source", itemsOf (choices::oscSourceNames), sourceDefaults[k]);
            b.wavetableParam (ids::oscWavetable[k], prefix + "Wavetable", wavetableDefaults[k]);
            b.floatParam (ids::oscMorph[k], prefix + "WT Morph", 0.0f, 1.0f, 0.0f);
            b.floatParam (ids::oscLevel[k], prefix + "Level", 0.0f, 1.0f, levelDefaults[k]);
            b.intParam (ids::oscSemitone[k], prefix + "Semitone", -24, 24, 0);
            b.floatParam (ids::oscFine[k], prefix + "Fine", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f);
        }

        for (int n = 0; n < 4; ++n)
        {
            // Oscillator 1 has literal names and its tune was created at order 10.
            const auto name = [n] (const char* suffix, const char* firstName)
            { return n == 0 ? juce::String (firstName) : numbered ("OSC ", n + 1, suffix); };

            b.boolParam (ids::tuneOn[n], name ("Tune On", "OSC 1 Tune On"), true);
            b.boolParam (ids::unisonOn[n], name ("Unison On", "OSC 1 Unison On"), true);
            b.boolParam (ids::glideOn[n], name ("MIDI Glide On", "OSC 1 MIDI Glide On"), true);
            // Skipped for n 0, since that tune was appended earlier in this function; adding it
            // here would break the count of numParameters.
            if (n > 0)
                b.floatParam (ids::tune[n], name ("Tune", "OSC 1 Tune"), -12.0f, 12.0f, 0.0f);
            b.intParam (ids::unisonVoices[n], name ("Unison", "OSC 1 Unison"), 0, 12, 0);
            b.floatParam (ids::unisonDetune[n], name ("Unison Detune", "OSC 1 Unison Detune"), 0.0f, 80.0f, 12.0f);
            b.floatParam (ids::unisonSpread[n], name ("Unison Spread", "OSC 1 Unison Spread"), 0.0f, 1.0f, 0.65f);
            b.floatParam (ids::glide[n], name ("MIDI Glide", "OSC 1 MIDI Glide"), 0.005f, 0.25f, 0.001f, 0.45f, 0.035f);
        }
    }

    void addDadorar (LayoutBuilder& b)
    {
        // Two instances of 26 specs each, appended one whole instance after the other.
        for (int n = 0; n < 2; ++n)
        {
            const auto name = [n] (const char* suffix) { return numbered ("DADORAR ", n + 1, suffix); };
            b.boolParam (ids::dadorarOn[n], name ("On"), false);
            b.boolParam (ids::dadorarLoop[n], name ("Loop"), true);
            b.boolParam (ids::dadorarReverse[n], name ("Reverse"), false);
            b.boolParam (ids::dadorarGranular[n], name ("Granular"), false);
            b.boolParam (ids::dadorarFreeze[n], name ("Freeze"), false);
            b.boolParam (ids::dadorarReverseGrains[n], name ("Reverse Grains"), false);
            b.boolParam (ids::dadorarKeyTrack[n], name ("Key Track"), true);
            b.floatParam (ids::dadorarStart[n], name ("Start"), 0.0f, 1.0f, 0.0f);
            b.floatParam (ids::dadorarEnd[n], name ("End"), 0.0f, 1.0f, 1.0f);
            b.floatParam (ids::dadorarLoopStart[n], name ("Loop Start"), 0.0f, 1.0f, 0.0f);
            b.floatParam (ids::dadorarLoopEnd[n], name ("Loop End"), 0.0f, 1.0f, 1.0f);
            b.floatParam (ids::dadorarPosition[n], name ("Position"), 0.0f, 1.0f, 0.0f);
            // Skew below 1 gives more travel to the low end of the range, here stretch values near
            // 0.05.
            b.floatParam (ids::dadorarStretch[n], name ("Stretch"), 0.05f, 2.0f, 0.001f, 0.45f, 1.0f);
            // Step 1 keeps Coarse on whole semitones while it stays a continuous-kind float.
            b.floatParam (ids::dadorarCoarse[n], name ("Coarse"), -24.0f, 24.0f, 1.0f, 1.0f, 0.0f);
            b.floatParam (ids::dadorarFine[n], name ("Fine"), -100.0f, 100.0f, 0.1f, 1.0f, 0.0f);
            b.intParam (ids::dadorarRoot[n], name ("Root Note"), 0, 127, 60);
            b.floatParam (ids::dadorarLevel[n], name ("Level"), 0.0f, 1.25f, 0.0f);
            b.floatParam (ids::dadorarPan[n], name ("Pan"), -1.0f, 1.0f, 0.0f);
            b.floatParam (ids::dadorarWidth[n], name ("Width"), 0.0f, 2.0f, 1.0f);
            b.floatParam (ids::dadorarAttack[n], name ("Attack"), 0.001f, 5.0f, 0.001f, 0.35f, 0.01f);
            b.floatParam (ids::dadorarRelease[n], name ("Release"), 0.003f, 12.0f, 0.001f, 0.35f, 0.25f);
            b.floatParam (ids::dadorarGrainSize[n], name ("Grain Size"), 10.0f, 1000.0f, 0.1f, 0.38f, 120.0f);
            b.floatParam (ids::dadorarGrainDensity[n], name ("Grain Density"), 0.5f, 60.0f, 0.1f, 0.42f, 8.0f);
            b.floatParam (ids::dadorarGrainSpray[n], name ("Grain Spray"), 0.0f, 1.0f, 0.0f);
            b.floatParam (ids::dadorarGrainPitch[n], name ("Grain Pitch Spread"), 0.0f, 24.0f, 0.0f);
            b.floatParam (ids::dadorarGrainStereo[n], name ("Grain Stereo"), 0.0f, 1.0f, 0.5f);
        }
    }

    void addFilters (LayoutBuilder& b)
    {
        // Step 0 leaves cutoff unquantised. Skew 0.28 spreads the low frequencies over more of the
        // 0..1 range.
        b.floatParam (ids::cutoff, "Cutoff", 40.0f, 16000.0f, 0.0f, 0.28f, 850.0f);
        b.floatParam (ids::resonance, "Resonance", 0.0f, 1.0f, 0.28f);
        b.floatParam (ids::envMod, "Env Mod", 0.0f, 1.0f, 0.58f);
        b.floatParam (ids::decay, "Decay", 0.04f, 1.5f, 0.001f, 0.45f, 0.32f);
        b.floatParam (ids::accent, "Accent", 0.0f, 1.0f, 0.65f);
        b.floatParam (ids::filterDrive, "Filter Drive", 0.0f, 1.0f, 0.12f);
        b.floatParam (ids::filterKeyTrack, "Filter Key Track", 0.0f, 1.0f, 0.0f);
        b.floatParam (ids::filterCharacter, "Filter Character", 0.0f, 1.0f, 0.5f);
        b.floatParam (ids::preDrive, "Pre Filter Drive", 0.0f, 1.0f, 0.18f);
        b.floatParam (ids::bodyComp, "Low Body", 0.0f, 1.0f, 0.28f);
        b.boolParam (ids::filter2On, "Filter 2 On", false);
        // Default index 3 picks the fourth filter model name for the second filter.
        b.choiceParam (ids::filter2Mode, "Filter 2 Model", itemsOf (choices::filterModelNames), 3);
        b.floatParam (ids::filter2Cutoff, "Filter 2 Cutoff", 40.0f, 18000.0f, 0.0f, 0.28f, 2400.0f);
        b.floatParam (ids::filter2Resonance, "Filter 2 Resonance", 0.0f, 1.0f, 0.18f);
        b.floatParam (ids::filter2Drive, "Filter 2 Drive", 0.0f, 1.0f, 0.08f);
        b.floatParam (ids::filter2Mix, "Filter 2 Mix", 0.0f, 1.0f, 1.0f);
        b.choiceParam (ids::filterRouting, "Filter Routing", itemsOf (choices::filterRoutingNames), 0);
        b.choiceParam (ids::filterLfoRate, "Filter Motion Rate", itemsOf (choices::filterMotionRateNames), 2);
        b.floatParam (ids::filterLfoDepth, "Filter Motion", 0.0f, 1.0f, 0.0f);
        b.choiceParam (ids::filterLfoShape, "Filter Motion Shape", itemsOf (choices::filterMotionShapeNames), 0);
        b.choiceParam (ids::filterLfoTarget, "Filter Motion Target", itemsOf (choices::filterMotionTargetNames), 2);
        b.floatParam (ids::filter2EnvMod, "Filter 2 Env Mod", -1.0f, 1.0f, 0.001f, 1.0f, 0.0f);
        b.floatParam (ids::filter2KeyTrack, "Filter 2 Key Track", 0.0f, 1.0f, 0.0f);
        b.floatParam (ids::accentCutoff, "Accent To Cutoff", 0.0f, 1.0f, 0.72f);
        b.floatParam (ids::accentDrive, "Accent To Drive", 0.0f, 1.0f, 0.48f);
        b.floatParam (ids::accentVca, "Accent To VCA", 0.0f, 1.0f, 0.62f);
        b.floatParam (ids::postFilterSat, "Post Filter Saturation", 0.0f, 1.0f, 0.1f);
        b.floatParam (ids::macroAcid, "Macro Acid", 0.0f, 1.0f, 0.0f);
        b.floatParam (ids::macroDrive, "Macro Drive", 0.0f, 1.0f, 0.0f);
        b.floatParam (ids::macroTension, "Macro Tension", 0.0f, 1.0f, 0.0f);
        b.floatParam (ids::macroSpace, "Macro Space", 0.0f, 1.0f, 0.0f);
    }

    // Appends four destination and amount pairs for one source. Every destination choice shares
    // the same list and defaults to index 0. toRawUTF8 points into a temporary String, which stays
    // alive until numbered has built its own copy within the same expression.
    void addRoutes (LayoutBuilder& b, const char* prefix, int n, const char* const (&dest)[4],
                    const char* const (&amount)[4], const juce::StringArray& destinations)
    {
        for (int k = 0; k < 4; ++k)
        {
            const auto route = juce::String ("Route ") + juce::String (k + 1) + " ";
            // Example: prefix "LFO ", n 3, k 0 gives "LFO 3 Route 1 Destination".
            b.choiceParam (dest[k], numbered (prefix, n, (route + "Destination").toRawUTF8()), destinations, 0);
            b.floatParam (amount[k], numbered (prefix, n, (route + "Amount").toRawUTF8()), -1.0f, 1.0f, 0.001f, 1.0f,
                          0.0f);
        }
    }

    void addModulation (LayoutBuilder& b)
    {
        // Built once here and copied into every route's choices rather than rebuilt per route.
        const auto destinations = buildModDestinationChoices();

        // Each envelope appends nine settings then eight route specs, all inside the
        // modulation-source block.
        for (int e = 0; e < 5; ++e)
        {
            const auto name = [e] (const char* suffix) { return numbered ("ENV ", e + 1, suffix); };
            b.floatParam (ids::envAttack[e], name ("Attack"), 0.001f, 8.0f, 0.001f, 0.3f, 0.008f);
            b.floatParam (ids::envDecay[e], name ("Decay"), 0.001f, 8.0f, 0.001f, 0.3f, 0.24f);
            b.floatParam (ids::envSustain[e], name ("Sustain"), 0.0f, 1.0f, 0.0f);
            b.floatParam (ids::envRelease[e], name ("Release"), 0.001f, 12.0f, 0.001f, 0.3f, 0.2f);
            b.floatParam (ids::envCurve[e], name ("Curve"), -1.0f, 1.0f, 0.001f, 1.0f, 0.0f);
            b.boolParam (ids::envRetrig[e], name ("Retrigger"), true);
            b.boolParam (ids::envDrawMode[e], name ("Draw Mode"), false);
            b.floatParam (ids::envDrawTime[e], name ("Draw Time"), 0.05f, 8.0f, 0.001f, 0.35f, 1.0f);
            b.boolParam (ids::envDrawLoop[e], name ("Draw Loop"), false);
            addRoutes (b, "ENV ", e + 1, ids::envDest[e], ids::envAmount[e], destinations);
        }

        // Each LFO appends seven settings then its eight route specs.
        for (int l = 0; l < 5; ++l)
        {
            const auto name = [l] (const char* suffix) { return numbered ("LFO ", l + 1, suffix); };
            b.floatParam (ids::lfoRate[l], name ("Rate"), 0.02f, 30.0f, 0.001f, 0.32f, 1.0f);
            b.boolParam (ids::lfoSync[l], name ("Sync"), true);
            // Default index 5 picks the sixth entry of the division names.
            b.choiceParam (ids::lfoDivision[l], name ("Division"), itemsOf (choices::lfoDivisionNames), 5);
            b.choiceParam (ids::lfoShape[l], name ("Shape"), itemsOf (choices::lfoShapeNames), 0);
            b.floatParam (ids::lfoPhase[l], name ("Phase"), 0.0f, 1.0f, 0.0f);
            b.floatParam (ids::lfoFade[l], name ("Fade"), 0.0f, 8.0f, 0.001f, 0.35f, 0.0f);
            b.boolParam (ids::lfoRetrig[l], name ("Retrigger"), false);
            addRoutes (b, "LFO ", l + 1, ids::lfoDest[l], ids::lfoAmount[l], destinations);
        }
    }

    void addOutputSequencerAndEffects (LayoutBuilder& b)
    {
        b.boolParam (ids::driveOn, "Distortion On", true);
        b.floatParam (ids::drive, "Distortion Drive", 0.0f, 1.0f, 0.15f);
        b.floatParam (ids::driveTone, "Distortion Tone", 0.0f, 1.0f, 0.62f);
        b.floatParam (ids::driveMix, "Distortion Mix", 0.0f, 1.0f, 0.35f);
        b.choiceParam (ids::driveMode, "Distortion Type", itemsOf (choices::distortionTypeNames), 1);
        b.floatParam (ids::driveLevel, "Distortion Level", -18.0f, 6.0f, 0.0f);
        b.floatParam (ids::output, "Output", -24.0f, 6.0f, -6.0f);

        // Lane 1 keeps bare names: n 0 and "Sequencer" give "Sequencer", while n 2 gives "OSC 3
        // Sequencer".
        for (int n = 0; n < 4; ++n)
        {
            // Lane 1 has literal names; its play mode, variation and slide time
            // belong to the global group.
            const auto name = [n] (const char* suffix)
            { return n == 0 ? juce::String (suffix) : numbered ("OSC ", n + 1, suffix); };

            b.boolParam (ids::sequencerOn[n], name ("Sequencer"), false);
            b.boolParam (ids::hostSync[n], name ("Host Link"), true);
            b.floatParam (ids::manualTempo[n], name ("Tempo"), 40.0f, 300.0f, 0.1f, 1.0f, 128.0f);
            b.choiceParam (ids::division[n], name ("Division"), itemsOf (choices::stepDivisionNames), 2);
            b.intParam (ids::pattern[n], name ("Pattern"), 1, 8, 1);
            b.choiceParam (ids::patternLength[n], name ("Pattern Length"), itemsOf (choices::patternLengthNames), 4);
            b.floatParam (ids::swing[n], name ("Swing"), 0.0f, 0.6f, 0.0f);
            b.intParam (ids::transpose[n], name ("Transpose"), -24, 24, 0);

            // Lane 1's three specs were appended in the global group, so only lanes 2 to 4 add
            // them here.
            if (n > 0)
            {
                b.choiceParam (ids::playMode[n], name ("Play Mode"), itemsOf (choices::playModeNames), 0);
                b.intParam (ids::variation[n], name ("Variation"), 1, 8, 1);
                b.floatParam (ids::slideTime[n], name ("Slide Time"), 0.02f, 0.2f, 0.001f, 0.55f, 0.06f);
            }
        }

        b.boolParam (ids::limiter, "Safety Limiter", true);
        b.choiceParam (ids::quality, "Quality", itemsOf (choices::qualityNames), 1);

        // The program list is copied into each slot's Type choices.
        const auto programs = getEffectProgramNames();
        // Each default indexes into the program list, so that list needs more than 90 entries.
        static constexpr int typeDefaults[4] = { 0, 23, 30, 90 };

        for (int n = 0; n < 4; ++n)
        {
            const auto name = [n] (const char* suffix) { return numbered ("FX ", n + 1, suffix); };
            b.boolParam (ids::fxOn[n], name ("On"), false);
            b.choiceParam (ids::fxType[n], name ("Type"), programs, typeDefaults[n]);
            b.choiceParam (ids::fxRoute[n], name ("Route"), itemsOf (choices::fxRouteNames), 0);
            b.floatParam (ids::fxA[n], name ("A"), 0.0f, 1.0f, 0.5f);
            b.floatParam (ids::fxB[n], name ("B"), 0.0f, 1.0f, 0.35f);
            b.floatParam (ids::fxC[n], name ("C"), 0.0f, 1.0f, 0.55f);
            b.floatParam (ids::fxD[n], name ("D"), 0.0f, 1.0f, 0.5f);
            b.floatParam (ids::fxMix[n], name ("Mix"), 0.0f, 1.0f, 0.25f);
        }
    }
} // namespace

juce::NormalisableRange<float> ParameterSpec::makeRange() const
{
    // The same mappings as the framework's parameter classes (AudioParameterInt,
    // AudioParameterChoice, AudioParameterBool), so that a value read through the
    // engine's own store snaps and normalises exactly as one read through the host's.
    switch (kind)
    {
        case ParameterKind::integer:
        {
            // Example with -24..24: normalised 0.5 maps to 0, 1.2 clamps to 24, and a plain 7.4
            // snaps to 7. Clamping on both sides keeps out-of-range input at the ends.
            juce::NormalisableRange<float> range{
                minimum, maximum,
                [] (float start, float end, float v) { return juce::jlimit (start, end, v * (end - start) + start); },
                [] (float start, float end, float v) { return juce::jlimit (0.0f, 1.0f, (v - start) / (end - start)); },
                [] (float start, float end, float v) { return (float) juce::roundToInt (juce::jlimit (start, end, v)); }
            };
            // The custom-function constructor leaves interval unset, so it is assigned here to
            // mark whole-number steps.
            range.interval = 1.0f;
            return range;
        }
        case ParameterKind::choice:
        {
            // Start is always 0 and end the last index. With four items, normalised 0.5 maps to
            // 1.5 and snaps to index 2.
            juce::NormalisableRange<float> range{
                0.0f, maximum, [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
                [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
                [] (float start, float end, float v) { return (float) juce::roundToInt (juce::jlimit (start, end, v)); }
            };
            range.interval = 1.0f;
            return range;
        }
        case ParameterKind::toggle:
            // Start 0, end 1, interval 1, so any value settles on off or on.
            return { 0.0f, 1.0f, 1.0f };
        case ParameterKind::continuous:
            break;
    }
    // Only continuous specs reach this line; their stored step and skew are used as they are, and
    // step 0 means no quantising.
    return { minimum, maximum, step, skew };
}

namespace
{
    /** The parameter list and where in it the modulation sources' parameters lie. */
    struct Layout
    {
        std::vector<ParameterSpec> specs;
        // A half-open span [firstSource, endOfSources) over specs.
        size_t firstSource = 0, endOfSources = 0;
    };

    const Layout& getLayout()
    {
        // A function-local static, so the list is built on the first call only; C++ makes that
        // first initialisation thread-safe.
        static const Layout layout = []
        {
            Layout l;
            l.specs.reserve ((size_t) numParameters);
            LayoutBuilder builder (l.specs);
            addGlobalAndOscillators (builder);
            addDadorar (builder);
            addFilters (builder);
            // Recorded right before the envelopes and LFOs, so firstSource is the index of ENV 1
            // Attack.
            l.firstSource = l.specs.size();
            addModulation (builder);
            l.endOfSources = l.specs.size();
            addOutputSequencerAndEffects (builder);
            // jassert checks this only in debug builds; a release build returns whatever length
            // was built.
            jassert (l.specs.size() == (size_t) numParameters);
            return l;
        }();
        return layout;
    }
} // namespace

// The reference stays valid for the program's lifetime, since it points into the static layout.
const std::vector<ParameterSpec>& getParameterSpecs() { return getLayout().specs; }

bool isModulationSourceParameter (size_t index)
{
    const auto& layout = getLayout();
    // Being half-open, the span returns false for endOfSources itself, the first distortion spec,
    // and for any index past the list.
    return index >= layout.firstSource && index < layout.endOfSources;
}

} // namespace tarnwell
