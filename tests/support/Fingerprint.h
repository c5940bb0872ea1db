#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "processor/TarnwellAudioProcessor.h"

/** Everything a saved state carries, captured to compare two instruments or
    one before and after. */
namespace tarnwell::test
{
/** Everything a saved state carries: every parameter (normalised), every step
    word, the lanes' generator settings, the ten drawn curves and the two
    sample paths. */
struct Fingerprint
{
    std::vector<float> parameters;
    std::vector<std::string> ids;
    std::vector<StepWord> steps;
    std::vector<int> laneSettings;
    std::vector<float> curves;
    std::vector<std::string> samplePaths;

    static Fingerprint of (TarnwellAudioProcessor& p)
    {
        Fingerprint f;
        for (auto* param : p.getParameters())
        {
            f.parameters.push_back (param->getValue());
            f.ids.push_back (dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID().toStdString());
        }

        for (int lane = 0; lane < 4; ++lane)
        {
            const auto& store = p.engine.getPatternStore (lane);
            f.laneSettings.insert (f.laneSettings.end(), { store.getRootKey(), store.getScale(), store.getStyle() });
            for (int m = 0; m < 64; ++m)
                for (int s = 0; s < 64; ++s)
                    f.steps.push_back (store.getStepWord (m, s));
        }

        const auto& matrix = p.engine.getModulationMatrix();
        for (int k = 0; k < 5; ++k)
            for (int j = 0; j < 32; ++j)
                f.curves.insert (f.curves.end(),
                                 { matrix.getEnvelopeCurvePoint (k, j), matrix.getLfoCurvePoint (k, j) });

        // A restored sample decodes in the background: wait for it before looking.
        for (bool second : { false, true })
        {
            auto& layer = p.engine.getDadorarSampler (second);
            EXPECT_TRUE (layer.waitForPendingLoad (5000));
            f.samplePaths.push_back (layer.getSamplePath().toStdString());
        }
        return f;
    }

    /** Equal, with parameters compared to within a tolerance in normalised units. */
    void expectEqual (const Fingerprint& other, const std::string& what, float tolerance = 0.0f) const
    {
        ASSERT_EQ (parameters.size(), other.parameters.size());
        ASSERT_EQ (parameters.size(), ids.size());
        int differing = 0;
        for (size_t i = 0; i < (size_t) parameters.size(); ++i)
            if (std::abs (parameters[i] - other.parameters[i]) > tolerance && ++differing <= 5)
                ADD_FAILURE() << what << ": " << ids[i] << " " << parameters[i] << " vs " << other.parameters[i];
        EXPECT_EQ (differing, 0) << what;
        EXPECT_TRUE (steps == other.steps) << what << ": step words differ";
        EXPECT_EQ (laneSettings, other.laneSettings) << what;
        EXPECT_TRUE (curves == other.curves) << what << ": curves differ";
        EXPECT_EQ (samplePaths, other.samplePaths) << what;
    }
};
} // namespace tarnwell::test
