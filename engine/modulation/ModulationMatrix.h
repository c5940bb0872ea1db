#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include <juce_core/juce_core.h>

#include "engine/ParameterChoices.h"
#include "engine/ParameterHandle.h"

#include "engine/modulation/ModulationDestinations.h"

namespace tarnwell
{
/** Shapes a classic envelope's value for routing. value is clamped to 0..1 and curve to -1..1 (a value or curve
    that is not a finite number counts as 0). |curve| < 1e-4 returns the value unchanged; otherwise, with
    k = 1 + 4 |curve|, curve > 0 gives value^k (slow start) and curve < 0 gives 1 - (1 - value)^k (fast start).
    Any thread. */
float applyEnvelopeCurve (float value, float curve) noexcept;

/** The tempo in BPM that tempo-synced LFOs run at for a host tempo: above 1 clamped to 20..400; 1 or less, or
    NaN, 120. The engine's LFOs and the editor's LFO preview both use it, so the preview moves at
    the speed that is heard. Any thread. */
double syncedLfoTempo (double hostBpm) noexcept;

//==============================================================================
/**
    The instrument's five modulation envelopes and five LFOs, their drawn 32-point curves and the routing of
    their four routes each into the 111 modulation destinations.

    Modulation is block-rate: updateSources() steps every source sample by sample through the block and routes
    the values they hold at its end once, so the offsets stay fixed for the block the engine then renders.
    The envelopes are linear ADSRs (exponential release with a linear floor) or, in draw mode, a smoothstep walk
    through the envelope's drawn curve. The LFOs run eight shapes, free or tempo-synced; the random shapes
    draw from one xorshift32 generator (shifts 13, 17, 5) per LFO with a fixed seed, so a reset always replays
    the same sequence.

    The sources read their settings from the parameter tree through raw-value pointers resolved once at
    construction. Curve points, destination offsets, display offsets and modulated flags are relaxed atomics:
    the message thread writes curve points and reads offsets and flags while the audio thread runs, without a
    lock. A block may therefore see a curve half old and half new, and the editor may see offsets of two
    different blocks side by side.
*/
class ModulationMatrix
{
public:
    static constexpr int numEnvelopes = 5;
    static constexpr int numLfos = 5;
    static constexpr int numRoutesPerSource = 4;
    static constexpr int numCurvePoints = 32;
    static constexpr int numLfoShapes = (int) choiceCount<LfoShape>();
    static constexpr int numSyncDivisions = 14;
    /** Offsets and flags are held in arrays of this size, of which numModulationDestinations are used. */
    static constexpr int destinationCapacity = 128;

    /** Seed of every LFO's random generator at construction; reset() mixes in the LFO's number. */
    static constexpr std::uint32_t baseRandomSeed = 0x6D2B79F5u;

    /** LFO sync division index to its length in beats: 4/1, 2/1, 1/1, 1/2, 1/4, 1/8, 1/16, 1/32, then dotted
        1/4, 1/8, 1/16 (x 1.5) and triplet 1/4, 1/8, 1/16 (x 2/3). */
    static constexpr std::array<float, numSyncDivisions> lfoSyncBeats{
        16.0f, 8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 1.5f, 0.75f, 0.375f, 2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 6.0f
    };

    /** Envelope stage; in draw mode `sustain` also means "walking the drawn curve". */
    enum Stage
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    /** Running state of one envelope. Audio thread only. */
    struct EnvelopeState
    {
        int stage = idle;
        float value = 0.0f;        // 0..1
        float drawPosition = 0.0f; // 0..1 along the drawn curve
        bool gate = false;         // a note is held
    };

    /** What a classic envelope adds or takes per sample in each stage, and its sustain level. */
    struct EnvelopeSteps
    {
        float attack = 0.0f, decay = 0.0f, release = 0.0f, sustainLevel = 0.0f;
    };

    /** Running state of one LFO. Audio thread only. */
    struct LfoState
    {
        float phase = 0.0f;         // 0..1
        float value = 0.0f;         // the block's output, -1..1
        float fadeGain = 1.0f;      // 0..1, rises after a retrigger
        float randomCurrent = 0.0f; // -1..1, the random shapes' held value
        float randomTarget = 0.0f;  // -1..1, the value the smooth random shape ramps to
        std::uint32_t seed = baseRandomSeed;
    };

    //==============================================================================
    /** Resolves every parameter the sources and routes read, once. A parameter the source lacks (or a null
        source) reads as absent: 0 before the clamps below. Message thread. */
    explicit ModulationMatrix (const ParameterSource* parameterSource);
    ~ModulationMatrix();

    /** Sets the rate in Hz (below 1, or not a number, taken as 1), then reset(). Engine prepare. */
    void prepare (double newSampleRate) noexcept;

    /** Zeroes offsets, display offsets and flags, idles every envelope and restarts every LFO with its own
        seed (0x6D2B79F5 XOR (k + 1) x 0x9E3779B9 for LFO k) and its first two random draws. The curves stay.
        Engine prepare and reset. */
    void reset() noexcept;

    double getSampleRate() const noexcept { return sampleRate; }

    //==============================================================================
    /** A note starts: every envelope's gate opens; an envelope restarts its attack (from the value it stands at)
        when its retrigger switch is on, the note is not legato, or it is idle or releasing. Every LFO whose
        retrigger switch is on restarts at phase 0 with its fade-in from 0. Audio thread. */
    void noteOn (bool legato) noexcept;

    /** No gate remains: every envelope's gate closes and every envelope that is not idle releases.
        Audio thread. */
    void releaseAll() noexcept;

    /** Steps every source through numSamples samples (negative counts as 0), then computeRouting().
        hostBpm drives the synced LFOs through syncedLfoTempo(). Audio thread, once at the start of every block. */
    void updateSources (int numSamples, double hostBpm) noexcept;

    /** Sums the four routes of every source into one offset per destination, clamped to -1..1, and sets the
        modulated flags. Classic envelopes are routed through their curve, drawn envelopes raw, LFOs at half
        depth. Audio thread; the last step of updateSources(). */
    void computeRouting() noexcept;

    /** The LFO waveform of shape (0..7; anything else is a sine) at phase (its fractional part is used; not a
        number counts as 0), with the random values of state and the drawn curve of lfo (clamped 0..4).
        Result -1..1. Audio thread (any thread may call it: the drawn curve is read with relaxed loads). */
    float evaluateLfoShape (int lfo, int shape, float phase, const LfoState& state) const noexcept;

    //==============================================================================
    /** Offset of destination index (0..110) in normalised units, -1..1; 0 outside the table. Audio thread. */
    float getDestinationOffset (int index) const noexcept
    {
        return isPositiveAndBelow (index) ? destinationOffsets[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
    }

    /** True when no route is on, so every offset is 0 (the last updateSources() found none). Audio thread. */
    bool areAllOffsetsZero() const noexcept { return offsetsAtZero; }

    /** The editor's copy of destination index's offset, -1..1; 0 outside the table. Any thread. */
    float getDisplayOffset (int index) const noexcept
    {
        return isPositiveAndBelow (index) ? displayOffsets[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
    }

    /** The value range of destination index (0..110), resolved at construction; nullptr outside the table
        or when the source lacks it. Any thread. */
    const juce::NormalisableRange<float>* getDestinationRange (int index) const noexcept
    {
        return isPositiveAndBelow (index) ? destinationRanges[(size_t) index] : nullptr;
    }

    /** True when some route with |amount| > 5e-4 targets the destination whose parameter ID is id; false for a
        null id or an id that is no destination. Any thread (the editor's timer). */
    bool isDestinationModulated (const char* id) const noexcept;

    /** plainValue of destination id, snapped to its parameter's legal values and normalised, plus the current
        display offset, clamped to 0..1; 0 for a null id, an id that is no destination or a missing parameter.
        Message thread (knob modulation rings, wavetable display). */
    float getModulatedProportion (const char* id, float plainValue) const noexcept;

    /** A copy of envelope index's running state (index clamped 0..4). Audio thread (and tests). */
    EnvelopeState getEnvelopeState (int index) const noexcept { return envelopes[(size_t) clampSource (index)]; }

    /** A copy of LFO index's running state (index clamped 0..4). Audio thread (and tests). */
    LfoState getLfoState (int index) const noexcept;

    //==============================================================================
    // Drawn curves. Envelope and LFO indexes are clamped to 0..4, point indexes to 0..31. Every point write is
    // one relaxed 32-bit atomic store; any thread (the curve editors and the state code on the message thread,
    // the host's thread for state restore) while the audio thread reads.

    /** Envelope index's curve := the default shape: rise to 1 over the first 16 %, fall to 0.58 by 42 %,
        hold to 76 %, fall to 0 at the end. */
    void setDefaultEnvelopeCurve (int index) noexcept;

    /** LFO index's curve := one sine cycle, points 0 and 31 at 0. */
    void setDefaultLfoCurve (int index) noexcept;

    /** The default curves for all five envelopes and all five LFOs. */
    void resetAllCurves() noexcept;

    /** All 32 points of envelope index's curve := 0. */
    void clearEnvelopeCurve (int index) noexcept;

    /** All 32 points of LFO index's curve := 0. */
    void clearLfoCurve (int index) noexcept;

    /** Point of envelope index's curve, 0..1. */
    float getEnvelopeCurvePoint (int index, int point) const noexcept;

    /** Point of LFO index's curve, -1..1. */
    float getLfoCurvePoint (int index, int point) const noexcept;

    /** Point of envelope index's curve := value clamped 0..1. A value that is not a number is ignored (the
        point keeps its value). */
    void setEnvelopeCurvePoint (int index, int point, float value) noexcept;

    /** Point of LFO index's curve := value clamped -1..1. A value that is not a number is ignored. */
    void setLfoCurvePoint (int index, int point, float value) noexcept;

    /** Envelope index's curve at position (clamped 0..1; not a number counts as 0): smoothstep between the two
        neighbouring points, holding point 31 at the end. Result 0..1. */
    float evaluateEnvelopeCurve (int index, float position) const noexcept;

    /** LFO index's curve at phase (its fractional part; not a number counts as 0): smoothstep between
        neighbouring points, point 31 leading back to point 0. Result -1..1. */
    float evaluateLfoCurve (int index, float phase) const noexcept;

private:
    //==============================================================================
    using Curve = std::array<std::atomic<float>, numCurvePoints>;

    /** Raw-value pointers of one envelope's parameters; null where the tree lacks the parameter. */
    struct EnvelopeParameters
    {
        std::atomic<float>* attack = nullptr;
        std::atomic<float>* decay = nullptr;
        std::atomic<float>* sustain = nullptr;
        std::atomic<float>* release = nullptr;
        std::atomic<float>* curve = nullptr;
        std::atomic<float>* retrigger = nullptr;
        std::atomic<float>* drawMode = nullptr;
        std::atomic<float>* drawTime = nullptr;
        std::atomic<float>* drawLoop = nullptr;
        std::array<std::atomic<float>*, numRoutesPerSource> destination{};
        std::array<std::atomic<float>*, numRoutesPerSource> amount{};
    };

    /** Raw-value pointers of one LFO's parameters; null where the tree lacks the parameter. */
    struct LfoParameters
    {
        std::atomic<float>* rate = nullptr;
        std::atomic<float>* sync = nullptr;
        std::atomic<float>* division = nullptr;
        std::atomic<float>* shape = nullptr;
        std::atomic<float>* phase = nullptr;
        std::atomic<float>* fade = nullptr;
        std::atomic<float>* retrigger = nullptr;
        std::array<std::atomic<float>*, numRoutesPerSource> destination{};
        std::array<std::atomic<float>*, numRoutesPerSource> amount{};
    };

    static bool isPositiveAndBelow (int index) noexcept { return index >= 0 && index < numModulationDestinations; }
    static int clampSource (int index) noexcept { return juce::jlimit (0, numEnvelopes - 1, index); }
    static int clampPoint (int point) noexcept { return juce::jlimit (0, numCurvePoints - 1, point); }

    static constexpr int numRoutes = (numEnvelopes + numLfos) * numRoutesPerSource;
    /** The table index + 1 (1..111) each route targets, 0 where it is off: the envelopes' routes, then the LFOs'.
        Returns whether any route targets a destination. */
    bool readRouteTargets (std::array<int, numRoutes>& targets) const noexcept;
    /** Steps every envelope through the block. */
    void stepEnvelopes (int numSamples, float dt) noexcept;
    /** Reads classic envelope index's steps; false when it stands still through the block (its value then set). */
    bool readEnvelopeSteps (int index, int numSamples, float dt, EnvelopeSteps& steps) noexcept;
    void stepDrawnEnvelope (int index, int numSamples, float dt) noexcept;
    /** Reads every LFO's rate, shape, fade and phase offset into lfoSetups. */
    void readLfoSetups (float dt, float bpm) noexcept;
    /** Steps the five LFOs side by side through the block. */
    void stepLfos (int numSamples) noexcept;
    /** The LFOs' phases, increments and fades as stepLfos() runs them, one lane each. */
    struct LfoLanes;
    /** Fills lanes from the LFOs and their setups (setting the gain of an LFO without a fade to 1 when the block
        has samples). */
    void loadLfoLanes (int numSamples, LfoLanes& lanes) noexcept;
    /** Runs lanes through the block, wrapping the phases that reach 1. */
    void runLfoLanes (int numSamples, LfoLanes& lanes) noexcept;
    /** computeRouting() on the route targets last read. */
    void routeSources() noexcept;
    /** Sets every offset, display offset and flag to 0, unless they hold 0 already. */
    void zeroOffsets() noexcept;
    /** Adds every routed envelope's (curved) value to the sums of its targets. */
    void addEnvelopeRoutes (std::array<float, destinationCapacity>& sums,
                            std::array<bool, numModulationDestinations>& flags) const noexcept;
    /** Adds every routed LFO's value to the sums of its targets, working the value out when not known yet. */
    void addLfoRoutes (std::array<float, destinationCapacity>& sums,
                       std::array<bool, numModulationDestinations>& flags) noexcept;
    /** Stores the clamped sums as the offsets and display offsets, and the flags. */
    void publishOffsets (const std::array<float, destinationCapacity>& sums,
                         const std::array<bool, numModulationDestinations>& flags) noexcept;
    void findEnvelopeParameters (const ParameterSource* parameters) noexcept;
    void findLfoParameters (const ParameterSource* parameters) noexcept;
    /** Wraps the phases of the LFOs whose bit is set in wrapped (as stepLfos() holds them). */
    void wrapLfoPhases (int wrapped, float* phases, const std::array<bool, numLfos>& randomShape) noexcept;
    /** LFO index's output for the phase and fade it stands at, with the shape and phase offset of its last step. */
    float lfoValue (size_t index, const LfoState& state) const noexcept;
    void addRoutes (const int* targets, const std::array<std::atomic<float>*, numRoutesPerSource>& amounts,
                    float source, std::array<float, destinationCapacity>& sums,
                    std::array<bool, numModulationDestinations>& flags) const noexcept;

    //==============================================================================
    double sampleRate = 44100.0;
    std::array<EnvelopeState, numEnvelopes> envelopes{};
    std::array<LfoState, numLfos> lfos{};
    /** What an LFO's step reads from its parameters. */
    struct LfoSetup
    {
        int shape = 0;
        float increment = 0.0f, fadeStep = 0.0f, phaseOffset = 0.0f;
        bool fades = false, randomShape = false;
    };

    // Each LFO's setup as its last step read it. Its value is worked out only when a route reads it (or
    // getLfoState() asks): an LFO that feeds nothing moves its phase and fade, nothing more.
    std::array<LfoSetup, numLfos> lfoSetups{};
    std::array<bool, numLfos> lfoValueKnown{ true, true, true, true, true };

    // The draw switches, LFO setups and route targets are read again only when the source's change count
    // (nullptr when it keeps none: then every block), the tempo or the rate has moved.
    const std::atomic<std::uint32_t>* changeCount = nullptr;
    std::uint32_t settingsCount = 0;
    float settingsBpm = 0.0f;
    bool settingsRead = false;
    std::array<bool, numEnvelopes> drawModes{};
    std::array<int, numRoutes> routeTargets{};
    bool routesOn = false;
    std::array<Curve, numEnvelopes> envelopeCurves;
    std::array<Curve, numLfos> lfoCurves;
    std::array<std::atomic<float>, destinationCapacity> destinationOffsets;
    std::array<std::atomic<float>, destinationCapacity> displayOffsets;
    std::array<std::atomic<bool>, destinationCapacity> destinationModulated;
    bool offsetsAtZero = false; // every offset, display offset and flag holds 0 (audio thread)

    std::array<EnvelopeParameters, numEnvelopes> envelopeParameters{};
    std::array<LfoParameters, numLfos> lfoParameters{};
    std::array<const juce::NormalisableRange<float>*, numModulationDestinations> destinationRanges{};

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
    static_assert (numEnvelopes == numLfos, "clampSource serves both kinds of source");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationMatrix)
};

} // namespace tarnwell
