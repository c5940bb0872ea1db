#pragma once

#include <array>
#include <cstdint>

#include <juce_core/juce_core.h>

/** Every name and version of the save format: the host state chunk, the
    extended state tree it carries and the preset file around that tree. Every
    reader and writer of saved state takes its names from here, so a name is
    changed (or looked up) in one place.

    Each name is given as text (for the writers that write XML text directly)
    and as a juce::Identifier made once (for the tree code: making an
    identifier from text takes the global string pool's lock, and a lane reads
    and writes its names 4096 times each). */
namespace tarnwell::stateSchema
{
//==============================================================================
/** Host state chunk: the framework's compact XML layout, starting with this
    magic ("VC2!"), then the text length, the text and a zero byte. */
inline constexpr uint32_t chunkMagic = 0x21324356;

//==============================================================================
/** The texts of the names, for writers of XML text. */
namespace text
{
    // Root of the extended state tree (the parameter state's own type) and its parameters.
    inline constexpr const char* state = "TarnwellState";
    inline constexpr const char* param = "PARAM";
    inline constexpr const char* id = "id";
    inline constexpr const char* value = "value";

    // Lanes: "SequencersState" holds one "SequencerState" per lane; the older
    // single-lane form has one "SequencerState" (lane 0) under the root instead.
    inline constexpr const char* sequencers = "SequencersState";
    inline constexpr const char* sequencer = "SequencerState";
    inline constexpr const char* oscillator = "oscillator";
    inline constexpr const char* generatorRoot = "generatorRoot";
    inline constexpr const char* generatorScale = "generatorScale";
    inline constexpr const char* generatorStyle = "generatorStyle";
    inline constexpr const char* pattern = "Pattern";
    inline constexpr const char* step = "Step";
    inline constexpr const char* index = "index";
    inline constexpr const char* note = "note";
    inline constexpr const char* octave = "octave";
    inline constexpr const char* active = "active";
    inline constexpr const char* accent = "accent";
    inline constexpr const char* slide = "slide";
    inline constexpr const char* tie = "tie";
    inline constexpr const char* gate = "gate";
    inline constexpr const char* probability = "probability";
    inline constexpr const char* ratchet = "ratchet";

    // Drawn curves: "points", then envelope and LFO curves with "index" and "p0".."p31".
    inline constexpr const char* shapes = "ModulationShapeState";
    inline constexpr const char* points = "points";
    inline constexpr const char* envelopeCurve = "EnvelopeDrawCurve";
    inline constexpr const char* lfoCurve = "LfoDrawCurve";
    inline constexpr const char* curvePointPrefix = "p";

    // Sample layers: one "path" each.
    inline constexpr const char* dadorar1 = "Dadorar1State";
    inline constexpr const char* dadorar2 = "Dadorar2State";
    inline constexpr const char* path = "path";

    // Preset file: the root element around the extended state tree.
    inline constexpr const char* presetRoot = "ORX58TarnwellPreset";
    inline constexpr const char* pluginIdProperty = "pluginId";
    inline constexpr const char* schemaVersionProperty = "schemaVersion";
    inline constexpr const char* pluginVersionProperty = "pluginVersion";
    inline constexpr const char* productNameProperty = "productName";
} // namespace text

//==============================================================================
// The same names as identifiers, for the tree code.
inline const juce::Identifier stateType (text::state);
inline const juce::Identifier paramType (text::param);
inline const juce::Identifier idProperty (text::id);
inline const juce::Identifier valueProperty (text::value);

inline const juce::Identifier sequencersType (text::sequencers);
inline const juce::Identifier sequencerType (text::sequencer);
inline const juce::Identifier oscillatorProperty (text::oscillator);
inline const juce::Identifier rootProperty (text::generatorRoot);
inline const juce::Identifier scaleProperty (text::generatorScale);
inline const juce::Identifier styleProperty (text::generatorStyle);
inline const juce::Identifier patternType (text::pattern);
inline const juce::Identifier stepType (text::step);
inline const juce::Identifier indexProperty (text::index);
inline const juce::Identifier noteProperty (text::note);
inline const juce::Identifier octaveProperty (text::octave);
inline const juce::Identifier activeProperty (text::active);
inline const juce::Identifier accentProperty (text::accent);
inline const juce::Identifier slideProperty (text::slide);
inline const juce::Identifier tieProperty (text::tie);
inline const juce::Identifier gateProperty (text::gate);
inline const juce::Identifier probabilityProperty (text::probability);
inline const juce::Identifier ratchetProperty (text::ratchet);

inline const juce::Identifier shapesType (text::shapes);
inline const juce::Identifier pointsProperty (text::points);
inline const juce::Identifier envelopeCurveType (text::envelopeCurve);
inline const juce::Identifier lfoCurveType (text::lfoCurve);

/** Points per drawn curve in a saved state. */
inline constexpr int numCurvePoints = 32;

/** "p0".."p31": the property of drawn-curve point j. */
inline const juce::Identifier& curvePointProperty (int j)
{
    static const auto names = []
    {
        std::array<juce::Identifier, numCurvePoints> made;
        for (int k = 0; k < numCurvePoints; ++k)
            made[(size_t) k] = juce::Identifier (text::curvePointPrefix + juce::String (k));
        return made;
    }();
    return names[(size_t) juce::jlimit (0, numCurvePoints - 1, j)];
}

inline const juce::Identifier dadorar1Type (text::dadorar1);
inline const juce::Identifier dadorar2Type (text::dadorar2);
inline const juce::Identifier pathProperty (text::path);

inline const juce::Identifier presetRootType (text::presetRoot);
inline const juce::Identifier pluginIdProperty (text::pluginIdProperty);
inline const juce::Identifier schemaVersionProperty (text::schemaVersionProperty);
inline const juce::Identifier pluginVersionProperty (text::pluginVersionProperty);
inline const juce::Identifier productNameProperty (text::productNameProperty);

//==============================================================================
/** Lanes a state holds; a lane entry naming another is skipped. */
inline constexpr int numLanes = 4;

/** Preset files: this extension (compared without regard to case), this
    instrument's "pluginId" (compared exactly) and its product name. */
inline constexpr const char* presetExtension = ".tarnwell";
inline constexpr const char* pluginId = "ORX58_TARN_WELL";
inline constexpr const char* productName = "KELSTRON";

/** The preset schema written, and the oldest read. Files of versions 2..8 had
    one running lane: after loading one, lanes 2..4 are stopped and cleared. */
inline constexpr int schemaVersion = 9;
inline constexpr int oldestSchemaVersion = 2;

} // namespace tarnwell::stateSchema
