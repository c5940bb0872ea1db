/*
 * Takes one run of a voice through the output chain in a fixed order: the body mixed in, the
 * saturation with the DC blocker, the distortion, the optional post effects, the output gain, then
 * the limiter that writes the host's buffers. Working samples live in two stack arrays of
 * maxRunLength floats, so a run may not be longer. set() fixes the block's settings; per-sample
 * glides replace them only when run.ramp is given and GainRamps reports that gain moving.
 * markRestPoint() and standsStill() compare the distortion's and DC blocker's states to tell when
 * the stage has settled.
 */
#include "engine/voice/OutputStage.h"

#include "engine/BlockSettings.h"
#include "engine/voice/GainRamps.h"

namespace tarnwell
{
void OutputStage::prepare (double rate)
{
    saturation.prepare (rate);
    dcBlocker.prepare (rate);
    distortion.prepare (rate);
    postFx.prepare (rate);
    limiter.prepare (rate);
}

// The saturation and the limiter keep no state, so these three are all there is to clear.
void OutputStage::reset() noexcept
{
    dcBlocker.reset();
    distortion.reset();
    postFx.reset();
}

void OutputStage::set (const BlockSettings& s) noexcept
{
    saturation.setShape (s.filterDrive, s.postFilterSat, s.preDrive, s.asymmetry);
    limiter.setOutputGain (s.outputGain);

    const auto& d = s.distortion;
    distortion.setType (d.type);
    distortion.setMix (d.mix);
    distortion.setDrive (d.drive);
    distortion.setOn (d.on);
    distortion.setLevel (Distortion::levelFromDecibels (d.levelDecibels));
    // The tone coefficient is worked out from the distortion's own rate, so prepare() has to come
    // before set() for it to match.
    distortion.setToneCoef (Distortion::toneCoefficient (d.tone, distortion.getSampleRate()));
    distortion.setMakeup (Distortion::makeupFor (d.type, d.drive));
}

//==============================================================================
bool OutputStage::process (const Run& run, const BlockSettings& s, const GainRamps& ramps, bool postFxRuns,
                           float* outLeft, float* outRight) noexcept
{
    jassert (run.length > 0 && run.length <= maxRunLength);
    Samples left, right;
    saturate (run, left, right);
    // Saturation, distortion, post effects and limiter must run in this order on the same two
    // arrays, each in place on the previous unit's output.
    distort (run, ramps, left, right);

    if (postFxRuns)
        runPostEffects (left, right, run.length, s, ramps, run.ramp);

    // A gliding output gain scales the samples here, and the gain below is then
    // 1, which leaves them as they are to the bit.
    float finalGain = limiter.getGain();
    // Without a gliding output gain the limiter applies the single gain set() stored for the whole
    // block.
    if (run.ramp != nullptr && ramps.moves().output)
    {
        for (size_t j = 0; j < (size_t) run.length; ++j)
        {
            const float gain = ramps.finalGain (run.ramp[j]);
            left[j] *= gain;
            right[j] *= gain;
        }
        finalGain = 1.0f;
    }

    return limiter.process (left.data(), right.data(), (size_t) run.length, finalGain, s.limiterOn, outLeft, outRight);
}

void OutputStage::saturate (const Run& run, Samples& left, Samples& right) noexcept
{
    const auto length = (size_t) run.length;
    for (size_t j = 0; j < length; ++j)
    {
        left[j] = run.filterL[j] + run.bodyGain[j] * run.bodyL[j];
        right[j] = run.filterR[j] + run.bodyGain[j] * run.bodyR[j];
    }

    saturation.process (left.data(), right.data(), length, run.vca);

    dcBlocker.process (left.data(), right.data(), length);
}

void OutputStage::distort (const Run& run, const GainRamps& ramps, Samples& left, Samples& right) noexcept
{
    // With nothing gliding the distortion keeps the mix and level set() gave it.
    if (run.ramp == nullptr || ! ramps.moves().distortion)
    {
        distortion.processBlock (left.data(), right.data(), run.length);
        return;
    }

    // Each sample gets the mix and level read at its own position in the ramps.
    Samples mixes, levels;
    for (size_t j = 0; j < (size_t) run.length; ++j)
    {
        mixes[j] = ramps.distortionMix (run.ramp[j]);
        levels[j] = ramps.distortionLevel (run.ramp[j]);
    }
    distortion.processBlock (left.data(), right.data(), run.length, mixes.data(), levels.data());
}

void OutputStage::runPostEffects (Samples& left, Samples& right, int length, const BlockSettings& s,
                                  const GainRamps& ramps, const float* ramp) noexcept
{
    if (ramp == nullptr || ! ramps.moves().fx)
    {
        for (size_t j = 0; j < (size_t) length; ++j)
            postFx.process (left[j], right[j], s.postFx, s.fxTempo);
        return;
    }

    for (size_t j = 0; j < (size_t) length; ++j)
    {
        // The four slot mixes are read per sample at this sample's ramp position.
        std::array<float, 4> mixes;
        for (size_t n = 0; n < 4; ++n)
            mixes[n] = ramps.fxMix (n, ramp[j]);
        postFx.process (left[j], right[j], s.postFx, mixes, s.fxTempo);
    }
}

// Each sample feeds zeros in and drops the result, only moving the post effects' internal state
// on.
void OutputStage::runSilence (int numSamples, const BlockSettings& s) noexcept
{
    for (int j = 0; j < numSamples; ++j)
    {
        float l = 0.0f, r = 0.0f;
        postFx.process (l, r, s.postFx, s.fxTempo);
    }
}

//==============================================================================
void OutputStage::markRestPoint (RestPoint& point) const noexcept
{
    distortion.markRestPoint (point.distortion);
    dcBlocker.markRestPoint (point.dcBlocker);
}

bool OutputStage::standsStill (const RestPoint& point) const noexcept
{
    // The saturation and the limiter are memoryless.
    return saturation.standsStill() && limiter.standsStill() && distortion.standsStill (point.distortion)
           && dcBlocker.standsStill (point.dcBlocker);
}

} // namespace tarnwell
