#include "engine/voice/FilterPair.h"

#include <algorithm>

#include "engine/BlockSettings.h"

namespace tarnwell
{
void FilterPair::prepare (double rate) noexcept
{
    for (auto* f : { &filter1Left, &filter1Right, &filter2Left, &filter2Right })
        f->prepare (rate);
}

void FilterPair::reset() noexcept
{
    for (auto* f : { &filter1Left, &filter1Right, &filter2Left, &filter2Right })
        f->reset();
}

void FilterPair::set (const BlockSettings& s) noexcept
{
    const auto& units = s.filterUnits;
    for (auto* f : { &filter1Left, &filter1Right })
    {
        f->setDrive (s.filterDrive);
        f->setCharacter (s.character);
        f->setCondition (s.condition);
        f->setTrim (units.trim);
        f->setModel (units.model1);
        f->setOversampling (units.oversampling);
    }
    const float character2 = std::clamp (s.character * 0.45f + 0.35f, 0.0f, 1.0f);
    for (auto* f : { &filter2Left, &filter2Right })
    {
        f->setDrive (s.filter2Drive);
        f->setCharacter (character2);
        f->setCondition (s.condition);
        f->setTrim (0.0f);
        f->setModel (units.model2);
        f->setOversampling (units.oversampling);
    }

    resonance1 = s.resonance;
    resonance2 = s.filter2Resonance;
    mix2 = s.filter2Mix;
    secondOn = s.filter2On;
    routing = s.routing;
}

//==============================================================================
void FilterPair::process (const Run& run) noexcept
{
    jassert (run.length > 0 && run.length <= maxRunLength);

    // While filter 2 is off its coefficients are left alone: nothing reads them
    // until it runs again, and they are then worked out from the cutoffs of its
    // samples, as they would have been anyway.
    if (! secondOn)
    {
        MultimodeFilter::ParameterRun run1;
        MultimodeFilter::computeParameterRun (filter1Left, filter1Right, run.cutoff1, run.length, resonance1, run1);
        MultimodeFilter::processChannelsRun (filter1Left, filter1Right, run1, run.inL, run.inR, run.outL, run.outR,
                                             run.length);
        return;
    }

    if (routing == FilterRouting::serial)
        processSerial (run);
    else
        processParallel (run);
}

// The filters' coefficients for the whole run are worked out before they run,
// in one pass over its cutoffs (see MultimodeFilter::ParameterRun): the same
// numbers as sample by sample, for a fraction of the cost.

void FilterPair::processParallel (const Run& run) noexcept
{
    MultimodeFilter::ParameterRun run1, run2;
    MultimodeFilter::computeParameterRun (filter1Left, filter1Right, run.cutoff1, run.length, resonance1, run1);
    MultimodeFilter::computeParameterRun (filter2Left, filter2Right, run.cutoff2, run.length, resonance2, run2);

    for (int j = 0; j < run.length; ++j)
    {
        MultimodeFilter::setParameters (filter1Left, filter1Right, run1, j);
        MultimodeFilter::setParameters (filter2Left, filter2Right, run2, j);
        float f1L = run.inL[j], f1R = run.inR[j];
        float f2L = f1L, f2R = f1R;
        MultimodeFilter::processTwoPairs (filter1Left, filter1Right, f1L, f1R, filter2Left, filter2Right, f2L, f2R);
        run.outL[j] = f1L + (f2L - f1L) * mix2;
        run.outR[j] = f1R + (f2R - f1R) * mix2;
    }
}

void FilterPair::processSerial (const Run& run) noexcept
{
    MultimodeFilter::ParameterRun run1, run2;
    MultimodeFilter::computeParameterRun (filter1Left, filter1Right, run.cutoff1, run.length, resonance1, run1);
    MultimodeFilter::computeParameterRun (filter2Left, filter2Right, run.cutoff2, run.length, resonance2, run2);

    // Filter 2 runs one sample behind filter 1, on filter 1's previous output,
    // so that the two filters' chains of stages run side by side. Every filter
    // still sees its own samples in order with their own cutoffs.
    const float mix = mix2;
    const auto runFirst = [&] (int j, float& l, float& r)
    {
        MultimodeFilter::setParameters (filter1Left, filter1Right, run1, j);
        l = run.inL[j];
        r = run.inR[j];
    };
    const auto finish = [&] (int j, float f2L, float f2R)
    {
        const float f1L = run.outL[j], f1R = run.outR[j];
        run.outL[j] = f1L + (f2L - f1L) * mix;
        run.outR[j] = f1R + (f2R - f1R) * mix;
    };

    float l = 0.0f, r = 0.0f;
    runFirst (0, l, r);
    MultimodeFilter::processChannels (filter1Left, filter1Right, l, r);
    run.outL[0] = l;
    run.outR[0] = r;

    for (int j = 1; j < run.length; ++j)
    {
        runFirst (j, l, r);
        MultimodeFilter::setParameters (filter2Left, filter2Right, run2, j - 1);
        float f2L = run.outL[j - 1], f2R = run.outR[j - 1];
        MultimodeFilter::processTwoPairs (filter1Left, filter1Right, l, r, filter2Left, filter2Right, f2L, f2R);
        finish (j - 1, f2L, f2R);
        run.outL[j] = l;
        run.outR[j] = r;
    }

    const int last = run.length - 1;
    MultimodeFilter::setParameters (filter2Left, filter2Right, run2, last);
    float f2L = run.outL[last], f2R = run.outR[last];
    MultimodeFilter::processChannels (filter2Left, filter2Right, f2L, f2R);
    finish (last, f2L, f2R);
}

//==============================================================================
void FilterPair::markRestPoint (RestPoint& point) const noexcept
{
    const auto all = filters();
    for (size_t f = 0; f < all.size(); ++f)
        all[f]->markRestPoint (point[f]);
}

bool FilterPair::standsStill (const RestPoint& point) const noexcept
{
    const auto all = filters();
    for (size_t f = 0; f < all.size(); ++f)
        if (! all[f]->standsStill (point[f]))
            return false;
    return true;
}

} // namespace tarnwell
