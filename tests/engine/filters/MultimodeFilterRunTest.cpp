#include "engine/filters/MultimodeFilter.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwell
{
namespace
{
    struct RunSetup
    {
        double sampleRate;
        int oversampling;
        float drive, character, condition, trim;
    };

    std::unique_ptr<MultimodeFilter> makeFilter (const RunSetup& s)
    {
        auto f = std::make_unique<MultimodeFilter>();
        f->prepare (s.sampleRate);
        f->setOversampling (s.oversampling);
        f->setDrive (s.drive);
        f->setCharacter (s.character);
        f->setCondition (s.condition);
        f->setTrim (s.trim);
        return f;
    }

    std::uint32_t bits (float x) { return std::bit_cast<std::uint32_t> (x); }

    /** Everything setParameters() works out, compared by its bits. */
    ::testing::AssertionResult sameCoefficients (const MultimodeFilter& a, const MultimodeFilter& b)
    {
        const std::array<std::pair<const char*, std::array<float, 2>>, 8> values{ {
            { "cutoff", { a.getCutoff(), b.getCutoff() } },
            { "resonance", { a.getResonance(), b.getResonance() } },
            { "process rate", { a.getProcessRate(), b.getProcessRate() } },
            { "stage coef", { a.getStageCoef(), b.getStageCoef() } },
            { "input stage coef", { a.getInputStageCoef(), b.getInputStageCoef() } },
            { "feedback", { a.getFeedback(), b.getFeedback() } },
            { "loop feedback", { a.getLoopFeedback(), b.getLoopFeedback() } },
            { "smoothing coef", { a.getInputSmoothingCoef(), b.getInputSmoothingCoef() } },
        } };

        for (const auto& [name, v] : values)
            if (bits (v[0]) != bits (v[1]))
                return ::testing::AssertionFailure() << name << " " << v[0] << " against " << v[1];

        if (a.getCombDelay() != b.getCombDelay())
            return ::testing::AssertionFailure()
                   << "comb delay " << a.getCombDelay() << " against " << b.getCombDelay();
        return ::testing::AssertionSuccess();
    }

    /** A cutoff path that sweeps far below and above the filter's range, with
        non-finite, zero, negative, tiny and repeated values among it. */
    std::vector<float> awkwardCutoffs()
    {
        std::vector<float> hz;
        for (int i = 0; i < 300; ++i)
            hz.push_back (std::exp2 (-1.0f + 16.5f * (float) i / 299.0f)); // 0.5 Hz .. 45 kHz
        for (int i = 0; i < 120; ++i)
            hz.push_back (18000.0f - 140.0f * (float) i); // back down in even steps

        constexpr auto inf = std::numeric_limits<float>::infinity();
        const float odd[] = {
            std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.0f, -0.0f, -250.0f, 1e-40f, 24.0f, 40.0f, 1e30f
        };
        for (size_t k = 0; k < std::size (odd); ++k)
            hz.insert (hz.begin() + (std::ptrdiff_t) (37 * k + 11), odd[k]);

        // A cutoff that holds for longer than a run, and one sample repeated.
        hz.insert (hz.begin() + 200, 150, 1234.5f);
        hz.insert (hz.begin() + 40, 3, hz[40]);
        return hz;
    }
} // namespace

TEST (MultimodeFilterRun, EveryLaneWidthGivesWhatSetParametersGives)
{
    // A run worked out in one pass against setParameters() sample by sample,
    // to the bit: rates where the smoothing exponent leaves the series' range
    // (8 kHz), steep stages whose loop is held below its limit, every quality,
    // runs of every length, out-of-range and non-finite arguments, and setting
    // changes between runs.
    const RunSetup setups[] = {
        { 48000.0, 2, 0.3f, 0.5f, 0.18f, 0.0f },  { 44100.0, 1, 0.0f, 0.0f, 0.0f, -1.0f },
        { 96000.0, 4, 1.0f, 1.0f, 1.0f, 1.0f },   { 8000.0, 2, 0.6f, 0.3f, 0.5f, 0.2f },
        { 192000.0, 4, 0.8f, 0.9f, 0.1f, -0.4f }, { 22050.0, 1, 1.0f, 1.0f, 0.0f, 1.0f },
    };
    const float resonances[] = { 0.0f, 0.35f, 0.985f, 3.0f, -0.5f, std::numeric_limits<float>::quiet_NaN() };
    const MultimodeFilter::RunLanes widths[] = { MultimodeFilter::RunLanes::widest, MultimodeFilter::RunLanes::two,
                                                 MultimodeFilter::RunLanes::four,
                                                 MultimodeFilter::RunLanes::perSample };
    const auto hz = awkwardCutoffs();
    const int lengths[] = { 64, 1, 7, 64, 2, 33, 5, 64, 64, 3, 64, 17, 4 };

    int heldSamples = 0;
    for (const auto& setup : setups)
        for (const auto resonance : resonances)
            for (const auto width : widths)
            {
                auto batch = makeFilter (setup);
                auto single = makeFilter (setup);
                MultimodeFilter::ParameterRun run;
                size_t start = 0;

                for (int r = 0; start < hz.size(); ++r)
                {
                    if (r % 5 == 4)
                        for (auto* f : { batch.get(), single.get() })
                            f->setTrim (0.1f * (float) (r % 3));

                    const auto length = (int) std::min (hz.size() - start, (size_t) lengths[(size_t) r % 13]);
                    MultimodeFilter::computeParameterRun (*batch, *batch, hz.data() + start, length, resonance, run,
                                                          width);
                    for (int j = 0; j < length; ++j)
                    {
                        batch->setParameters (run, j);
                        single->setParameters (hz[start + (size_t) j], resonance);
                        ASSERT_TRUE (sameCoefficients (*batch, *single))
                            << setup.sampleRate << " Hz x" << setup.oversampling << ", resonance " << resonance
                            << ", width " << (int) width << ", cutoff " << hz[start + (size_t) j] << " (sample "
                            << start + (size_t) j << ")";
                        heldSamples += batch->getLoopFeedback() < batch->getFeedback() ? 1 : 0;
                    }
                    start += (size_t) length;
                }
            }

    EXPECT_GT (heldSamples, 100) << "the loop's limit was reached often enough to be compared";
}

TEST (MultimodeFilterRun, PairsShareOnlyWhatTheirSettingsAllow)
{
    // A pair whose right filter has other settings works its numbers out on its
    // own; with the same settings it takes the left one's. Both against lone
    // filters set sample by sample.
    const RunSetup setup{ 48000.0, 2, 0.4f, 0.6f, 0.3f, 0.0f };
    auto left = makeFilter (setup);
    auto right = makeFilter (setup);
    auto soloLeft = makeFilter (setup);
    auto soloRight = makeFilter (setup);
    const auto hz = awkwardCutoffs();
    MultimodeFilter::ParameterRun run;

    for (size_t start = 0, r = 0; start + 64 <= hz.size(); start += 64, ++r)
    {
        const auto differ = r % 2 == 1;
        for (auto* f : { right.get(), soloRight.get() })
        {
            f->setDrive (differ ? 0.9f : 0.4f);
            f->setOversampling (differ && r % 4 == 1 ? 4 : 2);
        }

        MultimodeFilter::computeParameterRun (*left, *right, hz.data() + start, 64, 0.9f, run);
        EXPECT_EQ (run.rightShares, ! differ);
        for (int j = 0; j < 64; ++j)
        {
            MultimodeFilter::setParameters (*left, *right, run, j);
            soloLeft->setParameters (hz[start + (size_t) j], 0.9f);
            soloRight->setParameters (hz[start + (size_t) j], 0.9f);
            ASSERT_TRUE (sameCoefficients (*left, *soloLeft)) << "run " << r << " sample " << j;
            ASSERT_TRUE (sameCoefficients (*right, *soloRight)) << "run " << r << " sample " << j;
        }
    }
}

} // namespace tarnwell
