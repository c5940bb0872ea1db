/*
 * Builds every factory preset from formulas instead of storing values. A preset number is split
 * into a category and a variation (the Preset inputs), and section writers turn those into
 * parameter values, a modulation reset and effect slots pushed through a FactoryPresets::Target.
 * write runs the writers in a fixed order, so later ones (category overrides, effects) replace
 * what earlier ones set for the same parameter. Names come from two tables indexed by category and
 * preset number, and filter-1 values from a per-category table. All three tables must follow the
 * category numbering the constants below single out.
 */
#include "state/FactoryPresets.h"

#include <algorithm>
#include <array>

#include "engine/ParameterIds.h"

namespace tarnwell
{
namespace
{
    // clang-format off
    constexpr std::array<const char*, FactoryPresets::numCategories> categoryNames {
        "PURE ACID", "FILTER LAB", "DEEP ROLL", "SLIDE WORKS", "DRIVE CLUB",
        "WAVETABLE ACID", "DUAL FILTER", "WIDE TECHNO", "SPACE FX", "PEAK SHOWCASE",
        "DOZO DEVU", "MAINROOM SQUELCH", "DARK PRESSURE", "ROLLING VANTOR", "HEADLINER ACID",
        "FILTER MORPH", "RESONATOR LAB", "ACCENT ROUTING", "MOTION VANTOR", "FILTER FX PEAK",
    };

    // Category-major, ten per category in category order: getPresetName reads entry n - 1 for
    // preset n. Names need not be unique ("Peak Resonator" appears in two categories);
    // getDisplayNames adds number and category to each.
    constexpr std::array<const char*, FactoryPresets::numPresets> presetNames {
        // PURE ACID
        "Clean Saw", "Clean Square", "Rubber Bass", "Dry Silver", "Round Acid",
        "Tight Vantor", "Soft Bite", "Classic Slide", "Low Acid", "Core Line",
        // FILTER LAB
        "LP Motion", "LP HP Gate", "Serial Bite", "Parallel Body", "Resonant Sweep",
        "Dark Sweep", "Twin Filter", "Notch Motion", "Pressure Filter", "Filter Showcase",
        // DEEP ROLL
        "Deep One", "Night Bass", "Low Roller", "Warm Roll", "Tunnel Bass",
        "Sub Acid", "Floor Roll", "Dark Rubber", "Heavy Low", "Deep Showcase",
        // SLIDE WORKS
        "Short Glide", "Long Glide", "Minor Slide", "Octave Glide", "Legato Acid",
        "Soft Slide", "Dark Slide", "Rising Slide", "Falling Slide", "Slide Showcase",
        // DRIVE CLUB
        "Warm Drive", "Tube Floor", "Diode Club", "Acid Clip", "Soft Pressure",
        "Dirty Bass", "Red Drive", "Hard Room", "Peak Drive", "Drive Showcase",
        // WAVETABLE ACID
        "WT Pulse", "WT Glass", "WT Dark", "WT Hollow", "WT Saw Stack",
        "WT Bass", "WT Motion", "WT Hybrid", "WT Pressure", "WT Showcase",
        // DUAL FILTER
        "Serial Lowpass", "Serial HP", "Parallel Low", "Parallel Air", "Dual Resonance",
        "Twin Drive", "Low High Split", "Band Pressure", "Dual Sweep", "Dual Showcase",
        // WIDE TECHNO
        "Wide One", "Wide Two", "Stereo Acid", "Wide Rubber", "Detuned Roll",
        "Wide Pulse", "Stereo Pressure", "Wide Dark", "Mainroom Wide", "Wide Showcase",
        // SPACE FX
        "Short Echo", "Dark Delay", "Dub Acid", "Small Room", "Dark Hall",
        "Stereo Echo", "Filtered Delay", "Space Roll", "Peak Space", "FX Showcase",
        // PEAK SHOWCASE
        "Opening Tool", "Prime Time", "Warehouse Lead", "Main Floor", "Black Acid",
        "Red Room", "Peak Driver", "Night Weapon", "Headline", "Maximum Showcase",
        // DOZO DEVU
        "Tarn Well", "Silver Pressure", "Peak Squelch", "Vantor Overdrive", "Mainroom Bite",
        "Voltage Acid", "Redline Vantor", "Acid Furnace", "Peak Resonator", "Terminal Acid",
        // MAINROOM SQUELCH
        "Squelch Engine", "Valve Squelch", "Mainroom Rubber", "Reso Pressure", "Acid Siren",
        "Metallic Vantor", "Upper Bite", "Cutoff Weapon", "Squelch Driver", "Mainstage Acid",
        // DARK PRESSURE
        "Black Pressure", "Subterranean", "Dark Circuit", "Low Voltage", "Pressure Valve",
        "Night Vantor", "Basement Vantor", "Deep Tension", "Dark Resonator", "Underground Acid",
        // ROLLING VANTOR
        "Rolling Silver", "Hypnotic Roll", "Acid Conveyor", "Rolling Tension", "Vantor Momentum",
        "Late Night Roll", "Rubber Motion", "Driving Acid", "Peak Roller", "Endless Vantor",
        // HEADLINER ACID
        "Headline Vantor", "Festival Acid", "Mainstage Weapon", "Peak Control", "Red Alert",
        "Acid Command", "Room Destroyer", "Prime Squelch", "Final Pressure", "Maximum Acid",
        // FILTER MORPH
        "Bandpass Driver", "Notch Runner", "Morph Sweep", "Morph Bite", "HP Tension",
        "BP Pressure", "Vowel Edge", "Twin Morph", "Moving Notch", "Morph Showcase",
        // RESONATOR LAB
        "Resonant Steel", "Peak Resonator", "Comb Acid", "Comb Tunnel", "Formant Acid",
        "Nasal Vantor", "Metal Resonator", "Hollow Peak", "Comb Pressure", "Resonator Showcase",
        // ACCENT ROUTING
        "Cutoff Accent", "Drive Accent", "VCA Accent", "Triple Accent", "Soft Accent",
        "Hard Accent", "Accent Punch", "Accent Valve", "Accent Tension", "Accent Showcase",
        // MOTION VANTOR
        "Triangle Motion", "Sine Motion", "Saw Rise", "Saw Fall", "Square Gate",
        "F1 Motion", "F2 Motion", "Both Motion", "Opposed Motion", "Motion Showcase",
        // FILTER FX PEAK
        "Filtered Echo", "Dub Filter", "Warehouse Filter", "Peak Phaser", "Acid Notch FX",
        "Reso Delay", "Dark Space", "Filter Crusher", "Mainroom Chain", "Full Vantor Showcase",
    };
    // clang-format on

    // Filter models (index into the model list) of the FILTER MORPH and
    // RESONATOR LAB categories, and the effect programs (category x 10 +
    // variant) of SPACE FX and FILTER FX PEAK, by variation.
    constexpr std::array<int, 10> morphFilterModels{ 4, 5, 6, 6, 3, 4, 9, 6, 5, 6 };
    constexpr std::array<int, 10> resonatorFilterModels{ 7, 7, 8, 8, 9, 9, 7, 8, 8, 7 };
    // These four tables are indexed by the variation v, so each needs one entry per variation.
    // Each is read only for its own category, by writeCategoryOverrides or writeEffects.
    constexpr std::array<int, 10> spaceFxPrograms{ 8, 13, 17, 23, 25, 29, 90, 94, 98, 3 };
    constexpr std::array<int, 10> filterFxPrograms{ 76, 78, 79, 57, 79, 76, 72, 89, 77, 79 };

    // Categories by number, where the formulas single them out.
    constexpr int filterLab = 1, deepRoll = 2, driveClub = 4, wavetableAcid = 5, dualFilter = 6, wideTechno = 7,
                  spaceFx = 8, peakShowcase = 9, mainroomSquelch = 11, darkPressure = 12, headlinerAcid = 14,
                  filterMorph = 15, resonatorLab = 16, accentRouting = 17, motionVantor = 18, filterFxPeak = 19;

    /** One filter-1 row: cutoff in Hz and the 0..1 amounts, each "base + slope x v". */
    struct Linear
    {
        // base is the value at variation 0; slope is added once per variation step.
        float base, slope;
        // For example, the FILTER LAB cutoff row { 500, 95 } at v = 4 gives 500 + 95 x 4 = 880 Hz.
        // Callers clamp the result, because slope x v can leave the parameter's range.
        float at (float v) const noexcept { return base + slope * v; }
    };

    // The seven filter-1 and drive values of one category. filterRows holds one row per category
    // and is indexed by Preset::c, so its rows must follow the categoryNames order.
    struct FilterRow
    {
        Linear cutoff, resonance, envMod, decay, accent, drive, character;
    };

    // clang-format off
    constexpr std::array<FilterRow, FactoryPresets::numCategories> filterRows { {
        { { 420, 85 }, { 0.3f, 0.035f }, { 0.28f, 0.03f }, { 0.25f, 0.018f }, { 0.45f, 0.02f }, { 0.1f, 0 }, { 0.48f, 0 } },
        { { 500, 95 }, { 0.34f, 0.034f }, { 0.32f, 0.025f }, { 0.28f, 0.016f }, { 0.48f, 0 }, { 0.12f, 0 }, { 0.48f, 0 } },
        { { 240, 55 }, { 0.24f, 0.025f }, { 0.22f, 0.022f }, { 0.34f, 0.02f }, { 0.42f, 0 }, { 0.08f, 0 }, { 0.48f, 0 } },
        { { 470, 75 }, { 0.36f, 0.028f }, { 0.3f, 0.025f }, { 0.3f, 0.018f }, { 0.5f, 0 }, { 0.1f, 0 }, { 0.48f, 0 } },
        { { 520, 90 }, { 0.34f, 0.03f }, { 0.3f, 0.026f }, { 0.27f, 0.015f }, { 0.5f, 0 }, { 0.14f, 0.025f }, { 0.48f, 0 } },
        { { 620, 100 }, { 0.28f, 0.024f }, { 0.24f, 0.022f }, { 0.31f, 0 }, { 0.42f, 0 }, { 0.1f, 0 }, { 0.48f, 0 } },
        { { 540, 85 }, { 0.32f, 0.025f }, { 0.28f, 0.023f }, { 0.3f, 0 }, { 0.48f, 0 }, { 0.1f, 0 }, { 0.48f, 0 } },
        { { 600, 100 }, { 0.26f, 0.022f }, { 0.24f, 0.02f }, { 0.32f, 0 }, { 0.42f, 0 }, { 0.1f, 0 }, { 0.48f, 0 } },
        { { 560, 80 }, { 0.3f, 0.024f }, { 0.28f, 0.02f }, { 0.32f, 0 }, { 0.46f, 0 }, { 0.1f, 0 }, { 0.48f, 0 } },
        { { 580, 105 }, { 0.34f, 0.03f }, { 0.3f, 0.026f }, { 0.28f, 0.015f }, { 0.52f, 0 }, { 0.12f, 0.018f }, { 0.52f, 0 } },
        { { 680, 92 }, { 0.54f, 0.02f }, { 0.48f, 0.02f }, { 0.22f, 0.014f }, { 0.58f, 0.016f }, { 0.12f, 0.012f }, { 0.58f, 0 } },
        { { 560, 82 }, { 0.58f, 0.016f }, { 0.56f, 0.015f }, { 0.19f, 0.016f }, { 0.62f, 0.012f }, { 0.1f, 0.01f }, { 0.62f, 0 } },
        { { 300, 46 }, { 0.42f, 0.018f }, { 0.42f, 0.014f }, { 0.3f, 0.018f }, { 0.54f, 0.01f }, { 0.13f, 0.01f }, { 0.44f, 0 } },
        { { 430, 66 }, { 0.48f, 0.018f }, { 0.46f, 0.014f }, { 0.34f, 0.018f }, { 0.56f, 0.012f }, { 0.1f, 0.01f }, { 0.5f, 0 } },
        { { 720, 88 }, { 0.56f, 0.017f }, { 0.52f, 0.017f }, { 0.2f, 0.015f }, { 0.62f, 0.014f }, { 0.15f, 0.012f }, { 0.6f, 0 } },
        { { 520, 82 }, { 0.38f, 0.022f }, { 0.34f, 0.018f }, { 0.27f, 0.014f }, { 0.52f, 0 }, { 0.1f, 0 }, { 0.1f, 0.085f } },
        { { 430, 74 }, { 0.46f, 0.024f }, { 0.3f, 0.018f }, { 0.25f, 0.015f }, { 0.54f, 0 }, { 0.08f, 0.01f }, { 0.5f, 0 } },
        { { 610, 70 }, { 0.48f, 0.018f }, { 0.42f, 0.014f }, { 0.22f, 0.014f }, { 0.68f, 0.012f }, { 0.12f, 0 }, { 0.58f, 0 } },
        { { 520, 72 }, { 0.4f, 0.02f }, { 0.34f, 0.014f }, { 0.3f, 0 }, { 0.5f, 0 }, { 0.1f, 0 }, { 0.52f, 0 } },
        { { 650, 82 }, { 0.48f, 0.018f }, { 0.42f, 0.016f }, { 0.24f, 0.012f }, { 0.58f, 0 }, { 0.13f, 0.01f }, { 0.58f, 0 } },
    } };
    // clang-format on

    /** The formulas' inputs for one preset number. */
    struct Preset
    {
        // With ten presets per category, preset 57 gives c = 56 / 10 = 5 (WAVETABLE ACID) and v =
        // 56 % 10 = 6, so x = 11. The flags are then wavetableBased = true, wide = false,
        // extraOscB = false (c < 10), oscCOn = true (wavetable-based with v > 6 is false, but
        // oscCOn is false... ) — see the flag rules below rather than this tally for the other
        // cases.
        explicit Preset (int number) noexcept :
            c ((number - 1) / FactoryPresets::presetsPerCategory),
            v ((number - 1) % FactoryPresets::presetsPerCategory), x (c + v), vf ((float) v),
            wavetableBased (c == wavetableAcid || c == filterMorph || c == resonatorLab || c == motionVantor
                            || c == filterFxPeak),
            wide (c == wideTechno), extraOscB (c >= 10 && v % 3 != 0),
            oscCOn (wide || (c >= 10 && v % 4 == 1) || (wavetableBased && v > 6)), oscDOn (wide && v > 4)
        {
        }

        // c is the zero-based category and v the zero-based variation within it. x = c + v cycles
        // small offsets (x % 4, x % 5) so neighbouring presets differ even where no formula names
        // the category.
        const int c, v, x;
        const float vf;
        // wavetableBased marks five categories (5, 15, 16, 18, 19). extraOscB marks categories 10
        // and up except every third variation. Oscillator C is on for WIDE TECHNO, for categories
        // 10+ at v = 1, 5, 9, and for wavetable-based categories at v = 7..9. Oscillator D is on
        // only for WIDE TECHNO with v > 4.
        const bool wavetableBased, wide, extraOscB, oscCOn, oscDOn;
    };

    // Turns a switch decision into the 0/1 value that on/off parameters take.
    float flag (bool condition) noexcept { return condition ? 1.0f : 0.0f; }

    //==========================================================================
    void writeGlobal (const Preset& p, FactoryPresets::Target& t)
    {
        // Master tune and lane 1's tune are zeroed first, so no preset inherits the previous
        // pitch.
        t.setParameterValue (ids::masterTune, 0);
        t.setParameterValue (ids::tune[0], 0);

        // Every lane's sequencer is switched off, so loading a preset never starts playback.
        for (const auto* id : ids::sequencerOn)
            t.setParameterValue (id, 0);

        // Lane 1's transpose shifts every MIDI note: a preset left at another
        // preset's (or the user's) transpose would play at the wrong pitch. The
        // other lanes' transposes go with it, so a lane started after loading
        // plays its steps at their written pitch.
        for (const auto* id : ids::transpose)
            t.setParameterValue (id, 0);

        // Limiter and quality are set the same for every preset.
        t.setParameterValue (ids::limiter, 1);
        t.setParameterValue (ids::quality, 1);

        // x % 5 runs 0..4, so condition stays within 0.08..0.14. Preset 57 (x = 11) gets 0.08 +
        // 0.015 x 1 = 0.095.
        t.setParameterValue (ids::condition, 0.08f + 0.015f * (float) (p.x % 5));
        t.setParameterValue (ids::vcfTrim, 0);
        t.setParameterValue (ids::accentDecay, 0.18f + 0.006f * (float) (p.x % 4));
        t.setParameterValue (ids::accentStack, 0.42f + 0.025f * (float) (p.x % 4));
        // Lane 1's slide time runs 0.05..0.074, stepping with x % 5. The other lanes' glide is
        // written in writeUnisonAndGlide.
        t.setParameterValue (ids::slideTime[0], 0.05f + 0.006f * (float) (p.x % 5));
        t.setParameterValue (ids::outputAsymmetry, 0.12f + 0.018f * (float) (p.x % 5));

        // Filter model 0 for all presets. Only FILTER MORPH and RESONATOR LAB replace it later, in
        // writeCategoryOverrides.
        t.setParameterValue (ids::filterMode, 0);

        // Oscillators A and B are always switched on. Whether B is audible is decided by the level
        // that writeOscillators gives it, which can be 0.
        t.setParameterValue (ids::oscOn[0], 1);
        t.setParameterValue (ids::oscOn[1], 1);
        t.setParameterValue (ids::tuneOn[0], 1);
        t.setParameterValue (ids::unisonOn[0], 1);
        t.setParameterValue (ids::glideOn[0], 1);

        // Lanes 2..4 get the same enables as lane 1 and a zero tune. Lane 1's tune was already
        // written above.
        for (int k = 1; k < 4; ++k)
        {
            t.setParameterValue (ids::tuneOn[k], 1);
            t.setParameterValue (ids::unisonOn[k], 1);
            t.setParameterValue (ids::glideOn[k], 1);
            t.setParameterValue (ids::tune[k], 0);
        }
    }

    // Both sample layers are switched off with level 0, and every other layer parameter is set to
    // a fixed default. Only parameters are written here, so a preset carries no sample-dependent
    // value.
    void writeSampleLayers (FactoryPresets::Target& t)
    {
        for (int n = 0; n < 2; ++n)
        {
            t.setParameterValue (ids::dadorarOn[n], 0);
            t.setParameterValue (ids::dadorarLevel[n], 0);
            t.setParameterValue (ids::dadorarGranular[n], 0);
            t.setParameterValue (ids::dadorarFreeze[n], 0);
            t.setParameterValue (ids::dadorarReverse[n], 0);
            t.setParameterValue (ids::dadorarReverseGrains[n], 0);
            t.setParameterValue (ids::dadorarLoop[n], 1);
            t.setParameterValue (ids::dadorarKeyTrack[n], 1);
            t.setParameterValue (ids::dadorarStart[n], 0);
            t.setParameterValue (ids::dadorarEnd[n], 1);
            t.setParameterValue (ids::dadorarLoopStart[n], 0);
            t.setParameterValue (ids::dadorarLoopEnd[n], 1);
            t.setParameterValue (ids::dadorarPosition[n], 0);
            t.setParameterValue (ids::dadorarStretch[n], 1);
            t.setParameterValue (ids::dadorarCoarse[n], 0);
            t.setParameterValue (ids::dadorarFine[n], 0);
            t.setParameterValue (ids::dadorarRoot[n], 60);
            t.setParameterValue (ids::dadorarPan[n], 0);
            t.setParameterValue (ids::dadorarWidth[n], 1);
            t.setParameterValue (ids::dadorarAttack[n], 0.01f);
            t.setParameterValue (ids::dadorarRelease[n], 0.25f);
            t.setParameterValue (ids::dadorarGrainSize[n], 120);
            t.setParameterValue (ids::dadorarGrainDensity[n], 8);
            t.setParameterValue (ids::dadorarGrainSpray[n], 0);
            t.setParameterValue (ids::dadorarGrainPitch[n], 0);
            t.setParameterValue (ids::dadorarGrainStereo[n], 0.5f);
        }
    }

    // Oscillator sources: 0 saw, 1 square, 2 wavetable. Wavetable numbers are
    // catalog indexes 0..1005, spread over the catalog by co-prime strides.
    void writeOscillators (const Preset& p, FactoryPresets::Target& t)
    {
        const int c = p.c, v = p.v;
        const float vf = p.vf;

        // Oscillator A uses a wavetable (2) for wavetable-based categories and for categories 10+
        // at v = 3 or 7. Otherwise it uses a square (1) when x % 4 == 1 or when a 10+ category has
        // v % 3 == 2. Anything else gets a saw (0).
        const int waveA = (p.wavetableBased || (c >= 10 && (v == 3 || v == 7)))
                              ? 2
                              : ((p.x % 4 == 1 || (c >= 10 && v % 3 == 2)) ? 1 : 0);
        t.setParameterValue (ids::oscSource[0], (float) waveA);
        // Each oscillator has its own strides and offset, and % 1006 keeps the index in the
        // catalog's 0..1005 range. Preset 57 gives (31 x 6 + 53 x 5 + 157) % 1006 = 608. The index
        // is written even when the source is not a wavetable.
        t.setParameterValue (ids::oscWavetable[0], (float) ((31 * v + 53 * c + 157) % 1006));
        t.setParameterValue (ids::oscMorph[0], waveA == 2 ? 0.05f + 0.1f * vf : 0.0f);
        t.setParameterValue (ids::oscLevel[0], (p.wavetableBased || p.wide) ? 0.82f : 1.0f);
        t.setParameterValue (ids::oscSemitone[0], 0);
        // (v % 5) - 2 runs -2..2, so fine tune steps through -0.9..0.9.
        t.setParameterValue (ids::oscFine[0], 0.45f * (float) ((v % 5) - 2));

        // Oscillator B is a wavetable in wavetable-based categories and for even variations with
        // extraOscB. It is a square for odd variations with extraOscB, and a saw otherwise, at
        // level 0.
        const int waveB = (p.wavetableBased || (p.extraOscB && v % 2 == 0)) ? 2 : (p.extraOscB ? 1 : 0);
        t.setParameterValue (ids::oscSource[1], (float) waveB);
        t.setParameterValue (ids::oscWavetable[1], (float) ((29 * v + 47 * c + 311) % 1006));
        t.setParameterValue (ids::oscMorph[1], waveB == 2 ? 0.95f - 0.09f * vf : 0.0f);
        // The level follows the same split: 0.1..0.175 for wavetable-based or wide presets,
        // 0.055..0.097 with extraOscB, and 0 otherwise, which silences B although it is switched
        // on.
        t.setParameterValue (ids::oscLevel[1], (p.wavetableBased || p.wide)
                                                   ? 0.1f + 0.025f * (float) (v % 4)
                                                   : (p.extraOscB ? 0.055f + 0.014f * (float) (v % 4) : 0.0f));
        // Oscillator B moves up an octave only in wavetable-based categories at v = 6..9.
        t.setParameterValue (ids::oscSemitone[1], (p.wavetableBased && v > 5) ? 12.0f : 0.0f);
        t.setParameterValue (ids::oscFine[1], 0.6f * (float) ((v % 7) - 3));

        // Every value of oscillator C except its wavetable index falls back to 0 when it is off.
        // When on, it is a wavetable for even v, an octave down when v % 3 == 0, and detuned
        // downward by -2.2 minus 0.35 per variation.
        const bool cOn = p.oscCOn;
        t.setParameterValue (ids::oscOn[2], flag (cOn));
        t.setParameterValue (ids::oscSource[2], (cOn && v % 2 == 0) ? 2.0f : 0.0f);
        t.setParameterValue (ids::oscWavetable[2], (float) ((37 * c + 41 * v + 509) % 1006));
        t.setParameterValue (ids::oscMorph[2], cOn ? 0.18f + 0.07f * vf : 0.0f);
        t.setParameterValue (ids::oscLevel[2], cOn ? 0.045f + 0.012f * (float) (v % 4) : 0.0f);
        t.setParameterValue (ids::oscSemitone[2], (cOn && v % 3 == 0) ? -12.0f : 0.0f);
        t.setParameterValue (ids::oscFine[2], cOn ? -2.2f - 0.35f * vf : 0.0f);

        // Oscillator D mirrors C upward: an octave-up wavetable detuned +2.0 plus 0.3 per
        // variation, at 0.035..0.055. It plays only in WIDE TECHNO at v = 5..9.
        const bool dOn = p.oscDOn;
        t.setParameterValue (ids::oscOn[3], flag (dOn));
        t.setParameterValue (ids::oscSource[3], dOn ? 2.0f : 0.0f);
        t.setParameterValue (ids::oscWavetable[3], (float) ((31 * c + 43 * v + 733) % 1006));
        t.setParameterValue (ids::oscMorph[3], dOn ? 0.72f - 0.05f * vf : 0.0f);
        t.setParameterValue (ids::oscLevel[3], dOn ? 0.035f + 0.01f * (float) (v % 3) : 0.0f);
        t.setParameterValue (ids::oscSemitone[3], dOn ? 12.0f : 0.0f);
        t.setParameterValue (ids::oscFine[3], dOn ? 2.0f + 0.3f * vf : 0.0f);
    }

    void writeUnisonAndGlide (const Preset& p, FactoryPresets::Target& t)
    {
        for (int k = 0; k < 4; ++k)
        {
            // WIDE TECHNO gets 2..6 voices (v % 5 + 2) with detune and spread growing with v.
            // Every other preset writes 0 voices and fixed detune and spread values.
            t.setParameterValue (ids::unisonVoices[k], p.wide ? (float) (p.v % 5 + 2) : 0.0f);
            t.setParameterValue (ids::unisonDetune[k], p.wide ? 5.0f + 1.25f * p.vf : 3.0f);
            t.setParameterValue (ids::unisonSpread[k], p.wide ? 0.35f + 0.055f * p.vf : 0.14f);
            t.setParameterValue (ids::glide[k], 0.032f);
        }
    }

    void writeFilter1 (const Preset& p, FactoryPresets::Target& t)
    {
        // The category picks the row and the variation is fed to each Linear. Each result is then
        // clamped to its parameter's range.
        const auto& row = filterRows[(size_t) p.c];
        const float vf = p.vf;
        const auto unit = [] (float x) { return std::clamp (x, 0.0f, 1.0f); };

        // Cutoff is clamped to 100..4200 Hz. PURE ACID at v = 9 gives 420 + 85 x 9 = 1185 Hz, well
        // inside the range.
        t.setParameterValue (ids::cutoff, std::clamp (row.cutoff.at (vf), 100.0f, 4200.0f));
        t.setParameterValue (ids::resonance, unit (row.resonance.at (vf)));
        t.setParameterValue (ids::envMod, unit (row.envMod.at (vf)));
        // Decay has its own bounds, 0.08..1.2, unlike the unit-range amounts.
        t.setParameterValue (ids::decay, std::clamp (row.decay.at (vf), 0.08f, 1.2f));
        t.setParameterValue (ids::accent, unit (row.accent.at (vf)));
        t.setParameterValue (ids::filterDrive, unit (row.drive.at (vf)));
        // Keyboard tracking of filter 1 is 0.1 only for WAVETABLE ACID and WIDE TECHNO, and 0
        // elsewhere.
        t.setParameterValue (ids::filterKeyTrack, (p.c == wavetableAcid || p.c == wideTechno) ? 0.1f : 0.0f);
        t.setParameterValue (ids::filterCharacter, unit (row.character.at (vf)));

        // Categories below 10 get a flat 0.04, except DRIVE CLUB and PEAK SHOWCASE. Those two and
        // categories 10+ ramp from 0.08 by 0.014 per variation, and HEADLINER ACID adds 0.04 more:
        // at v = 9 that is 0.08 + 0.126 + 0.04 = 0.246.
        const bool gentlePreDrive = p.c < 10 && p.c != driveClub && p.c != peakShowcase;
        const float preDrive = gentlePreDrive ? 0.04f : 0.08f + 0.014f * vf + (p.c == headlinerAcid ? 0.04f : 0.0f);
        t.setParameterValue (ids::preDrive, preDrive);

        // Body compression defaults to 0.22 below category 10 and 0.3 above, with fixed
        // exceptions. RESONATOR LAB replaces this value later in writeCategoryOverrides.
        float body = p.c < 10 ? 0.22f : 0.3f;
        if (p.c == deepRoll)
            body = 0.42f;
        else if (p.c == wideTechno)
            body = 0.3f;
        else if (p.c == darkPressure)
            body = 0.44f;
        t.setParameterValue (ids::bodyComp, body);
    }

    void writeFilter2AndMotion (const Preset& p, FactoryPresets::Target& t)
    {
        const int c = p.c, v = p.v;
        const float vf = p.vf;
        // Filter 2 is on for all of FILTER LAB and DUAL FILTER, for PEAK SHOWCASE from v = 5, and
        // for every 10+ category at v = 4 and 8. Category overrides may switch it again.
        const bool filter2 =
            c == filterLab || c == dualFilter || (c == peakShowcase && v >= 5) || (c >= 10 && (v == 4 || v == 8));
        // Filter LFO motion (a non-zero depth) goes to the upper variations of FILTER LAB, SPACE
        // FX and PEAK SHOWCASE. MOTION VANTOR sets its own depth later.
        const bool motion = (c == filterLab && v > 3) || (c == spaceFx && v > 5) || (c == peakShowcase && v > 6);

        t.setParameterValue (ids::filter2On, flag (filter2));
        // Mode 3 for v = 3 and 7, mode 0 otherwise. This is written even when filter 2 is off.
        t.setParameterValue (ids::filter2Mode, v % 4 == 3 ? 3.0f : 0.0f);

        // The cutoff is written whatever the on flag, with three ramps. FILTER LAB at v = 9 gives
        // 1200 + 210 x 9 = 3090 Hz, other categories below 10 give 1800..3420 Hz, and 10+ give
        // 1500..2580 Hz.
        float cutoff2 = 1500.0f + 120.0f * vf;
        if (c == filterLab)
            cutoff2 = 1200.0f + 210.0f * vf;
        else if (c < 10)
            cutoff2 = 1800.0f + 180.0f * vf;
        t.setParameterValue (ids::filter2Cutoff, cutoff2);

        // Resonance, drive and mix are zeroed when filter 2 is off, so switching it on by hand
        // starts from silence in the mix.
        t.setParameterValue (ids::filter2Resonance, filter2 ? 0.018f * vf + (c < 10 ? 0.12f : 0.1f) : 0.0f);
        t.setParameterValue (ids::filter2Drive, filter2 ? 0.04f + 0.012f * vf : 0.0f);
        t.setParameterValue (ids::filter2Mix, filter2 ? 0.02f * vf + (c < 10 ? 0.34f : 0.24f) : 0.0f);
        // Routing 1 is used only for odd variations of DUAL FILTER, and routing 0 everywhere else.
        t.setParameterValue (ids::filterRouting, (c == dualFilter && v % 2 == 1) ? 1.0f : 0.0f);
        // The rate cycles 1, 2, 3 with v. MOTION VANTOR later uses v % 6 instead, which can be 0.
        t.setParameterValue (ids::filterLfoRate, (float) (v % 3 + 1));
        t.setParameterValue (ids::filterLfoDepth, motion ? 0.04f + 0.012f * (float) (v % 4) : 0.0f);
        t.setParameterValue (ids::filterLfoShape, 0);
        // Target 2 is the default for every preset. Only MOTION VANTOR picks another.
        t.setParameterValue (ids::filterLfoTarget, 2);
        t.setParameterValue (ids::filter2EnvMod, 0);
        t.setParameterValue (ids::filter2KeyTrack, 0);
    }

    void writeAccentAndSaturation (FactoryPresets::Target& t)
    {
        // The shared accent routing and saturation. writeCategoryOverrides runs after this and
        // replaces it for ACCENT ROUTING, RESONATOR LAB and FILTER FX PEAK.
        t.setParameterValue (ids::accentCutoff, 0.7f);
        t.setParameterValue (ids::accentDrive, 0.46f);
        t.setParameterValue (ids::accentVca, 0.62f);
        t.setParameterValue (ids::postFilterSat, 0.08f);
    }

    // Writes the three accent destinations together, so a category override cannot leave one of
    // them at the common value by mistake.
    void writeAccentRouting (FactoryPresets::Target& t, float toCutoff, float toDrive, float toVca)
    {
        t.setParameterValue (ids::accentCutoff, toCutoff);
        t.setParameterValue (ids::accentDrive, toDrive);
        t.setParameterValue (ids::accentVca, toVca);
    }

    /** The categories whose character lies in one section override what the
        common groups wrote there. */
    void writeCategoryOverrides (const Preset& p, FactoryPresets::Target& t)
    {
        const int v = p.v;
        const float vf = p.vf;

        switch (p.c)
        {
            // The filter model comes from morphFilterModels by variation. Filter 2 is kept only
            // for v = 7..9, in modes 5, 6 and 4 (v % 3 + 4).
            case filterMorph:
                t.setParameterValue (ids::filterMode, (float) morphFilterModels[(size_t) v]);
                // Replaces the value writeFilter1 gave from this category's row, so that row's
                // character entry does not reach the preset.
                t.setParameterValue (ids::filterCharacter, std::clamp (0.08f + 0.095f * vf, 0.0f, 1.0f));
                t.setParameterValue (ids::filter2On, flag (v >= 7));
                t.setParameterValue (ids::filter2Mode, v < 7 ? 0.0f : (float) (v % 3 + 4));
                t.setParameterValue (ids::filter2Mix, v < 7 ? 0.0f : 0.28f);
                break;

            case resonatorLab:
                // The model comes from resonatorFilterModels. Saturation and body rise with the
                // variation in place of the shared values.
                t.setParameterValue (ids::filterMode, (float) resonatorFilterModels[(size_t) v]);
                t.setParameterValue (ids::postFilterSat, 0.12f + 0.018f * vf);
                t.setParameterValue (ids::bodyComp, 0.3f + 0.015f * (float) (v % 4));
                break;

            case accentRouting:
                // One accent destination pushed per variation: cutoff, drive,
                // VCA, then a soft set; the rest get the common set and then a
                // stronger one.
                if (v == 0)
                    writeAccentRouting (t, 1.0f, 0.58f, 0.72f);
                else if (v == 1)
                    writeAccentRouting (t, 0.7f, 1.0f, 0.72f);
                else if (v == 2)
                    writeAccentRouting (t, 0.7f, 0.58f, 1.0f);
                else if (v == 4)
                    writeAccentRouting (t, 0.3f, 0.25f, 0.3f);
                else
                {
                    writeAccentRouting (t, 0.7f, 0.58f, 0.72f);
                    // For v = 3 and 5..9 the values left on the target are 0.82, 0.72 and 0.78.
                    writeAccentRouting (t, 0.82f, 0.72f, 0.78f);
                }
                // Post-filter saturation runs 0.1..0.208 across the ten variations.
                t.setParameterValue (ids::postFilterSat, 0.1f + 0.012f * vf);
                break;

            case motionVantor:
            {
                // Depth runs 0.08..0.242, deeper than the motion depth of any other category.
                t.setParameterValue (ids::filterLfoDepth, 0.08f + 0.018f * vf);
                // Rate and shape cycle independently with v, so no two variations share the same
                // pair.
                t.setParameterValue (ids::filterLfoRate, (float) (v % 6));
                t.setParameterValue (ids::filterLfoShape, (float) (v % 5));
                // Targets: filter 1, filter 2, both, opposed.
                const int target = v <= 5 ? 0 : (v <= 7 ? 1 : (v == 8 ? 2 : 3));
                // v = 0..5 move filter 1, v = 6 and 7 filter 2, v = 8 both, and v = 9 the opposed
                // target. Filter 2 is switched on from v = 6 so the later targets have something
                // to move.
                t.setParameterValue (ids::filterLfoTarget, (float) target);
                t.setParameterValue (ids::filter2On, flag (v >= 6));
                t.setParameterValue (ids::filter2Mode, v == 9 ? 5.0f : 3.0f);
                // The envelope amount of filter 2 goes from -0.24 at v = 6 to 0 at v = 9, and is 0
                // below v = 6.
                t.setParameterValue (ids::filter2EnvMod, v < 6 ? 0.0f : 0.08f * (float) (v - 6) - 0.24f);
                t.setParameterValue (ids::filter2KeyTrack, v < 6 ? 0.0f : 0.12f);
                t.setParameterValue (ids::filter2Mix, v < 6 ? 0.0f : 0.3f);
                break;
            }

            case filterFxPeak:
                // Filter 2 is always on here, alternating modes 4 and 5 with v.
                t.setParameterValue (ids::filter2On, 1);
                t.setParameterValue (ids::filter2Mode, (float) (4 + v % 2));
                t.setParameterValue (ids::filter2Mix, 0.24f + 0.018f * vf);
                // Runs from -0.2 at v = 0 through about -0.02 at v = 4 to +0.205 at v = 9.
                t.setParameterValue (ids::filter2EnvMod, 0.045f * vf - 0.2f);
                t.setParameterValue (ids::filter2KeyTrack, 0.1f + 0.015f * (float) (v % 4));
                t.setParameterValue (ids::postFilterSat, 0.14f + 0.014f * vf);
                break;

            default:
                break;
        }
    }

    void writeMacros (const Preset& p, FactoryPresets::Target& t)
    {
        const int c = p.c, v = p.v;
        const float vf = p.vf;

        // The acid macro is 0 below category 10 except PEAK SHOWCASE, which ramps faster (0.018
        // per variation).
        float acid = c < 10 ? 0.0f : 0.08f + 0.01f * vf;
        if (c == peakShowcase)
            acid = 0.08f + 0.018f * vf;

        // DRIVE CLUB ramps 0.06..0.222, PEAK SHOWCASE is fixed at 0.08, other categories below 10
        // get 0, and 10+ get 0.05..0.122.
        float drive = c < 10 ? 0.0f : 0.05f + 0.008f * vf;
        if (c == driveClub)
            drive = 0.06f + 0.018f * vf;
        else if (c == peakShowcase)
            drive = 0.08f;

        // Tension goes to PEAK SHOWCASE's last four variations and to all of MAINROOM SQUELCH and
        // HEADLINER ACID. It stays 0 elsewhere.
        float tension = 0.0f;
        if (c == peakShowcase && v > 5)
            tension = 0.08f + 0.012f * vf;
        else if (c == mainroomSquelch || c == headlinerAcid)
            tension = 0.05f + 0.008f * vf;

        t.setParameterValue (ids::macroAcid, acid);
        t.setParameterValue (ids::macroDrive, drive);
        t.setParameterValue (ids::macroTension, tension);
        // The space macro is used only in SPACE FX, at 0.06..0.168.
        t.setParameterValue (ids::macroSpace, c == spaceFx ? 0.06f + 0.012f * vf : 0.0f);
    }

    void writeDistortionAndOutput (const Preset& p, FactoryPresets::Target& t)
    {
        const int c = p.c, v = p.v;
        const float vf = p.vf;
        // Distortion is on for DRIVE CLUB, for every category from PEAK SHOWCASE (9) up, and for
        // DUAL FILTER at v = 6..9. Its mode, amount, mix and level fall back when off, but the
        // tone is written regardless.
        const bool driven = c == driveClub || c >= peakShowcase || (c == dualFilter && v >= 6);

        // Distortion types: 1 Warm, 2 Tube, 3 Diode, 4 Acid Clip, 7..9
        // Transistor, Rectifier, Hard Clip.
        int mode = 1;
        if (driven)
        {
            // DRIVE CLUB steps Warm, Tube, Acid Clip over v = 0..2, 3..6 and 7..9. Categories 10+
            // cycle Diode, Tube, Warm, Warm by v % 4.
            if (c == driveClub)
                mode = v < 3 ? 1 : (v <= 6 ? 2 : 4);
            else if (c == peakShowcase)
                mode = v < 5 ? 1 : 2;
            else if (c == dualFilter)
                mode = 1;
            else
                mode = v % 4 == 0 ? 3 : (v % 4 == 1 ? 2 : 1);

            // This runs after the branch above, so FILTER FX PEAK and RESONATOR LAB at v = 6..9
            // end on 7..9 (v % 3 + 7) whatever was chosen first.
            if (c == filterFxPeak || (c == resonatorLab && v > 5))
                mode = v % 3 + 7;
        }

        t.setParameterValue (ids::driveOn, flag (driven));
        t.setParameterValue (ids::driveMode, (float) mode);
        // PEAK SHOWCASE is category 9, so it takes the "c < 10" amounts here although it belongs
        // to the driven set from 9 up.
        t.setParameterValue (ids::drive, driven ? (c < 10 ? 0.18f + 0.03f * vf : 0.2f + 0.018f * vf) : 0.0f);
        t.setParameterValue (ids::driveTone, 0.46f + 0.02f * (float) (v % 5));
        t.setParameterValue (ids::driveMix, driven ? (c < 10 ? 0.16f + 0.02f * vf : 0.18f + 0.012f * vf) : 0.0f);
        t.setParameterValue (ids::driveLevel, driven ? (c < 10 ? -1.5f : -2.0f) : 0.0f);
        // Output is -6 for categories below 10 and -7 for categories 10 and up.
        t.setParameterValue (ids::output, c < 10 ? -6.0f : -7.0f);
    }

    // Effect programs used: 3 Delay / Dotted 1-8, 8 Delay / Dub, 13 Echo / Dark
    // Tape, 23 Reverb / Plate, 25 Reverb / Dark Hall and the SPACE FX and FILTER
    // FX PEAK tables.
    void writeEffects (const Preset& p, FactoryPresets::Target& t)
    {
        const int c = p.c, v = p.v;
        const float vf = p.vf;

        // The rack is reset before any slot is written. Presets that write no slot below rely on
        // this reset alone for their effect state.
        t.resetFxRack();

        // The branches are exclusive, and SPACE FX, PEAK SHOWCASE and FILTER FX PEAK are tested
        // before the generic "c >= 10" branch. FILTER FX PEAK therefore never also gets that
        // branch's slot.
        if (c == spaceFx)
        {
            // The program comes from spaceFxPrograms by variation, and the mix grows from 0.08 to
            // 0.17.
            t.setFxSlot (0, true, spaceFxPrograms[(size_t) v], 0.34f, 0.26f, 0.42f, 0.56f, 0.08f + 0.01f * vf);

            if (v >= 7)
            {
                // A plate behind the space program, written slot parameter by
                // slot parameter.
                t.setParameterValue (ids::fxOn[1], 1);
                // Program 23 is the plate. It is set through the slot's own parameters, including
                // route 0 and the on switch, rather than through setFxSlot.
                t.setParameterValue (ids::fxType[1], 23);
                t.setParameterValue (ids::fxRoute[1], 0);
                t.setParameterValue (ids::fxA[1], 0.28f);
                t.setParameterValue (ids::fxB[1], 0.22f);
                t.setParameterValue (ids::fxC[1], 0.4f);
                t.setParameterValue (ids::fxD[1], 0.52f);
                t.setParameterValue (ids::fxMix[1], 0.07f);
            }
        }
        else if (c == peakShowcase)
        {
            // Only v = 6..9 get an effect: program 13 for odd v and 8 for even v, with mix
            // 0.07..0.094.
            if (v > 5)
                t.setFxSlot (0, true, v % 2 == 1 ? 13 : 8, 0.32f, 0.28f, 0.4f, 0.54f, 0.07f + 0.008f * (float) (v - 6));
        }
        else if (c == filterFxPeak)
        {
            // Slot 0 always carries the variation's program from filterFxPrograms.
            t.setFxSlot (0, true, filterFxPrograms[(size_t) v], 0.44f, 0.28f, 0.56f, 0.5f, 0.14f);

            // A second slot is added only for some variations: program 8 for v = 1, 5, 9 and
            // program 25 for v = 2, 6. The rest use slot 0 alone.
            if (v == 1 || v == 5 || v == 9)
                t.setFxSlot (1, true, 8, 0.3f, 0.22f, 0.36f, 0.55f, 0.07f);
            else if (v == 2 || v == 6)
                t.setFxSlot (1, true, 25, 0.24f, 0.18f, 0.48f, 0.5f, 0.055f);
        }
        else if (c >= 10)
        {
            // The remaining 10+ categories get a single slot: program 8 at v = 2 and 7, program 23
            // at v = 5, and no effect otherwise.
            if (v == 2 || v == 7)
                t.setFxSlot (0, true, 8, 0.24f, 0.18f, 0.38f, 0.52f, 0.055f);
            else if (v == 5)
                t.setFxSlot (0, true, 23, 0.2f, 0.16f, 0.42f, 0.48f, 0.045f);
        }
    }
} // namespace

//==============================================================================
void FactoryPresets::write (int n, Target& target)
{
    // Numbers outside 1..numPresets are clamped, so 0 or a negative number writes preset 1 and
    // anything too large writes the last preset. Nothing is refused.
    const Preset preset (std::clamp (n, 1, numPresets));

    // Modulation is reset first, so the values written below never mix with routings left by an
    // earlier state.
    target.resetModulation();
    writeGlobal (preset, target);
    writeSampleLayers (target);
    writeOscillators (preset, target);
    writeUnisonAndGlide (preset, target);
    writeFilter1 (preset, target);
    writeFilter2AndMotion (preset, target);
    // The common accent and saturation values must come before writeCategoryOverrides, and filter
    // 1 and filter 2 before it as well, because the overrides only replace what those groups
    // wrote.
    writeAccentAndSaturation (target);
    writeCategoryOverrides (preset, target);
    writeMacros (preset, target);
    writeDistortionAndOutput (preset, target);
    // Effects come last and start from a reset rack. They depend on no parameter written earlier
    // in this sequence.
    writeEffects (preset, target);
}

juce::StringArray FactoryPresets::getDisplayNames()
{
    juce::StringArray names;
    // Reserves room for the INIT entry plus one entry per preset, so index n of the result is
    // preset n.
    names.ensureStorageAllocated (numPresets + 1);
    // Entry 0 is the INIT slot, which has no formula here. write clamps 0 to preset 1.
    names.add ("000  INIT");

    // For example, n = 57 gives "057  WAVETABLE ACID - WT Motion": the number is padded to three
    // digits, and the category comes from (n - 1) / presetsPerCategory.
    for (int n = 1; n <= numPresets; ++n)
        names.add (juce::String (n).paddedLeft ('0', 3) + "  " + getCategoryName ((n - 1) / presetsPerCategory) + " - "
                   + getPresetName (n));

    return names;
}

juce::String FactoryPresets::getCategoryName (int category)
{
    // The category is clamped to 0..numCategories - 1, so any int returns one of the table's
    // names.
    return categoryNames[(size_t) std::clamp (category, 0, numCategories - 1)];
}

// Clamps n to 1..numPresets, then shifts it to the zero-based table. Preset 1 reads entry 0,
// "Clean Saw".
juce::String FactoryPresets::getPresetName (int n) { return presetNames[(size_t) (std::clamp (n, 1, numPresets) - 1)]; }

} // namespace tarnwell
