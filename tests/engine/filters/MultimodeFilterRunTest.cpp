#include "engine/filters/MultimodeFilter.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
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

TEST (MultimodeFilterRun, ChannelsRunMatchesThePairSampleBySample)
{
    // processChannelsRun() against setParameters() and processChannels() sample
    // by sample on a second pair, to the bit: mono chunks (the shared stretch),
    // stereo ones, mono turning stereo and back inside a chunk, silence,
    // non-finite inputs on one side or both, every model and quality, a right
    // filter with settings or a quality of its own, resets, setting changes
    // between chunks, runs left to the per-sample path, and chunks of any length.
    std::mt19937 rng (21);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const RunSetup setup{ 48000.0, 2, 0.3f, 0.5f, 0.18f, 0.0f };
    auto left = makeFilter (setup);
    auto right = makeFilter (setup);
    auto refLeft = makeFilter (setup);
    auto refRight = makeFilter (setup);
    const auto all = [&] (auto&& change)
    {
        for (auto* f : { left.get(), right.get(), refLeft.get(), refRight.get() })
            change (*f);
    };
    const auto rightOnly = [&] (auto&& change)
    {
        for (auto* f : { right.get(), refRight.get() })
            change (*f);
    };

    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    const int lengths[] = { 64, 1, 37, 64, 2, 64, 13, 64 };
    int sharedChunks = 0;

    for (int chunk = 0; chunk < 600; ++chunk)
    {
        const auto segment = chunk / 6; // settings hold for six chunks
        const auto kind = chunk % 6;
        if (kind == 0)
        {
            all (
                [&] (MultimodeFilter& f)
                {
                    f.setModel (segment % MultimodeFilter::numModels);
                    f.setOversampling (1 << (segment % 3));
                    f.setDrive (0.1f * (float) (segment % 7));
                    f.setCharacter (0.25f * (float) (segment % 5));
                    f.setCondition (segment % 4 == 3 ? 0.9f : 0.18f);
                    f.setTrim (segment % 9 == 8 ? -0.5f : 0.0f);
                });
            // A pair that parted shares again only from a reset; the odd
            // segments keep the link across setting changes, then part.
            if (segment % 2 == 0)
                all ([] (MultimodeFilter& f) { f.reset(); });
            if (segment % 13 == 12)
                rightOnly ([] (MultimodeFilter& f) { f.setTrim (0.4f); });
            if (segment % 17 == 16)
                rightOnly ([] (MultimodeFilter& f) { f.setOversampling (4); });
        }

        const auto length = lengths[(size_t) chunk % std::size (lengths)];
        std::vector<float> hz, inL, inR;
        for (int j = 0; j < length; ++j)
        {
            hz.push_back (120.0f + 6000.0f * (float) ((chunk * 29 + j * 3) % 211) / 211.0f);
            const auto x = kind == 3 ? 0.0f : noise (rng);
            inL.push_back (x);
            // Kind 1 stereo, kind 2 mono with a stereo stretch in the middle.
            const bool stereo = segment % 2 == 1 && (kind == 1 || (kind == 2 && j >= length / 3 && j < length / 2));
            inR.push_back (stereo ? noise (rng) : x);
        }
        if (kind == 4 && length > 8)
        {
            inL[2] = inR[2] = nan; // mono: both taken as silence
            inL[7] = nan;          // a NaN beside a silent sample: mono too
            inR[7] = 0.0f;
            if (segment % 2 == 1)
            {
                inL[4] = inf; // only the left side: the pair parts
                inR[6] = -inf;
            }
        }

        const auto resonance = segment % 3 == 0 ? 0.985f : 0.5f;
        const auto lanes = segment % 10 == 9 ? MultimodeFilter::RunLanes::perSample : MultimodeFilter::RunLanes::widest;
        MultimodeFilter::ParameterRun run, refRun;
        MultimodeFilter::computeParameterRun (*left, *right, hz.data(), length, resonance, run, lanes);
        MultimodeFilter::computeParameterRun (*refLeft, *refRight, hz.data(), length, resonance, refRun, lanes);

        std::vector<float> outL ((size_t) length), outR ((size_t) length);
        MultimodeFilter::processChannelsRun (*left, *right, run, inL.data(), inR.data(), outL.data(), outR.data(),
                                             length);
        for (size_t j = 0; j < (size_t) length; ++j)
        {
            MultimodeFilter::setParameters (*refLeft, *refRight, refRun, (int) j);
            auto l = inL[j], r = inR[j];
            MultimodeFilter::processChannels (*refLeft, *refRight, l, r);
            ASSERT_EQ (bits (outL[j]), bits (l)) << "chunk " << chunk << " sample " << j;
            ASSERT_EQ (bits (outR[j]), bits (r)) << "chunk " << chunk << " sample " << j;
        }

        // What the next chunk starts from.
        ASSERT_EQ (right->followsStateOf (*left), refRight->followsStateOf (*refLeft)) << "chunk " << chunk;
        for (const auto& [f, ref] :
             { std::pair{ left.get(), refLeft.get() }, std::pair{ right.get(), refRight.get() } })
        {
            ASSERT_TRUE (sameCoefficients (*f, *ref)) << "chunk " << chunk;
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ (bits (f->getStageState (k)), bits (ref->getStageState (k))) << "chunk " << chunk;
            ASSERT_EQ (bits (f->getLastInput()), bits (ref->getLastInput())) << "chunk " << chunk;
            ASSERT_EQ (bits (f->getSmoothedInput()), bits (ref->getSmoothedInput())) << "chunk " << chunk;
        }
        sharedChunks += right->followsStateOf (*left) ? 1 : 0;
    }

    EXPECT_GT (sharedChunks, 150) << "the shared stretches were run";
}

} // namespace tarnwell
