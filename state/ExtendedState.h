#pragma once

#include <array>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/SynthEngine.h"

namespace tarnwell
{
/** Type of the parameter state and of every saved state's root. */
inline constexpr const char* stateType = "TarnwellState";

/** The engine objects whose contents an extended state carries besides the
    parameters, borrowed: the four lanes' pattern stores, the modulation matrix
    (drawn curves) and the two sample layers. The preset manager holds exactly
    these; the host state takes them from the engine. */
struct ExtendedStateObjects
{
    std::array<PatternStore*, 4> lanes{};
    ModulationMatrix* modulation = nullptr;
    DadorarSampler* dadorar1 = nullptr;
    DadorarSampler* dadorar2 = nullptr;

    /** The engine's own objects. */
    static ExtendedStateObjects of (SynthEngine& engine) noexcept;
};

/** Extends a deep copy of the parameter state with the four lanes
    ("SequencersState"), the drawn curves ("ModulationShapeState") and the two
    sample paths ("Dadorar1State", "Dadorar2State"). Used by the host state and
    the preset files. Caller's thread; takes no lock. Every object must be set. */
juce::ValueTree buildExtendedState (juce::ValueTree parameterStateCopy, const ExtendedStateObjects& objects);

/** buildExtendedState with the engine's own objects. */
juce::ValueTree buildExtendedState (juce::ValueTree parameterStateCopy, SynthEngine& engine);

/** Applies an extended state: lanes, curves, sample layers, then the parameters.
    Content is never refused: missing parts keep what the instrument has, values
    out of range are clamped, entries naming a lane, memory or step the
    instrument does not have are skipped, a parameter value that is not a
    finite number counts as absent (the parameter takes its default). The live
    parameter tree ends up with type "TarnwellState" and exactly one "PARAM"
    child with an id and a finite value in range per parameter. Caller's
    thread; the parameter swap takes the tree's own lock. */
void applyExtendedState (juce::ValueTree state, const ExtendedStateObjects& objects,
                         juce::AudioProcessorValueTreeState& parameters);

/** applyExtendedState with the engine's own objects. */
void applyExtendedState (juce::ValueTree state, SynthEngine& engine, juce::AudioProcessorValueTreeState& parameters);

/** Writes the host state chunk for the processor's parameters and engine; leaves
    destData unchanged when no state can be made (never throws). */
void writeStateChunk (juce::MemoryBlock& destData, juce::AudioProcessorValueTreeState& parameters, SynthEngine& engine);

/** Reads a host state chunk; anything malformed is ignored (never throws). */
void readStateChunk (const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& parameters,
                     SynthEngine& engine);

} // namespace tarnwell
