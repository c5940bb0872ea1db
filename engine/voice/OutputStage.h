#pragma once

#include <array>

#include "engine/effects/Distortion.h"
#include "engine/effects/FxRack.h"
#include "engine/voice/DcBlocker.h"
#include "engine/voice/OutputLimiter.h"
#include "engine/voice/OutputSaturation.h"

namespace tarnwell
{
struct BlockSettings;
class GainRamps;

/** The voice chain after the filters, up to the host's buffer: the body mixed
    back in under the filters, the saturation with the accented VCA and the
    asymmetry, the DC blocker, the distortion, the post effects ("ALL"), the
    output gain and the soft limiter, which also keeps anything non-finite from
    the host. Each unit runs through the whole run in turn, its settings'
    branches taken once for the run rather than on every sample. Audio thread,
    apart from prepare(). */
class OutputStage
{
public:
    /** The longest run process() takes. */
    static constexpr int maxRunLength = 64;

    /** Sets the rate of the distortion and the post effects and sizes their delay lines. */
    void prepare (double rate);
    /** Clears the distortion, the post effects and the DC blocker. */
    void reset() noexcept;

    /** The block's settings: the saturation's curve, the distortion and the output gain. */
    void set (const BlockSettings& s) noexcept;

    /** One run of both channels: the filters' output, the body's and its gain
        per sample, the VCA per sample, and where each sample stands in the
        block's gain ramps (nullptr while no gain glides); length 1..maxRunLength. */
    struct Run
    {
        const float* filterL;
        const float* filterR;
        const float* bodyL;
        const float* bodyR;
        const float* bodyGain;
        const float* vca;
        const float* ramp;
        int length;
    };
    /** Runs the stage, the post effects only when postFxRuns, and writes outLeft
        and outRight (either may be nullptr). Returns whether a non-finite sample
        was caught. */
    bool process (const Run& run, const BlockSettings& s, const GainRamps& ramps, bool postFxRuns, float* outLeft,
                  float* outRight) noexcept;

    /** The post effects on numSamples of silence, as a rest hands them: their
        modulation runs on, their output is not heard. */
    void runSilence (int numSamples, const BlockSettings& s) noexcept;

    /** The block's output gain, the distortion's mix and level: where the gain ramps glide from. */
    float getGain() const noexcept { return limiter.getGain(); }
    float getDistortionMix() const noexcept { return distortion.getMix(); }
    float getDistortionLevel() const noexcept { return distortion.getLevel(); }
    /** The post effects' rate, which sets how long their delay lines ring. */
    double getSampleRate() const noexcept { return postFx.getSampleRate(); }

    //==============================================================================
    /** Sets a DC-blocker output smaller in size than level to exactly 0. */
    void flushTailsBelow (float level) noexcept { dcBlocker.flushOutputBelow (level); }
    /** The states of the distortion and the DC blocker, to compare with later;
        the saturation and the limiter keep none, and the post effects' tails are
        the rest's to wait out. */
    struct RestPoint
    {
        Distortion::RestPoint distortion;
        DcBlocker::RestPoint dcBlocker;
    };
    void markRestPoint (RestPoint& point) const noexcept;
    bool standsStill (const RestPoint& point) const noexcept;

private:
    using Samples = std::array<float, maxRunLength>;
    /** The body mixed in, saturation, VCA, asymmetry and the DC blocker. */
    void saturate (const Run& run, Samples& left, Samples& right) noexcept;
    void distort (const Run& run, const GainRamps& ramps, Samples& left, Samples& right) noexcept;
    /** The post effects over the run, their mixes gliding when ramp is given. */
    void runPostEffects (Samples& left, Samples& right, int length, const BlockSettings& s, const GainRamps& ramps,
                         const float* ramp) noexcept;

    OutputSaturation saturation;
    DcBlocker dcBlocker;
    Distortion distortion;
    FxRack postFx;
    OutputLimiter limiter;
};

} // namespace tarnwell
