/*
 * Checks the parameter lookup table against the spec list. Every ID must hash to a key of its own.
 * A key built from an ID must reach the same value pointer the store holds for that ID, along with
 * a range and a modulation destination index. Exactly the envelope and LFO parameters must be
 * flagged as modulation sources.
 */
#include <set>

#include <gtest/gtest.h>

#include "engine/ParameterIds.h"
#include "engine/ParameterStore.h"
#include "engine/ParameterTable.h"

using namespace tarnwell;

// Two IDs of one key could not be told apart: the reader would get the wrong parameter.
TEST (ParameterTable, EveryIdHasAKeyOfItsOwn)
{
    std::set<uint32_t> keys;
    // insert's second member is false when the key is already present, so a collision fails on the
    // later of the two IDs.
    for (const auto& spec : getParameterSpecs())
        EXPECT_TRUE (keys.insert (ParameterKey::hashOf (spec.id)).second) << spec.id;
}

TEST (ParameterTable, KeyFindsTheParameterOfItsId)
{
    ParameterStore store;
    const ParameterTable table (store);

    struct Case
    {
        const char* id;
        ParameterKey key;
    };
    // Plain IDs and entries of one- and two-dimensional ID arrays; keysOf gives the keys of an
    // array of IDs.
    const Case cases[] = {
        { ids::cutoff, ids::cutoff },
        { ids::masterTune, ids::masterTune },
        { ids::fxMix[3], keysOf (ids::fxMix)[3] },
        { ids::dadorarGrainStereo[1], keysOf (ids::dadorarGrainStereo)[1] },
        { ids::sequencerOn[2], keysOf (ids::sequencerOn)[2] },
        { ids::lfoAmount[4][3], ids::lfoAmount[4][3] },
    };
    for (const auto& c : cases)
    {
        // The table's value must be the very pointer the store returns for the ID.
        EXPECT_EQ (table[c.key].value, store.getRawParameterValue (c.id)) << c.id;
        EXPECT_NE (table[c.key].range, nullptr) << c.id;
    }
    EXPECT_GE (table[ids::cutoff].destination, 0) << "cutoff is a modulation destination";
    EXPECT_EQ (table[ids::quality].destination, -1) << "quality is none";
}

// The block settings watch every parameter but the modulation sources', which the matrix reads itself.
TEST (ParameterTable, ModulationSourceParametersAreTheEnvelopesAndLfos)
{
    const auto& specs = getParameterSpecs();
    int sources = 0;
    for (size_t i = 0; i < specs.size(); ++i)
    {
        const juce::String id (specs[i].id);
        // A source starts with env or lfo and has a digit at index 3, so envMod, with M at index
        // 3, is not one.
        const bool expected =
            (id.startsWith ("env") || id.startsWith ("lfo")) && juce::CharacterFunctions::isDigit (id[3]);
        EXPECT_EQ (isModulationSourceParameter (i), expected) << specs[i].id;
        sources += expected ? 1 : 0;
    }
    EXPECT_EQ (sources, 160) << "5 x (9 envelope + 8 route) + 5 x (7 LFO + 8 route)";
}
