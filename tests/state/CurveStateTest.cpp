/*
 * Checks that the modulation matrix's drawn envelope and LFO curves survive a save into a
 * ValueTree and a restore into a fresh matrix, and how restore treats partial, out-of-range or
 * wrongly typed trees. A second test checks that a sample layer's saved state carries the file
 * path, keeps it when the file cannot be loaded, and clears it when a tree has no path. Each Rig
 * builds a matrix on its own parameter tree, so every rig starts from the matrix's default curves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ParameterStore.h"
#include "state/CurveState.h"
#include "state/SampleLayerState.h"
#include "tests/engine/modulation/ModulationTestTree.h"

using namespace tarnwell;

namespace
{
/** A parameter store of the real layout and a matrix on it. */
struct Rig
{
    tarnwell::testing::ParameterTreeHost host;
    // Declared after host because members are built in declaration order, so the tree this matrix
    // points at already exists.
    ModulationMatrix matrix{ &host.tree };
};
} // namespace

TEST (CurveState, RoundTripsAndClampsOnRead)
{
    Rig source;
    // A fixed seed gives the same curve values on every run, so a failure repeats.
    juce::Random random (7);
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < 32; ++j)
        {
            source.matrix.setEnvelopeCurvePoint (k, j, random.nextFloat());
            // LFO points land in -1..1 and envelope points in 0..1, inside the clamping ranges, so
            // the round trip is expected to return them exactly.
            source.matrix.setLfoCurvePoint (k, j, random.nextFloat() * 2.0f - 1.0f);
        }

    const auto state = saveCurveState (source.matrix);
    ASSERT_TRUE (state.hasType ("ModulationShapeState"));
    EXPECT_EQ ((int) state.getProperty ("points"), 32);
    // Five envelope curves come first, then five LFO curves, so child 4 is the last envelope,
    // child 5 is LFO 0, and child 7 is LFO 7 - 5 = 2.
    ASSERT_EQ (state.getNumChildren(), 10);
    EXPECT_TRUE (state.getChild (4).hasType ("EnvelopeDrawCurve"));
    EXPECT_TRUE (state.getChild (5).hasType ("LfoDrawCurve"));
    EXPECT_EQ ((int) state.getChild (7).getProperty ("index"), 2);
    EXPECT_EQ ((double) state.getChild (7).getProperty ("p31"), (double) source.matrix.getLfoCurvePoint (2, 31));

    Rig restored;
    restoreCurveState (restored.matrix, state);
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < 32; ++j)
        {
            EXPECT_EQ (restored.matrix.getEnvelopeCurvePoint (k, j), source.matrix.getEnvelopeCurvePoint (k, j));
            EXPECT_EQ (restored.matrix.getLfoCurvePoint (k, j), source.matrix.getLfoCurvePoint (k, j));
        }

    // Out-of-range points clamp, an index beyond 4 is LFO 4, missing points and other curves stay.
    juce::ValueTree partial ("ModulationShapeState");
    juce::ValueTree lfo ("LfoDrawCurve");
    lfo.setProperty ("index", 9, nullptr);
    lfo.setProperty ("p0", -3.0, nullptr);
    lfo.setProperty ("p1", "0.5", nullptr); // as read back from XML
    partial.appendChild (lfo, nullptr);
    juce::ValueTree envelope ("EnvelopeDrawCurve"); // no index: envelope 0
    envelope.setProperty ("p2", 1.7, nullptr);
    partial.appendChild (envelope, nullptr);
    partial.appendChild (juce::ValueTree ("SomethingElse"), nullptr);

    Rig target;
    // Read before the restore so point 5, which the partial tree never names, can be compared with
    // the value it started with.
    const auto lfoPoint5 = target.matrix.getLfoCurvePoint (4, 5);
    restoreCurveState (target.matrix, partial);
    EXPECT_EQ (target.matrix.getLfoCurvePoint (4, 0), -1.0f);
    EXPECT_EQ (target.matrix.getLfoCurvePoint (4, 1), 0.5f);
    EXPECT_EQ (target.matrix.getLfoCurvePoint (4, 5), lfoPoint5);
    EXPECT_EQ (target.matrix.getEnvelopeCurvePoint (0, 2), 1.0f);
    // LFO 0 is not named in the partial tree, so it keeps its default, which this check expects to
    // be one sine cycle over 32 points: point 8 is sin(2π·8/31).
    EXPECT_NEAR (target.matrix.getLfoCurvePoint (0, 8), std::sin (2.0 * juce::MathConstants<double>::pi * 8.0 / 31.0),
                 1.0e-6);

    // A tree of another type changes nothing.
    juce::ValueTree wrong ("SequencersState");
    wrong.appendChild (lfo.createCopy(), nullptr);
    Rig untouched;
    restoreCurveState (untouched.matrix, wrong);
    // A default-constructed, invalid tree is ignored as well.
    restoreCurveState (untouched.matrix, {});
    // Default point 0 is sin 0 = 0, so a -1 copied from the LFO child would show up here.
    EXPECT_NEAR (untouched.matrix.getLfoCurvePoint (4, 0), 0.0f, 1.0e-6f);
}

TEST (SampleLayerState, HoldsThePathASaveKeepsAndRestoresThroughIt)
{
    DadorarSampler layer;
    const juce::Identifier type ("Dadorar2State");

    auto state = saveSampleLayerState (layer, type);
    EXPECT_EQ (state.getType(), type);
    // Exactly one property, the path, written even for an empty layer.
    EXPECT_EQ (state.getNumProperties(), 1);
    EXPECT_TRUE (state.hasProperty ("path")) << "an empty layer still writes its path";
    EXPECT_EQ (state["path"].toString(), juce::String());

    // A file that is not on this machine: the layer keeps its path for the next save.
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("no-such-folder")
                             .getChildFile (juce::String::fromUTF8 ("B\xc3\xa4sse & <808>.wav"))
                             .getFullPathName();
    // The tree's type is not checked by this call: a tree of type AnyType still sets the path.
    restoreSampleLayerState (layer, juce::ValueTree ("AnyType").setProperty ("path", missing, nullptr));
    // Loading runs in the background; waiting up to 5000 ms lets the failed load settle before the
    // path is read back.
    ASSERT_TRUE (layer.waitForPendingLoad (5000));
    EXPECT_EQ (saveSampleLayerState (layer, type)["path"].toString(), missing);

    // A tree without a path clears the layer, so no stale path is saved later.
    restoreSampleLayerState (layer, juce::ValueTree (type));
    EXPECT_EQ (saveSampleLayerState (layer, type)["path"].toString(), juce::String());
}
