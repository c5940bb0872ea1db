#include "engine/voice/FilterPair.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/BlockSettings.h"

namespace tarnwell
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int length = 9600;

    struct Wiring
    {
        bool secondOn;
        FilterRouting routing;
        float mix, cutoff1, cutoff2;
    };

    /** Both channels of a toneHz sine (0 for white noise) through a filter pair
        of two 24 dB low-passes, in runs of 64 as the engine hands them over;
        returns the left output. */
    std::vector<float> render (const Wiring& wiring, double toneHz)
    {
        BlockSettings s;
        s.filterUnits.model1 = s.filterUnits.model2 = (int) MultimodeFilter::Model::ladderLowPass24;
        s.filter2On = wiring.secondOn;
        s.routing = wiring.routing;
        s.filter2Mix = wiring.mix;
        FilterPair pair;
        pair.prepare (rate);
        pair.set (s);

        juce::Random random (7);
        std::vector<float> in (length), out (length), outRight (length);
        for (size_t j = 0; j < in.size(); ++j)
            in[j] = toneHz == 0.0 ? random.nextFloat() - 0.5f
                                  : (float) (0.5 * std::sin (2.0 * 3.14159265358979 * toneHz * (double) j / rate));
        const std::vector<float> cutoff1 (64, wiring.cutoff1), cutoff2 (64, wiring.cutoff2);
        for (int j = 0; j < length; j += 64)
            pair.process ({ in.data() + j, in.data() + j, cutoff1.data(), cutoff2.data(), out.data() + j,
                            outRight.data() + j, 64 });
        return out;
    }

    double rmsOfSecondHalf (const std::vector<float>& x)
    {
        double sum = 0.0;
        for (size_t j = x.size() / 2; j < x.size(); ++j)
            sum += (double) x[j] * x[j];
        return std::sqrt (sum / (double) (x.size() / 2));
    }
} // namespace

TEST (FilterPair, NoShareOfFilterTwoLeavesFilterOneAlone)
{
    const auto alone = render ({ false, FilterRouting::serial, 1.0f, 1200.0f, 300.0f }, 0.0);
    for (const auto routing : { FilterRouting::serial, FilterRouting::parallel })
    {
        const auto paired = render ({ true, routing, 0.0f, 1200.0f, 300.0f }, 0.0);
        for (size_t j = 0; j < paired.size(); ++j)
            ASSERT_NEAR (paired[j], alone[j], 1.0e-6f) << "routing " << (int) routing << ", sample " << j;
    }
}

TEST (FilterPair, FilterTwoHearsWhatItsRoutingFeedsIt)
{
    // A 4 kHz tone, one filter open above it and one closed far below. In
    // series, whichever filter is closed silences the tone; in parallel, filter
    // 2's full share decides, as it hears the input itself.
    struct Case
    {
        FilterRouting routing;
        float cutoff1, cutoff2;
        bool loud;
    };
    const Case cases[] = {
        { FilterRouting::serial, 12000.0f, 150.0f, false },
        { FilterRouting::serial, 150.0f, 12000.0f, false },
        { FilterRouting::parallel, 12000.0f, 150.0f, false },
        { FilterRouting::parallel, 150.0f, 12000.0f, true },
    };
    const double open = rmsOfSecondHalf (render ({ false, FilterRouting::serial, 1.0f, 12000.0f, 150.0f }, 4000.0));
    ASSERT_GT (open, 0.1);
    for (const auto& c : cases)
    {
        const double level = rmsOfSecondHalf (render ({ true, c.routing, 1.0f, c.cutoff1, c.cutoff2 }, 4000.0));
        if (c.loud)
            EXPECT_GT (level, 0.5 * open) << "routing " << (int) c.routing << ", cutoffs " << c.cutoff1;
        else
            EXPECT_LT (level, 0.05 * open) << "routing " << (int) c.routing << ", cutoffs " << c.cutoff1;
    }
}

} // namespace tarnwell
