#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/ExtendedState.h"

namespace tarnwell
{
/**
    Every preset operation changes the instrument through this object: parameter
    writes by ID from plain values, neutral effects and modulation sections, the
    INIT patch, the 200 factory presets and the user preset files.

    It owns nothing and keeps no state of its own: the borrowed parameter tree
    and the engine objects a preset file carries besides the parameters (the
    pattern stores of lanes 0..3, the modulation matrix, sample layers 1 and 2),
    set once by the processor after its engine exists.
    Parameter values reach the audio thread through the framework's atomic
    parameter values; step words and curve points are written as single 32-bit
    stores while the audio thread may read them. No lock is taken apart from the
    parameter tree's own around the copy and the swap of its state.

    Message thread only.
*/
class PresetManager
{
public:
    /** Extension of preset files, compared without regard to case. */
    static constexpr const char* fileExtension = stateSchema::presetExtension;
    /** Root element of a preset file. */
    static constexpr const char* fileRootType = stateSchema::text::presetRoot;
    /** Identifies this instrument in a preset file's "pluginId"; compared exactly. */
    static constexpr const char* pluginId = stateSchema::pluginId;
    /** The format written; files of versions 2..9 are read. */
    static constexpr int schemaVersion = stateSchema::schemaVersion;
    static constexpr int oldestSchemaVersion = stateSchema::oldestSchemaVersion;

    /** Borrows the parameter tree and the engine objects. Called once by the
        processor's constructor; every object must be set and outlive the manager. */
    void connect (juce::AudioProcessorValueTreeState& parameterTree,
                  const ExtendedStateObjects& engineObjects) noexcept;

    //==============================================================================
    /** Sets a parameter from a plain value: snapped to a legal value of its range
        (clamped, and rounded to its interval for stepped, choice, integer and
        switch parameters), normalised and set with setValueNotifyingHost, without
        a change gesture. An ID that no parameter has, and a value that is not a
        finite number, change nothing. */
    void setParameterValue (const juce::String& parameterId, float plainValue);

    /** Writes the eight parameters of one effects slot (slot clamped to 0..3):
        on, program clamped to 0..99, route ALL, A..D and mix each clamped to 0..1. */
    void setFxSlot (int slot, bool on, int program, float a, float b, float c, float d, float mix);

    /** All four effects slots off with program 0, A 0.5, B 0.35, C 0.55, D 0.5,
        mix 0 (the layout's defaults, mix silent). */
    void resetFxRack();

    /** Every envelope and LFO back to its layout default, its drawn curve to the
        default shape and its four routes to OFF with amount 0. */
    void resetModulation();

    /** The INIT patch: neutral modulation and effects, every step of every lane
        the default step (root key, scale and style stay), both sample layers
        emptied, and the oscillator, lane, macro, sample-layer, filter and output
        writes that leave the instrument silent and stopped. Parameters the patch
        does not list keep their values (sources, wavetables, filter 2 and
        distortion settings, quality ...). */
    void loadInitPatch();

    /** Index 0 or below: the INIT patch. 1..200 (above 200 counts as 200): that
        factory preset, built by formula on the neutral modulation and effects
        sections; lanes' patterns and the sample files stay. */
    void applyFactoryPreset (int index);

    /** The 201 preset-box names: "000  INIT", then "001  PURE ACID - Clean Saw"
        .. "200  FILTER FX PEAK - Full Vantor Showcase". Needs no connection. */
    static juce::StringArray getFactoryPresetNames();

    //==============================================================================
    /** Writes the whole instrument (parameters, lanes, drawn curves, sample paths)
        as a preset file. A target without the ".tarnwell" extension gets it in
        place of its own; a missing folder is created. The text goes to a hidden
        temporary file beside the target which replaces the target only once it
        is completely written and flushed, so a failed save (full disk, no
        permission) leaves any previous file untouched and no temporary file
        behind; the new file keeps the replaced one's permission bits. A
        symbolic link at the target is followed and the file it names is
        written (the link stays); a folder or a read-only file at the target is
        reported, never replaced. A state holding more than the instrument
        knows (restored from outside) is saved without that surplus when it
        would otherwise be too large to load again. Returns true with error
        empty, or false with error set: the failure's head and path, then on
        a line of its own the reason in plain words ("The disk is full."). */
    bool savePresetFile (const juce::File& target, juce::String& error);

    /** Reads and applies a preset file of schema version 2..9. Every check is made
        before anything changes (a folder, a special file and an unreadable file
        each get their own text): a regular file with the ".tarnwell" extension of
        at most maxStateBytes, well-formed UTF-8 XML nested at most
        maxStateXmlDepth deep with no document type, entity
        declaration or processing instruction, root "ORX58TarnwellPreset", "pluginId"
        "ORX58_TARN_WELL", a supported "schemaVersion", and a first child of type
        "TarnwellState". Then lanes, curves, sample layers and parameters are
        applied; a file older than version 9 also stops and clears lanes 2..4.
        Returns true with error empty, or false with error set and the instrument
        unchanged. */
    bool loadPresetFile (const juce::File& file, juce::String& error);

private:
    bool isConnected() const noexcept;
    void clearLane (PatternStore* lane) noexcept;

    // The INIT patch's parameter writes, section by section.
    void writeInitOscillators();
    void writeInitLanes();
    void writeInitSampleLayers();
    void writeInitFilterAndOutput();

    juce::AudioProcessorValueTreeState* parameters = nullptr;
    ExtendedStateObjects objects;
};

} // namespace tarnwell
