#pragma once

#include <array>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/SynthEngine.h"
#include "state/StateSchema.h"

namespace tarnwell
{
/** The engine objects whose contents an extended state carries besides the
    parameters, borrowed: the four lanes' pattern stores, the modulation matrix
    (drawn curves) and the two sample layers. The preset manager holds exactly
    these; the host state takes them from the engine. */
struct ExtendedStateObjects
{
    std::array<PatternStore*, stateSchema::numLanes> lanes{};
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

/** The parameter state with only what the instrument itself knows: type
    "TarnwellState" and one "PARAM" child per parameter with its id and current
    plain value. What a state from outside carried besides (properties of the
    root, other attributes and children of "PARAM" elements) is left out, for a
    save that would otherwise be too large to read back. */
juce::ValueTree knownParameterState (juce::AudioProcessorValueTreeState& parameters);

/** True when the parameter state holds nothing beyond what the instrument
    writes itself ("PARAM" children with an id and a short value, no root
    properties): a save of it is within the readers' limits by construction
    and needs no check. */
bool holdsOnlyKnownContent (const juce::ValueTree& parameterState);

/** Writes the host state chunk for the processor's parameters and engine; leaves
    destData unchanged when no state can be made (never throws). The chunk is
    always one readStateChunk takes: when what a restored state carried beyond
    the instrument's own would take it past the readers' limits, it is written
    from knownParameterState instead. */
void writeStateChunk (juce::MemoryBlock& destData, juce::AudioProcessorValueTreeState& parameters, SynthEngine& engine);

/** Reads a host state chunk; anything malformed is ignored (never throws). */
void readStateChunk (const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& parameters,
                     SynthEngine& engine);

} // namespace tarnwell
