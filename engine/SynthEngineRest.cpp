// Rest: the block that costs next to nothing because nothing can sound.
#include "engine/SynthEngine.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace tarnwell
{
namespace
{
    /** A decaying gate, sweep or DC-blocker output below this (-180 dB) is taken
        as ended: a one-pole never reaches zero on its own, it stalls at the
        smallest value its arithmetic can still shrink. */
    constexpr float tinyTail = 1.0e-9f;

    /** The accent circuit's values, decaying one-poles read by the cutoff and the
        VCA, count as at rest below this (-120 dB): they take seconds to reach zero
        on their own, and nothing below this level can be heard. */
    constexpr float accentRest = 1.0e-6f;

    void flushTiny (float& x, float level = tinyTail) noexcept
    {
        if (std::abs (x) < level)
            x = 0.0f;
    }

    bool isSilent (const juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int channel = 0; channel < std::min (buffer.getNumChannels(), 2); ++channel)
        {
            const float* samples = buffer.getReadPointer (channel);
            for (int j = 0; j < buffer.getNumSamples(); ++j)
                if (! (std::abs (samples[j]) < SynthEngine::silenceLevel))
                    return false;
        }
        return true;
    }
} // namespace

//==============================================================================
void SynthEngine::forgetRest() noexcept
{
    resting = false;
    quietSamples = 0;
}

bool SynthEngine::nothingCanSound (const BlockSettings& s, bool hostPlaying) const noexcept
{
    if (midiNoteHeld || gateHeld || pendingNoteOffKey >= 0 || s.motionDepth > 0.0f)
        return false;
    if (! (std::abs (midiLevel) < tinyTail) || ! accentSweep.isQuietBelow (accentRest))
        return false;

    // A running lane plays its next step on time only when it is rendered.
    for (size_t k = 0; k < 4; ++k)
    {
        const auto& lane = s.lanes[k];
        const bool running = lane.on && ! (lane.hostSync && ! hostPlaying);
        if (running || ! sequencerLanes[k].isStoppedBelow (tinyTail))
            return false;
    }

    if (! accent.isQuietBelow (accentRest))
        return false;

    for (int e = 0; e < ModulationMatrix::numEnvelopes; ++e)
        if (modulation.getEnvelopeState (e).stage != ModulationMatrix::idle)
            return false;

    return dadorar1.isSilent() && dadorar2.isSilent();
}

void SynthEngine::flushTinyTails() noexcept
{
    for (auto& lane : sequencerLanes)
        lane.settleIfBelow (tinyTail);
    flushTiny (midiLevel);
    accentSweep.flushBelow (accentRest);
    accent.flushBelow (accentRest);
    outputDcBlocker.flushOutputBelow (tinyTail);
}

std::array<float, 5> SynthEngine::voiceValues() const noexcept
{
    return { keyNote, midiNote, midiLevel, midiLevelTarget, lastAccent };
}

void SynthEngine::markRestPoints (RestSnapshot& snapshot) const noexcept
{
    const MultimodeFilter* filters[] = { &filter1Left, &filter1Right, &filter2Left, &filter2Right };
    for (size_t f = 0; f < 4; ++f)
        filters[f]->markRestPoint (snapshot.filters[f]);
    distortion.markRestPoint (snapshot.distortion);
    accent.markRestPoint (snapshot.accent);
    for (size_t m = 0; m < 4; ++m)
        glides[m].markRestPoint (snapshot.glides[m]);
    accentSweep.markRestPoint (snapshot.sweep);
    body.markRestPoint (snapshot.body);
    outputDcBlocker.markRestPoint (snapshot.dcBlocker);
    cutoffFollowers.markRestPoint (snapshot.cutoffs);
    snapshot.voice = voiceValues();
}

bool SynthEngine::chainStandsStill (const RestSnapshot& snapshot) const noexcept
{
    const MultimodeFilter* filters[] = { &filter1Left, &filter1Right, &filter2Left, &filter2Right };
    for (size_t f = 0; f < 4; ++f)
        if (! filters[f]->standsStill (snapshot.filters[f]))
            return false;
    for (size_t m = 0; m < 4; ++m)
        if (! glides[m].standsStill (snapshot.glides[m]))
            return false;

    // The pre-drive, the saturation and the limiter keep no state; the filter
    // motion's phase runs on through rest, and only its depth counts.
    const bool statelessStill = preDrive.standsStill() && outputSaturation.standsStill() && limiter.standsStill();
    return statelessStill && filterMotion.standsStill() && distortion.standsStill (snapshot.distortion)
           && accent.standsStill (snapshot.accent) && accentSweep.standsStill (snapshot.sweep)
           && body.standsStill (snapshot.body) && outputDcBlocker.standsStill (snapshot.dcBlocker)
           && cutoffFollowers.standsStill (snapshot.cutoffs) && rest::sameStates (voiceValues(), snapshot.voice);
}

//==============================================================================
bool SynthEngine::renderQuietBlock (juce::AudioBuffer<float>& buffer, const BlockSettings& s, bool hostPlaying,
                                    BlockMidi& midi) noexcept
{
    // A note that starts inside the block makes it sound from there on. Any
    // other event of a quiet block changes nothing (no note is held to end). A
    // gain on its way to a new value renders its block: rest would skip the glide.
    if (restMode == RestMode::never || ! settingsHeld || gainRamps.moves().any() || ! nothingCanSound (s, hostPlaying)
        || noteOnAhead (midi))
    {
        forgetRest();
        return false;
    }

    flushTinyTails();

    if (resting)
    {
        if (restMode == RestMode::sleep)
        {
            sleepThrough (buffer, s);
            return true;
        }

        // The same block rendered in full, to be compared with sleeping.
        render (buffer, s, hostPlaying, midi);
        return true;
    }

    // Not resting yet: the block renders, and the engine rests from the next one
    // on once the output has been silent for long enough and the chain has
    // stopped moving. With an effect slot running, long enough is the length of
    // its delay lines: then whatever they held has been played out.
    bool fxRuns = false;
    for (const auto& fx : s.fx)
        fxRuns = fxRuns || (fx.on && fx.mix > FxRack::silentMix);
    const int numSamples = buffer.getNumSamples();
    const int64_t needed =
        fxRuns ? (int64_t) std::ceil (FxRack::maxDelaySeconds * postFx.getSampleRate()) + FxRack::delayPaddingSamples
               : (int64_t) numSamples;
    const bool lastCheck = quietSamples + numSamples >= needed;
    if (lastCheck)
        markRestPoints (*restSnapshot);

    render (buffer, s, hostPlaying, midi);

    quietSamples = isSilent (buffer) ? quietSamples + numSamples : 0;
    if (lastCheck && quietSamples >= needed)
        resting = chainStandsStill (*restSnapshot);
    return true;
}

} // namespace tarnwell
