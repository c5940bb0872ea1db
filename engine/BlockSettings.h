#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/ParameterChoices.h"
#include "engine/ParameterTable.h"
#include "engine/dadorar/DadorarSampler.h"
#include "engine/effects/FxRack.h"
#include "engine/modulation/ModulationMatrix.h"
#include "engine/sequencer/SequencerLane.h"

namespace tarnwell
{
/** What one block plays with: every parameter the engine reads, read once,
    after the modulation sources have moved and before anything changes, with the
    macros and clamps applied and the per-block factors derived. */
struct BlockSettings
{
    using LaneSettings = SequencerLane::Settings;

    /** What an oscillator plays: its source and its unison. */
    struct OscillatorSource
    {
        int waveform = 0, wavetable = 0, extraVoices = 0;
        float morph = 0.0f, detune = 0.0f, spread = 0.0f;
    };

    /** The filter settings that go to the filter units, not to the sample loop. */
    struct FilterUnitSettings
    {
        int model1 = 0, model2 = 3, oversampling = 2;
        float trim = 0.0f;
    };

    struct DistortionSettings
    {
        int type = 1;
        bool on = true;
        float drive = 0.0f, mix = 0.0f, levelDecibels = 0.0f, tone = 0.62f;
    };

    /** Decay times in seconds, the stack and the accent's share of the VCA. */
    struct AccentCircuitSettings
    {
        float decay = 0.32f, accentDecay = 0.2f, stack = 0.72f, vca = 0.62f;
    };

    std::array<LaneSettings, 4> lanes;
    std::array<float, 4> tune{}, glide{}, pitchOffset{}, level{};
    std::array<bool, 4> oscOn{};
    std::array<OscillatorSource, 4> sources{};
    std::array<DadorarSettings, 2> dadorar{};
    FilterUnitSettings filterUnits;
    DistortionSettings distortion;
    AccentCircuitSettings accentCircuit;
    float masterTune = 0.0f;
    float acid = 0.0f, driveMacro = 0.0f, tension = 0.0f, space = 0.0f;
    float cutoff = 850.0f, resonance = 0.0f, envMod = 0.0f, accentAmount = 0.0f, filterDrive = 0.0f;
    float keyTrack = 0.0f, character = 0.5f, preDrive = 0.0f, body = 0.0f, condition = 0.18f;
    bool filter2On = false;
    FilterRouting routing = FilterRouting::serial;
    float filter2Cutoff = 2400.0f, filter2Resonance = 0.0f, filter2Drive = 0.0f, filter2Mix = 1.0f;
    int motionRate = 2;
    MotionShape motionShape = MotionShape::triangle;
    MotionTarget motionTarget = MotionTarget::both;
    float motionDepth = 0.0f, filter2EnvAmount = 0.0f, filter2KeyTrack = 0.0f;
    float accentToCutoff = 0.0f, accentToDrive = 0.0f, postFilterSat = 0.0f, asymmetry = 0.0f;
    float outputGain = 1.0f;
    bool limiterOn = true;
    double fxTempo = 120.0;
    std::array<FxSlotSettings, 4> fx{};
    std::array<int, 4> fxRoute{};
    std::array<FxSlotSettings, 4> postFx{};
    float norm = 0.8f;
    float levelUp = 0.0f, levelDown = 0.0f, levelAccentDown = 0.0f;
};

/** Reads the engine's parameters into BlockSettings once per block, and tells
    when a block may keep the settings of the block before: its parameter
    values, modulation offsets and host tempo all as they were then. The engine
    owns one and hands what it reads to its units. */
class BlockSettingsReader
{
public:
    /** Resolves every parameter from parameterSource (see ParameterTable) and
        reads the modulation offsets of modulation. Message thread. */
    BlockSettingsReader (const ParameterSource& parameterSource, const ModulationMatrix& modulation);

    /** The rate the lane steps and the level factors are worked out at; the
        next block reads every setting again. */
    void prepare (double newSampleRate) noexcept;

    /** The next block reads every setting again, whatever it finds unchanged. */
    void reset() noexcept { stale = true; }

    /** Whether the settings last read still hold: no parameter value, no
        modulation offset and not the host tempo has changed since, and no reset
        came between. Call once a block, after the modulation sources have
        moved; it takes note of what it compared. Audio thread. */
    bool inputsUnchanged (double hostBpm) noexcept;

    /** Reads every setting of the block into s; changes no unit. Audio thread. */
    void read (BlockSettings& s, double hostBpm) noexcept;

    /** A parameter's plain value plus its modulation offset (applied in the
        parameter's normalised space, snapped to a legal value). Audio thread. */
    float getModulatedValue (const ParameterTable::Entry& p) const noexcept;

private:
    float value (ParameterKey key) const noexcept { return getModulatedValue (table[key]); }
    bool isOn (ParameterKey key) const noexcept { return value (key) > 0.5f; }
    int index (ParameterKey key) const noexcept { return (int) value (key); }

    void readLaneSettings (BlockSettings& s, double hostBpm) const noexcept;
    void readVoiceSettings (BlockSettings& s) const noexcept;
    void readSourceSettings (BlockSettings& s) const noexcept;
    void readDadorarSettings (size_t layer, DadorarSettings& d) const noexcept;
    void readOutputSettings (BlockSettings& s) const noexcept;
    void deriveBlockFactors (BlockSettings& s, double hostBpm) const noexcept;
    bool parameterValuesUnchanged() noexcept;
    bool offsetsUnchanged() noexcept;

    const ModulationMatrix& modulation;
    ParameterTable table;
    double sampleRate = 44100.0;

    // The raw values, offsets and tempo the settings were last read with. The
    // values are those of every parameter the settings read (all but the
    // modulation sources'), in the order of the parameter list.
    std::array<const std::atomic<float>*, (size_t) numParameters> watchedValues{};
    size_t numWatched = 0;
    std::array<float, (size_t) numParameters> lastValues{};
    /** The source's count of parameter changes (nullptr when it keeps none) and
        its reading when lastValues was last gathered. */
    const std::atomic<uint32_t>* changeCount = nullptr;
    uint32_t lastChangeCount = 0;
    bool changeCountRead = false;
    std::array<float, ModulationMatrix::destinationCapacity> lastOffsets{};
    bool lastOffsetsZero = false;
    double lastBpm = 0.0;
    bool stale = true;
};

} // namespace tarnwell
