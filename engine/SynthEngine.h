#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/BlockSettings.h"
#include "engine/DisplayFifo.h"
#include "engine/NoteInput.h"
#include "engine/ParameterChoices.h"
#include "engine/ParameterHandle.h"
#include "engine/dadorar/DadorarSampler.h"
#include "engine/effects/FxRack.h"
#include "engine/filters/MultimodeFilter.h"
#include "engine/modulation/ModulationMatrix.h"
#include "engine/oscillators/Oscillator.h"
#include "engine/sequencer/LaneClock.h"
#include "engine/voice/AccentEnvelope.h"
#include "engine/voice/AccentSweep.h"
#include "engine/voice/AccentVca.h"
#include "engine/voice/BodyFilter.h"
#include "engine/voice/CutoffFollowers.h"
#include "engine/voice/CutoffTargets.h"
#include "engine/voice/FilterMotion.h"
#include "engine/voice/FilterPair.h"
#include "engine/voice/GainRamps.h"
#include "engine/voice/OutputStage.h"
#include "engine/voice/PitchGlide.h"
#include "engine/voice/PreDrive.h"
#include "engine/voice/SourceMix.h"

namespace tarnwell
{
/** The whole sound engine of one plug-in instance: one monophonic voice of four
    oscillators and two sample layers through two multimode filters, the accent
    circuit, distortion, effects and a soft limiter, moved by the modulation
    matrix and played by MIDI and four step-sequencer lanes (lane k plays
    oscillator k). Held by value inside the processor, never copied. */
class SynthEngine
{
public:
    /** Resolves every parameter it reads from parameterSource (the values and
        ranges, and the source's change count when it keeps one, must outlive the
        engine; the source itself need not). Message thread. */
    explicit SynthEngine (const ParameterSource* parameterSource);
    ~SynthEngine();

    //==============================================================================
    /** Sets every member's rate (a rate below 1 is taken as 1), sizes the effects
        delay lines and resets. Never while a block renders. */
    void prepare (double newSampleRate, int blockSize);

    /** Returns everything that sounds to rest; patterns, curves and samples stay. */
    void reset();

    /** Renders one block into output channels 0 and 1. Audio thread. */
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, double hostBpm, bool hostPlaying);

    //==============================================================================
    /** Lane's pattern store; lane clamped to 0..3. */
    PatternStore& getPatternStore (int lane) noexcept;
    ModulationMatrix& getModulationMatrix() noexcept { return modulation; }
    DadorarSampler& getDadorarSampler (bool second) noexcept { return second ? dadorar2 : dadorar1; }
    /** Scope feed of oscillator 0..3 (A..D); clamped. */
    DisplayFifo& getOscillatorDisplayFifo (int oscillator) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }

    //==============================================================================
    /** Frequency of a (fractional) MIDI note: 440 x 2^((note - 69) / 12). */
    static float midiNoteToHz (float note) noexcept;

    /** The pre-filter drive curve. */
    static float preDriveShape (float drive, float condition, float x) noexcept;
    /** preDriveShape() of every sample of x, in place (four at a time where the
        processor allows; the same bits). */
    static void preDriveShapeRun (float* x, size_t length, float drive, float condition) noexcept;
    /** Post-filter saturation around a bias. */
    static float postFilterSaturate (float amount, float bias, float x) noexcept;
    /** Whether FX route r (1..6) covers oscillator m (0..3). */
    static bool fxRouteMatches (int route, int oscillator) noexcept;

    //==============================================================================
    using BlockSettings = tarnwell::BlockSettings;
    using LaneSettings = BlockSettings::LaneSettings;

    /** Settings of the last block (read by tests). */
    const BlockSettings& getBlockSettings() const noexcept { return settings; }
    /** Oscillator 0..3 (clamped), read-only. */
    const Oscillator& getOscillator (int k) const noexcept
    {
        return sources.oscillator ((size_t) std::clamp (k, 0, 3));
    }
    const AccentEnvelope& getAccentEnvelope() const noexcept { return accent; }
    /** Current step index of lane 0..3 (-1 while stopped). */
    int getLaneIndex (int k) const noexcept { return laneClock.lane ((size_t) std::clamp (k, 0, 3)).getIndex(); }
    bool isLaneGateOpen (int k) const noexcept { return laneClock.lane ((size_t) std::clamp (k, 0, 3)).isGateOpen(); }
    float getLastAccent() const noexcept { return lastAccent; }

    //==============================================================================
    /** How the engine spends a block in which nothing can sound: no note, no gate,
        no running lane, every envelope at rest and every tail below the silence
        level. `sleep` skips the block's audio work (the instrument's normal mode);
        `renderWhileResting` renders it all the same and `never` never rests (as
        before rest existed): tests compare the three. Not while a block renders. */
    enum class RestMode
    {
        sleep,
        renderWhileResting,
        never
    };
    void setRestMode (RestMode mode) noexcept { restMode = mode; }
    /** Whether the engine is at rest: the chain stood still over a silent block,
        and every further block in which nothing can sound is a rest block. */
    bool isResting() const noexcept { return resting; }
    /** Output level below which a block counts as silent (-160 dBFS). */
    static constexpr float silenceLevel = 1.0e-8f;

private:
    /** Hands the block's settings to the units that hold their own. */
    void applyUnitSettings (const BlockSettings& s);
    /** Those of the voice chain's own units: accent, cutoffs, body and motion. */
    void applyVoiceSettings (const BlockSettings& s) noexcept;
    using BlockMidi = NoteInput::BlockMidi;
    /** Applies, in order, every event of midi due at or before sample `position`. */
    void applyMidiUntil (BlockMidi& midi, int position, const BlockSettings& s);
    /** Plays a MIDI note: the glides of the oscillators without a lane, the
        accent, the sample layers, the gate and the modulation. */
    void noteOn (const NoteInput::Start& start, const BlockSettings& s);
    void handleNoteOff();
    /** A lane's step or ratchet on the voice: lane k's glide, the accent and the modulation. */
    void playLaneTick (size_t k, const SequencerLane::Tick& tick, const BlockSettings& s) noexcept;
    void releaseIfNoGate() noexcept;
    // Rendering, in stages over chunks of the block.
    /** Which units run in a block, worked out with its settings: the
        oscillators that are heard, directly or through a routed slot (the
        others only keep their phases running), the effect slots that run on
        the oscillators, and whether the post chain does anything. */
    struct RenderConstants
    {
        SourceMix::Routing sources;
        bool postFxRuns = false;
    };
    struct Chunk;
    /** Renders the block in chunks, each MIDI event of midi applied at its own sample. */
    void render (juce::AudioBuffer<float>& buffer, const BlockSettings& s, bool hostPlaying, BlockMidi& midi) noexcept;
    RenderConstants renderConstants (const BlockSettings& s) const noexcept;
    /** Lanes, gates, glides, oscillators, sample layers, the accent circuit and
        the cutoffs, up to the filter inputs. */
    void renderSources (Chunk& chunk, const BlockSettings& s, const RenderConstants& sharedConstants,
                        bool hostPlaying) noexcept;
    /** The filter pair over the chunk's filter input and cutoffs. */
    void renderFilters (Chunk& chunk) noexcept;
    /** The output stage over the chunk, written to the outputs at offset;
        returns whether a non-finite sample was caught. */
    bool renderOutput (const Chunk& chunk, const BlockSettings& s, const RenderConstants& constants, float* outLeft,
                       float* outRight, int offset) noexcept;
    /** The body filter over the chunk's filter input. */
    void renderBody (Chunk& chunk) noexcept;
    void advanceGlides() noexcept;
    /** The sources stage's first pass: lanes, gates, glides, the oscillators'
        frequencies and gates, the accent circuit and the cutoffs' exponents. */
    void advanceControls (Chunk& chunk, const BlockSettings& s, bool hostPlaying) noexcept;
    /** The oscillators' frequencies from the glides' pitches, where a pitch moved. */
    void updateFrequencies (Chunk& chunk, const BlockSettings& s) noexcept;
    /** The cutoffs following their targets over the chunk. */
    void followCutoffs (Chunk& chunk, const BlockSettings& s) noexcept;
    void resetRuntime() noexcept;
    /** The block's gain-type values, where the gain ramps glide to. */
    GainRamps::Values currentGains (const BlockSettings& s) const noexcept;
    // Per-block settings, re-read only when a parameter, a modulation offset or
    // the tempo has changed (BlockSettingsReader).
    void refreshBlockSettings (BlockSettings& s, double hostBpm);
    void refreshRenderConstants (const BlockSettings& s) noexcept;
    // Rest (SynthEngineRest.cpp).
    /** The rest points of every unit that moves while the chain settles on
        silence, and the engine's own voice values: when each unit still stands
        where it stood (see SynthEngineRest.cpp), rendering on would change nothing. */
    struct RestSnapshot
    {
        FilterPair::RestPoint filters;
        AccentEnvelope::RestPoint accent;
        std::array<PitchGlide::RestPoint, 4> glides;
        AccentSweep::RestPoint sweep;
        BodyFilter::RestPoint body;
        OutputStage::RestPoint output;
        CutoffFollowers::RestPoint cutoffs;
        std::array<float, 5> voice;
    };
    void forgetRest() noexcept;
    bool nothingCanSound (const BlockSettings& s, bool hostPlaying) const noexcept;
    void flushTinyTails() noexcept;
    /** Records where every unit of the chain stands. */
    void markRestPoints (RestSnapshot& snapshot) const noexcept;
    /** Asks every unit whether it still stands where snapshot recorded it. */
    bool chainStandsStill (const RestSnapshot& snapshot) const noexcept;
    /** The engine's own values that move with a note, in a fixed order. */
    std::array<float, 5> voiceValues() const noexcept;
    /** Renders a block in which nothing can sound, resting when it may; false when the block needs render(). */
    bool renderQuietBlock (juce::AudioBuffer<float>& buffer, const BlockSettings& s, bool hostPlaying,
                           BlockMidi& midi) noexcept;
    void sleepThrough (juce::AudioBuffer<float>& buffer, const BlockSettings& s) noexcept;
    /** The oscillators' glides, phases and routed effect slots run on through a rest. */
    void sleepOscillators (int numSamples, const BlockSettings& s, const RenderConstants& constants) noexcept;
    /** One routed or gliding oscillator through a rest, sample by sample. */
    void sleepOscillator (size_t m, int numSamples, const BlockSettings& s, const RenderConstants& constants) noexcept;
    float restFrequencyOf (size_t m, float pitch) noexcept;
    void settleIdleChain();
    void resetTimeline() noexcept;
    void recoverFromNonFiniteState() noexcept;

    //==============================================================================
    const ParameterSource* parameters;
    AccentEnvelope accent;
    FilterPair filters;
    OutputStage output;
    LaneClock laneClock;
    NoteInput noteInput;
    DadorarSampler dadorar1, dadorar2;
    SourceMix sources{ dadorar1, dadorar2 };
    ModulationMatrix modulation;

    BlockSettingsReader settingsReader;
    BlockSettings settings;
    /** Whether this block kept the settings of the block before. */
    bool settingsHeld = false;

    // The block's render constants, worked out with the settings.
    RenderConstants blockConstants;

    GainRamps gainRamps;

    // Rest: whether this block rests, how long the output has been silent, and
    // the state a quiet block started from.
    RestMode restMode = RestMode::sleep;
    bool resting = false;
    int64_t quietSamples = 0;
    std::unique_ptr<RestSnapshot> restSnapshot;

    //==============================================================================
    // Run-time state.
    double sampleRate = 44100.0;
    float keyNote = 36.0f, midiNote = 36.0f;
    // The oscillators' frequencies at rest and the pitches they were worked out
    // from: a resting pitch holds still from block to block.
    std::array<float, 4> restPitch{}, restFrequency{};
    std::array<bool, 4> restFrequencyKnown{};
    std::array<PitchGlide, 4> glides;
    float midiLevel = 0.0f, midiLevelTarget = 0.0f;
    float lastAccent = 0.0f;
    AccentSweep accentSweep;
    AccentVca accentVca;
    CutoffTargets cutoffTargets;
    BodyFilter body;
    FilterMotion filterMotion;
    CutoffFollowers cutoffFollowers;
    bool gateHeld = false;

    // Whether the chain settles after prepare (no lane runs), and the level the
    // sample layers play at.
    bool settlingIdle = false;
    float dadorarGain = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthEngine)
};

} // namespace tarnwell
