#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/sequencer/StepWord.h"
#include "processor/TarnwellAudioProcessor.h"
#include "tests/support/EveryParameter.h"

namespace tarnwell::test
{
/** Longest path a Linux file system hands over (PATH_MAX, terminator excluded). */
inline constexpr int longestPathLength = 4095;

/** A path of `length` characters (folders of 250 characters) that names no file. */
inline juce::String longMissingPath (int length, char fill)
{
    const auto name = juce::String::repeatedString (juce::String::charToString (fill), 250);
    juce::String path ("/nonexistent-kelstron-samples");
    while (path.length() + 1 + name.length() + 4 <= length)
        path << "/" << name;
    return path + "/" + name.substring (0, length - path.length() - 5) + ".wav";
}

/** Puts the largest state a user can make into the processor: every parameter
    away from its default, every step of every memory of every lane a word whose
    fields have the most digits (octave -2, three-digit note, gate and
    probability, every flag set), every drawn curve point a value with a long
    decimal text, and both sample layers naming a path of the longest length the
    file system allows (a missing file's path is kept as it is). */
inline void fillWithLargestState (TarnwellAudioProcessor& processor)
{
    juce::Random random (1234);
    setEveryParameter (processor, [&random] { return 0.05f + 0.9f * random.nextFloat(); });

    // Every field at its widest legal text: three-digit note, gate and probability, octave -2.
    SequencerStep step;
    step.note = 127;
    step.octave = -2;
    step.active = step.accent = step.slide = step.tie = true;
    step.gate = 100;
    step.probability = 100;
    step.ratchet = 4;
    const StepWord widest = packStepWord (step);
    for (int lane = 0; lane < 4; ++lane)
    {
        auto& store = processor.engine.getPatternStore (lane);
        store.setRootKey (11);
        store.setScale (9);
        store.setStyle (4);
        for (int m = 0; m < 64; ++m)
            for (int s = 0; s < 64; ++s)
                store.setStepWord (m, s, widest);
    }

    auto& matrix = processor.engine.getModulationMatrix();
    for (int c = 0; c < ModulationMatrix::numEnvelopes; ++c)
        for (int j = 0; j < ModulationMatrix::numCurvePoints; ++j)
        {
            matrix.setEnvelopeCurvePoint (c, j, 0.1234567f + 0.0001f * (float) j);
            matrix.setLfoCurvePoint (c, j, -0.9876543f + 0.0001f * (float) j);
        }

    processor.engine.getDadorarSampler (false).restoreSamplePath (longMissingPath (longestPathLength, 'a'));
    processor.engine.getDadorarSampler (true).restoreSamplePath (longMissingPath (longestPathLength, 'b'));
}

} // namespace tarnwell::test
