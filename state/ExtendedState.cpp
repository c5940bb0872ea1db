#include "state/ExtendedState.h"

#include <cmath>

#include "engine/StateIndex.h"
#include "state/StateChunk.h"

namespace tarnwell
{
namespace
{
    const juce::Identifier sequencersStateType ("SequencersState");
    const juce::Identifier sequencerStateType ("SequencerState");
    const juce::Identifier shapeStateType ("ModulationShapeState");
    const juce::Identifier dadorar1StateType ("Dadorar1State");
    const juce::Identifier dadorar2StateType ("Dadorar2State");
    const juce::Identifier paramType ("PARAM");
    const juce::Identifier oscillatorProperty ("oscillator");
    const juce::Identifier valueProperty ("value");

    void removeFirstChildOfType (juce::ValueTree& tree, const juce::Identifier& type)
    {
        const auto child = tree.getChildWithName (type);
        if (child.isValid())
            tree.removeChild (child, nullptr);
    }

    /** A value that does not read as a finite number is dropped, so the parameter
        falls back to its default instead of carrying NaN into the audio. */
    void dropNonFiniteValue (juce::ValueTree& param)
    {
        if (! param.hasProperty (valueProperty))
            return;

        const auto text = param[valueProperty].toString().trim().toLowerCase();
        const double v = text.getDoubleValue();
        if (! std::isfinite (v) || text.contains ("nan") || text.contains ("inf"))
            param.removeProperty (valueProperty, nullptr);
    }

    /** The tree the live parameter state adopts: type "TarnwellState", the root's
        properties and its "PARAM" children only. */
    juce::ValueTree cleanParameterState (const juce::ValueTree& source)
    {
        juce::ValueTree clean (stateType);
        clean.copyPropertiesFrom (source, nullptr);

        for (const auto& child : source)
        {
            if (! child.hasType (paramType))
                continue;
            auto copy = child.createCopy();
            dropNonFiniteValue (copy);
            clean.appendChild (copy, nullptr);
        }
        return clean;
    }
} // namespace

ExtendedStateObjects ExtendedStateObjects::of (SynthEngine& engine) noexcept
{
    ExtendedStateObjects objects;
    for (int lane = 0; lane < 4; ++lane)
        objects.lanes[(size_t) lane] = &engine.getPatternStore (lane);
    objects.modulation = &engine.getModulationMatrix();
    objects.dadorar1 = &engine.getDadorarSampler (false);
    objects.dadorar2 = &engine.getDadorarSampler (true);
    return objects;
}

juce::ValueTree buildExtendedState (juce::ValueTree root, SynthEngine& engine)
{
    return buildExtendedState (root, ExtendedStateObjects::of (engine));
}

void applyExtendedState (juce::ValueTree state, SynthEngine& engine, juce::AudioProcessorValueTreeState& parameters)
{
    applyExtendedState (state, ExtendedStateObjects::of (engine), parameters);
}

juce::ValueTree buildExtendedState (juce::ValueTree root, const ExtendedStateObjects& objects)
{
    removeFirstChildOfType (root, sequencerStateType);
    removeFirstChildOfType (root, sequencersStateType);

    juce::ValueTree lanes (sequencersStateType);
    for (int lane = 0; lane < 4; ++lane)
    {
        auto laneState = objects.lanes[(size_t) lane]->saveState();
        laneState.setProperty (oscillatorProperty, lane, nullptr);
        lanes.appendChild (laneState, nullptr);
    }
    root.appendChild (lanes, nullptr);

    removeFirstChildOfType (root, shapeStateType);
    root.appendChild (objects.modulation->writeShapeState(), nullptr);
    root.appendChild (objects.dadorar1->saveState (dadorar1StateType), nullptr);
    root.appendChild (objects.dadorar2->saveState (dadorar2StateType), nullptr);
    return root;
}

void applyExtendedState (juce::ValueTree state, const ExtendedStateObjects& objects,
                         juce::AudioProcessorValueTreeState& parameters)
{
    if (! state.isValid())
        return;

    if (const auto lanes = state.getChildWithName (sequencersStateType); lanes.isValid())
    {
        for (int i = 0; i < lanes.getNumChildren(); ++i)
        {
            // A lane number this instrument does not have (a newer or damaged
            // file) is skipped rather than clamped onto lane 4.
            const auto laneState = lanes.getChild (i);
            if (const auto lane = readStateIndex (laneState, oscillatorProperty, i, 4))
                objects.lanes[(size_t) *lane]->restoreState (laneState);
        }
    }
    else if (const auto legacy = state.getChildWithName (sequencerStateType); legacy.isValid())
    {
        // The older single-lane form carries lane 0 only.
        objects.lanes[0]->restoreState (legacy);
    }

    if (const auto shapes = state.getChildWithName (shapeStateType); shapes.isValid())
        objects.modulation->readShapeState (shapes);

    if (const auto layer = state.getChildWithName (dadorar1StateType); layer.isValid())
        objects.dadorar1->restoreState (layer);

    if (const auto layer = state.getChildWithName (dadorar2StateType); layer.isValid())
        objects.dadorar2->restoreState (layer);

    parameters.replaceState (cleanParameterState (state));
}

void writeStateChunk (juce::MemoryBlock& destData, juce::AudioProcessorValueTreeState& parameters, SynthEngine& engine)
{
    try
    {
        const auto state = buildExtendedState (parameters.copyState(), engine);
        if (const auto xml = state.createXml())
            juce::AudioProcessor::copyXmlToBinary (*xml, destData);
    }
    catch (const std::exception&)
    {
        // Out of memory: the host keeps whatever the block held.
    }
}

void readStateChunk (const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& parameters,
                     SynthEngine& engine)
{
    try
    {
        const auto xml = parseStateChunk (data, sizeInBytes);
        if (xml == nullptr)
            return;

        auto state = juce::ValueTree::fromXml (*xml);
        applyExtendedState (state, engine, parameters);
    }
    catch (const std::exception&)
    {
        // A chunk that exhausts memory is ignored like any other bad chunk.
    }
}

} // namespace tarnwell
