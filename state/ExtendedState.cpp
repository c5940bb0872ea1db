#include "state/ExtendedState.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "state/CurveState.h"
#include "state/LaneState.h"
#include "state/PlainXml.h"
#include "state/SampleLayerState.h"
#include "state/StateChunk.h"
#include "state/StateIndex.h"
#include "state/StateSchema.h"
#include "state/XmlScreening.h"

namespace tarnwell
{
using namespace stateSchema;

namespace
{
    void removeFirstChildOfType (juce::ValueTree& tree, const juce::Identifier& type)
    {
        const auto child = tree.getChildWithName (type);
        if (child.isValid())
            tree.removeChild (child, nullptr);
    }

    /** The property as a finite number; nothing for an absent value, text that is
        not a plain decimal number ("nan", "inf", "abc") or a number too large. */
    std::optional<double> readNumber (const juce::var* value)
    {
        if (value == nullptr)
            return {};

        const auto text = value->toString().trim();
        if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE"))
            return {};

        const double v = text.getDoubleValue();
        return std::isfinite (v) ? std::optional<double> (v) : std::nullopt;
    }

    /** Gives a "PARAM" child a finite value inside its parameter's range: its own
        when usable (kept as written), clamped when out of range, else the
        parameter's default. The parameter tree writes a value back only when the
        parameter changes, so a child left without a usable value would be saved
        without one. */
    void settleParamValue (juce::ValueTree& param, const juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        const auto read = readNumber (param.getPropertyPointer (valueProperty));
        if (read.has_value() && *read >= range.start && *read <= range.end)
            return;

        const double v = read.has_value() ? juce::jlimit ((double) range.start, (double) range.end, *read)
                                          : (double) parameter.convertFrom0to1 (parameter.getDefaultValue());
        param.setProperty (valueProperty, v, nullptr);
    }

    /** The tree the live parameter state adopts: type "TarnwellState", the root's
        properties and one "PARAM" child with a usable value for every parameter.
        A child naming no parameter is dropped; of two naming the same one, the
        later wins, as it would in the parameter tree. A parameter without a child
        gets one with its current value, as the parameter tree would append it. */
    juce::ValueTree cleanParameterState (const juce::ValueTree& source, juce::AudioProcessorValueTreeState& parameters)
    {
        juce::ValueTree clean (stateType);
        clean.copyPropertiesFrom (source, nullptr);

        std::unordered_set<juce::String> seen;
        for (int i = source.getNumChildren(); --i >= 0;)
        {
            const auto child = source.getChild (i);
            if (! child.hasType (paramType))
                continue;

            const auto id = child[idProperty].toString();
            auto* parameter = parameters.getParameter (id);
            if (parameter == nullptr || ! seen.insert (id).second)
                continue;

            auto copy = child.createCopy();
            settleParamValue (copy, *parameter);
            clean.addChild (copy, 0, nullptr);
        }

        for (auto* p : parameters.processor.getParameters())
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
            if (parameter == nullptr || seen.count (parameter->paramID) != 0)
                continue;

            juce::ValueTree param (paramType);
            param.setProperty (idProperty, parameter->paramID, nullptr);
            param.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
            clean.appendChild (param, nullptr);
        }
        return clean;
    }

    /** The lanes of a state: its "SequencersState" child, or the older form's
        single "SequencerState" for lane 0. Node: a value tree or a state read
        straight from text, which restores exactly as its tree would. */
    template <typename Node>
    void applyLanes (const Node& state, const ExtendedStateObjects& objects)
    {
        if (const auto& lanes = state.getChildWithName (sequencersType); lanes.isValid())
        {
            for (int i = 0; i < lanes.getNumChildren(); ++i)
            {
                // A lane number this instrument does not have (a newer or damaged
                // file) is skipped rather than clamped onto lane 4.
                const auto& laneState = lanes.getChild (i);
                if (const auto lane = readStateIndex (laneState, oscillatorProperty, i, numLanes))
                    restoreLaneState (*objects.lanes[(size_t) *lane], laneState);
            }
        }
        else if (const auto& legacy = state.getChildWithName (sequencerType); legacy.isValid())
        {
            // The older single-lane form carries lane 0 only.
            restoreLaneState (*objects.lanes[0], legacy);
        }
    }

    /** Everything after the lanes: curves, sample layers, then the parameters. */
    void applyAllButLanes (const juce::ValueTree& state, const ExtendedStateObjects& objects,
                           juce::AudioProcessorValueTreeState& parameters)
    {
        if (const auto shapes = state.getChildWithName (shapesType); shapes.isValid())
            restoreCurveState (*objects.modulation, shapes);

        if (const auto layer = state.getChildWithName (dadorar1Type); layer.isValid())
            restoreSampleLayerState (*objects.dadorar1, layer);

        if (const auto layer = state.getChildWithName (dadorar2Type); layer.isValid())
            restoreSampleLayerState (*objects.dadorar2, layer);

        parameters.replaceState (cleanParameterState (state, parameters));
    }

    /** Applies a chunk in the plain form our own chunks have, read straight from
        its text: the lanes (most of a state) from the elements as read, the rest
        as a tree. False when the chunk is not in that form. */
    bool applyPlainChunk (const char* text, size_t length, const ExtendedStateObjects& objects,
                          juce::AudioProcessorValueTreeState& parameters)
    {
        // The reader walks the tokenizer, which refuses what the general path
        // screens out; numbers that path rewrites are left to it as well.
        const auto document = readPlainXmlElements (text, length, maxStateXmlDepth);
        if (! document.has_value())
            return false;

        applyLanes (document->root, objects);
        const auto isLanes = [] (const PlainElement& e)
        { return e.hasType (sequencersType) || e.hasType (sequencerType); };
        applyAllButLanes (document->root.toValueTree (isLanes), objects, parameters);
        return true;
    }

    /** Reads a host chunk. One over the size cap is refused before a byte of its
        text is read; the plain form our own chunks have is read straight from
        the text; anything else goes through the checked general parser. */
    void readChunk (const void* data, int sizeInBytes, const ExtendedStateObjects& objects,
                    juce::AudioProcessorValueTreeState& parameters)
    {
        if (data == nullptr || sizeInBytes <= 8)
            return;

        const auto declaredLength = (int32_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        if (juce::ByteOrder::littleEndianInt (data) == chunkMagic && declaredLength > 0)
        {
            const auto length = std::min ((size_t) declaredLength, (size_t) sizeInBytes - 8);
            if (length > maxStateBytes)
                return;

            if (applyPlainChunk (static_cast<const char*> (data) + 8, length, objects, parameters))
                return;
        }

        if (const auto xml = parseStateChunk (data, sizeInBytes))
            if (const auto state = juce::ValueTree::fromXml (*xml); state.isValid())
            {
                applyLanes (state, objects);
                applyAllButLanes (state, objects, parameters);
            }
    }

    /** The root with the given lanes tree and the engine's curves and sample
        layers appended, each in place of any older one. */
    juce::ValueTree extendState (juce::ValueTree root, const ExtendedStateObjects& objects,
                                 const juce::ValueTree& lanes)
    {
        removeFirstChildOfType (root, sequencerType);
        removeFirstChildOfType (root, sequencersType);
        root.appendChild (lanes, nullptr);

        removeFirstChildOfType (root, shapesType);
        root.appendChild (saveCurveState (*objects.modulation), nullptr);
        root.appendChild (saveSampleLayerState (*objects.dadorar1, dadorar1Type), nullptr);
        root.appendChild (saveSampleLayerState (*objects.dadorar2, dadorar2Type), nullptr);
        return root;
    }

    /** The host chunk in the framework's layout, its text written straight from
        the tree, and the lanes (most of a state) straight from the pattern
        stores; false when the tree needs the framework's own conversion. */
    bool writeChunk (juce::MemoryBlock& chunk, const juce::ValueTree& parameterState,
                     const ExtendedStateObjects& objects)
    {
        // An empty stand-in: its text is written from the stores.
        const juce::ValueTree lanes (sequencersType);
        const auto state = extendState (parameterState, objects, lanes);

        const auto writeLanes = [&lanes, &objects] (const juce::ValueTree& element, juce::OutputStream& out)
        {
            if (element != lanes)
                return false;

            out << "<" << text::sequencers << ">";
            for (int lane = 0; lane < numLanes; ++lane)
                writeLaneStateXml (*objects.lanes[(size_t) lane], out, lane);
            out << "</" << text::sequencers << ">";
            return true;
        };

        juce::MemoryOutputStream out (chunk, false);
        out.writeInt ((int) chunkMagic);
        out.writeInt (0);
        if (! writePlainXml (state, out, writeLanes))
            return false;
        out.writeByte (0);
        out.flush();

        static_cast<uint32_t*> (chunk.getData())[1] = juce::ByteOrder::swapIfBigEndian ((uint32_t) chunk.getSize() - 9);
        return true;
    }

    /** The host chunk of the parameter state: written straight from the tree
        where it can be, else by the framework, with characters beyond ASCII as
        UTF-8 either way. False when no XML can be made. */
    bool writeChunkOf (juce::MemoryBlock& chunk, const juce::ValueTree& parameterState,
                       const ExtendedStateObjects& objects)
    {
        chunk.reset();
        if (writeChunk (chunk, parameterState.createCopy(), objects))
            return true;

        chunk.reset();
        const auto xml = buildExtendedState (parameterState.createCopy(), objects).createXml();
        if (xml == nullptr)
            return false;

        juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
        auto* text = static_cast<char*> (chunk.getData()) + 8;
        const auto length = writeReferencesAsUtf8 (text, chunk.getSize() - 9);
        text[length] = 0;
        chunk.setSize (length + 9);
        static_cast<uint32_t*> (chunk.getData())[1] = juce::ByteOrder::swapIfBigEndian ((uint32_t) length);
        return true;
    }

    bool isReadableChunk (const juce::MemoryBlock& chunk) noexcept
    {
        return isWithinStateLimits (static_cast<const char*> (chunk.getData()) + 8, chunk.getSize() - 9);
    }
} // namespace

ExtendedStateObjects ExtendedStateObjects::of (SynthEngine& engine) noexcept
{
    ExtendedStateObjects objects;
    for (int lane = 0; lane < numLanes; ++lane)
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
    juce::ValueTree lanes (sequencersType);
    for (int lane = 0; lane < numLanes; ++lane)
    {
        auto laneState = saveLaneState (*objects.lanes[(size_t) lane]);
        laneState.setProperty (oscillatorProperty, lane, nullptr);
        lanes.appendChild (laneState, nullptr);
    }
    return extendState (root, objects, lanes);
}

void applyExtendedState (juce::ValueTree state, const ExtendedStateObjects& objects,
                         juce::AudioProcessorValueTreeState& parameters)
{
    if (! state.isValid())
        return;

    applyLanes (state, objects);
    applyAllButLanes (state, objects, parameters);
}

bool holdsOnlyKnownContent (const juce::ValueTree& parameterState)
{
    // Longer than any number the parameter tree writes, far below what could matter.
    constexpr int longestValueText = 64;

    if (parameterState.getNumProperties() != 0)
        return false;

    for (const auto& child : parameterState)
    {
        const auto* value = child.getPropertyPointer (valueProperty);
        if (! child.hasType (paramType) || child.getNumChildren() != 0 || child.getNumProperties() > 2
            || ! child.hasProperty (idProperty) || child[idProperty].toString().length() > longestValueText
            || (value != nullptr && value->toString().length() > longestValueText))
            return false;
    }
    return true;
}

juce::ValueTree knownParameterState (juce::AudioProcessorValueTreeState& parameters)
{
    juce::ValueTree state (stateType);
    for (auto* p : parameters.processor.getParameters())
    {
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            juce::ValueTree param (paramType);
            param.setProperty (idProperty, parameter->paramID, nullptr);
            param.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
            state.appendChild (param, nullptr);
        }
    }
    return state;
}

void writeStateChunk (juce::MemoryBlock& destData, juce::AudioProcessorValueTreeState& parameters, SynthEngine& engine)
{
    try
    {
        const auto objects = ExtendedStateObjects::of (engine);

        // A state restored from outside may carry more than the instrument knows
        // (attributes, elements), enough to take the chunk past what a restore
        // reads: it is saved without them rather than saved unreadable.
        const auto parameterState = parameters.copyState();
        juce::MemoryBlock chunk;
        if (! writeChunkOf (chunk, parameterState, objects))
            return;
        if (! holdsOnlyKnownContent (parameterState) && ! isReadableChunk (chunk)
            && ! writeChunkOf (chunk, knownParameterState (parameters), objects))
            return;

        destData.swapWith (chunk);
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
        readChunk (data, sizeInBytes, ExtendedStateObjects::of (engine), parameters);
    }
    catch (const std::exception&)
    {
        // A chunk that exhausts memory is ignored like any other bad chunk.
    }
}

} // namespace tarnwell
