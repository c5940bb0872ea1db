/*
 * Checks that tarnwell::ParameterStore can stand in for the processor's parameter tree. Each test
 * gets a fresh fixture holding one processor and one store. The first test walks the spec list in
 * host order and compares IDs, names, starting values, defaults and the range and value pointers
 * that parameterSource hands out. The second compares snapping and mapping to and from 0..1 on
 * probe values and on a grid of proportions. The third writes each probe value through the host
 * path and through setPlain, then compares what each side stored.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/ParameterStore.h"
#include "processor/TarnwellAudioProcessor.h"

// The engine's tests run on the engine's own parameter store instead of the
// processor's tree. Their results only speak for the plug-in if the store holds,
// bit for bit, what the tree holds: the same parameters, starting values, ranges
// and the value a host write leaves behind.

namespace
{
// Compares bit patterns instead of using ==, so -0.0 and +0.0 count as different, while NaN on
// both sides counts as equal whatever its payload. Plain == would fail every NaN pair.
bool sameValue (float a, float b)
{
    return (std::isnan (a) && std::isnan (b)) || std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

/** Plain values worth writing to a parameter on minimum..maximum: both ends,
    points between them and off the grid, beyond the ends, and non-numbers. */
std::vector<float> probeValues (float minimum, float maximum)
{
    std::vector<float> values{ minimum,
                               maximum,
                               minimum - 1.0f,
                               maximum + 1.0f,
                               -1.0e9f,
                               1.0e9f,
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity() };
    // Adds 39 interior points at k/40 plus 0.0037 of the span, which keeps them off the round
    // fractions a stepped range lands on exactly. On 0..10, k = 1 gives 10 * 0.0287 = 0.287. The
    // full list holds 9 + 39 + 1 = 49 values.
    for (int k = 1; k < 40; ++k)
        values.push_back (minimum + (maximum - minimum) * ((float) k / 40.0f + 0.0037f));
    values.push_back (minimum + (maximum - minimum) * 0.5f); // halfway: rounding ties
    return values;
}

// gtest builds a new fixture for every test, so a write in one test never shows in another.
class ParameterStoreParity : public ::testing::Test
{
protected:
    TarnwellAudioProcessor processor;
    tarnwell::ParameterStore store;
};
} // namespace

TEST_F (ParameterStoreParity, HoldsTheTreesParametersInHostOrderWithTheirStartingValues)
{
    const auto& parameters = processor.getParameters();
    const auto& specs = tarnwell::getParameterSpecs();
    // Stops here if the counts differ, so the loop below can index both lists with the same i.
    ASSERT_EQ ((size_t) parameters.size(), specs.size());

    for (size_t i = 0; i < specs.size(); ++i)
    {
        // getParameters() yields base-class pointers, and paramID and the range exist only on
        // RangedAudioParameter. A failed cast gives null and stops the test before any
        // dereference.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (parameter, nullptr);
        const auto* id = specs[i].id;
        EXPECT_EQ (parameter->paramID, juce::String (id)) << i;
        EXPECT_EQ (parameter->getName (100), specs[i].name) << id;
        // Stops on a missing ID, because the next check loads through this pointer.
        ASSERT_NE (store.getRawParameterValue (id), nullptr) << id;
        EXPECT_TRUE (
            sameValue (store.getRawParameterValue (id)->load(), processor.parameters.getRawParameterValue (id)->load()))
            << id;

        const auto fromTree = processor.parameterSource.find (id);
        const auto fromStore = store.find (id);
        ASSERT_TRUE (fromTree.isValid() && fromStore.isValid()) << id;
        // Compares addresses, not values: the tree's lookup must hand out the host parameter's own
        // range object and its own atomic value, not copies.
        EXPECT_EQ (fromTree.range, &parameter->getNormalisableRange()) << id;
        EXPECT_EQ (fromTree.value, processor.parameters.getRawParameterValue (id)) << id;
        EXPECT_TRUE (sameValue (fromTree.defaultValue, fromStore.defaultValue)) << id;
    }

    // An unknown ID must give an invalid lookup from both sources, not a default entry.
    EXPECT_FALSE (store.find ("noSuchParameter").isValid());
    EXPECT_FALSE (processor.parameterSource.find ("noSuchParameter").isValid());
}

TEST_F (ParameterStoreParity, RangesMapAndSnapLikeTheHostParameters)
{
    for (const auto& spec : tarnwell::getParameterSpecs())
    {
        const auto& treeRange = processor.parameters.getParameter (spec.id)->getNormalisableRange();
        const auto& storeRange = *store.find (spec.id).range;
        // Snapping depends on the step, so the interval must match exactly before the snapped
        // values can.
        EXPECT_EQ (storeRange.interval, treeRange.interval) << spec.id;

        for (const auto plain : probeValues (spec.minimum, spec.maximum))
        {
            EXPECT_TRUE (sameValue (storeRange.snapToLegalValue (plain), treeRange.snapToLegalValue (plain)))
                << spec.id << " snap " << plain;
            EXPECT_TRUE (sameValue (storeRange.convertTo0to1 (plain), treeRange.convertTo0to1 (plain)))
                << spec.id << " to 0..1 " << plain;
        }
        // Checks 65 proportions, 0, 1/64, ..., 1 with both ends included.
        for (int k = 0; k <= 64; ++k)
        {
            const float proportion = (float) k / 64.0f;
            EXPECT_TRUE (sameValue (storeRange.convertFrom0to1 (proportion), treeRange.convertFrom0to1 (proportion)))
                << spec.id << " from 0..1 " << proportion;
        }
    }
}

TEST_F (ParameterStoreParity, AWriteLeavesTheValueAHostWriteLeavesInTheTree)
{
    for (const auto& spec : tarnwell::getParameterSpecs())
    {
        auto* parameter = processor.parameters.getParameter (spec.id);
        auto* treeValue = processor.parameters.getRawParameterValue (spec.id);

        for (const auto plain : probeValues (spec.minimum, spec.maximum))
        {
            // The host path converts the plain value to 0..1 first, so NaN, infinities and
            // out-of-range values also pass through convertTo0to1 before the tree stores anything.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
            // The store gets the raw plain value and must end on the same bits as the tree. It
            // returns true for a known ID, and false for an unknown one (checked below).
            ASSERT_TRUE (store.setPlain (spec.id, plain));
            EXPECT_TRUE (sameValue (store.getRawParameterValue (spec.id)->load(), treeValue->load()))
                << spec.id << " after writing " << plain << ": store " << store.getRawParameterValue (spec.id)->load()
                << ", tree " << treeValue->load();
        }
    }

    EXPECT_FALSE (store.setPlain ("noSuchParameter", 1.0f));
}
