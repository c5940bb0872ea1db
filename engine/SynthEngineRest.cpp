// Rest: the block that costs next to nothing because nothing can sound, and
// the sleep that runs what moves freely through it.
#include "engine/SynthEngine.h"

#include <algorithm>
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

    bool sameBits (float a, float b) noexcept { return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b); }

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
    if (noteInput.isHeld() || gateHeld || noteInput.hasPendingNoteOff() || s.motionDepth > 0.0f)
        return false;
    if (! (std::abs (midiLevel) < tinyTail) || ! accentSweep.isQuietBelow (accentRest))
        return false;

    if (! laneClock.quietBelow (s, hostPlaying, tinyTail))
        return false;

    if (! accent.isQuietBelow (accentRest))
        return false;

    for (int e = 0; e < ModulationMatrix::numEnvelopes; ++e)
        if (modulation.getEnvelopeState (e).stage != ModulationMatrix::idle)
            return false;

    return dadorar1.isSilent() && dadorar2.isSilent();
}

void SynthEngine::flushTinyTails() noexcept
{
    laneClock.settleIfBelow (tinyTail);
    flushTiny (midiLevel);
    accentSweep.flushBelow (accentRest);
    accent.flushBelow (accentRest);
    output.flushTailsBelow (tinyTail);
}

std::array<float, 5> SynthEngine::voiceValues() const noexcept
{
    return { keyNote, midiNote, midiLevel, midiLevelTarget, lastAccent };
}

void SynthEngine::markRestPoints (RestSnapshot& snapshot) const noexcept
{
    filters.markRestPoint (snapshot.filters);
    output.markRestPoint (snapshot.output);
    accent.markRestPoint (snapshot.accent);
    for (size_t m = 0; m < 4; ++m)
        glides[m].markRestPoint (snapshot.glides[m]);
    accentSweep.markRestPoint (snapshot.sweep);
    body.markRestPoint (snapshot.body);
    cutoffFollowers.markRestPoint (snapshot.cutoffs);
    snapshot.voice = voiceValues();
}

bool SynthEngine::chainStandsStill (const RestSnapshot& snapshot) const noexcept
{
    if (! filters.standsStill (snapshot.filters))
        return false;
    for (size_t m = 0; m < 4; ++m)
        if (! glides[m].standsStill (snapshot.glides[m]))
            return false;

    // The pre-drive keeps no state; the filter motion's phase runs on through
    // rest, and only its depth counts.
    return sources.getPreDrive().standsStill() && filterMotion.standsStill() && output.standsStill (snapshot.output)
           && accent.standsStill (snapshot.accent) && accentSweep.standsStill (snapshot.sweep)
           && body.standsStill (snapshot.body) && cutoffFollowers.standsStill (snapshot.cutoffs)
           && rest::sameStates (voiceValues(), snapshot.voice);
}

//==============================================================================
bool SynthEngine::renderQuietBlock (juce::AudioBuffer<float>& buffer, const BlockSettings& s, bool hostPlaying,
                                    BlockMidi& midi) noexcept
{
    // A note that starts inside the block makes it sound from there on. Any
    // other event of a quiet block changes nothing (no note is held to end). A
    // gain on its way to a new value renders its block: rest would skip the glide.
    if (restMode == RestMode::never || ! settingsHeld || gainRamps.moves().any() || ! nothingCanSound (s, hostPlaying)
        || midi.noteOnAhead())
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
        fxRuns ? (int64_t) std::ceil (FxRack::maxDelaySeconds * output.getSampleRate()) + FxRack::delayPaddingSamples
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

//==============================================================================
void SynthEngine::sleepThrough (juce::AudioBuffer<float>& buffer, const BlockSettings& s) noexcept
{
    // Nothing sounds, and the filters, the accent circuit and the output stage
    // stand still. What runs free runs on sample by sample as in render(), so
    // that the engine wakes where it would stand had it never slept: the
    // oscillators' phases and shaping state, the effect slots' modulation on
    // their silent inputs, the sample layers' playheads and grain draws, the
    // filter motion's phase (tempo-synced) and the display counter. Their output
    // is silence or is not heard, so it is dropped.
    const int numSamples = buffer.getNumSamples();
    for (int channel = 0; channel < std::min (buffer.getNumChannels(), 2); ++channel)
        buffer.clear (channel, 0, numSamples);

    // Every unit runs its own samples in the order render() gives them; no unit
    // reads another's state here, so each runs through the block apart from
    // the others.
    const RenderConstants constants = blockConstants;
    for (int j = 0; j < numSamples; ++j)
        filterMotion.advancePhase();

    sleepOscillators (numSamples, s, constants);
    if (numSamples > 0)
        keyNote = (glides[0].getPitch() + glides[1].getPitch() + glides[2].getPitch() + glides[3].getPitch()) * 0.25f;

    sources.sleepLayersAndDisplays (numSamples);

    // The output stage hands the post effects silence while at rest.
    if (constants.postFxRuns)
        output.runSilence (numSamples, s);
}

float SynthEngine::restFrequencyOf (size_t m, float pitch) noexcept
{
    if (! restFrequencyKnown[m] || ! sameBits (pitch, restPitch[m]))
    {
        restFrequencyKnown[m] = true;
        restPitch[m] = pitch;
        restFrequency[m] = std::clamp (midiNoteToHz (pitch), 5.0f, 22000.0f);
    }
    return restFrequency[m];
}

void SynthEngine::sleepOscillators (int numSamples, const BlockSettings& s, const RenderConstants& constants) noexcept
{
    if (numSamples <= 0)
        return;

    // An oscillator that is unrouted and holds its pitch runs at one frequency
    // for the block, and when unheard only its phases move. Every oscillator
    // takes its own steps in order; none reads another's state.
    std::array<bool, 4> atRest{};
    for (size_t m = 0; m < 4; ++m)
    {
        atRest[m] = ! SourceMix::routedToSlots (m, s, constants.sources) && ! glides[m].isGliding();
        if (! atRest[m])
        {
            sleepOscillator (m, numSamples, s, constants);
        }
        else
        {
            // A held pitch gives the very frequency of the last block: setting
            // it again would only make the lone voice work its numbers out anew.
            glides[m].advance();
            const float hz = restFrequencyOf (m, glides[m].getPitch() + s.tune[m] + s.masterTune + s.pitchOffset[m]);
            if (! sameBits (hz, sources.oscillator (m).getFrequency()))
                sources.oscillator (m).setFrequency (hz);
        }
    }

    // A heard oscillator's silent run keeps its recursions in registers over
    // the whole block; the unheard ones' phases then take the block's steps,
    // mostly in long strides.
    for (size_t m = 0; m < 4; ++m)
        if (atRest[m] && constants.sources.oscHeard[m])
            sources.oscillator (m).renderSilently (numSamples);
    for (size_t m = 0; m < 4; ++m)
        if (atRest[m] && ! constants.sources.oscHeard[m])
            sources.oscillator (m).advancePhases (numSamples);
}

void SynthEngine::sleepOscillator (size_t m, int numSamples, const BlockSettings& s,
                                   const RenderConstants& constants) noexcept
{
    // Routed or gliding: sample by sample, as renderOscillators() runs it.
    auto& osc = sources.oscillator (m);
    auto& glide = glides[m];
    const bool routed = SourceMix::routedToSlots (m, s, constants.sources);
    const float gate = s.lanes[m].on ? laneClock.lane (m).getLevel() : midiLevel;
    for (int j = 0; j < numSamples; ++j)
    {
        glide.advance();
        osc.setFrequency (restFrequencyOf (m, glide.getPitch() + s.tune[m] + s.masterTune + s.pitchOffset[m]));

        float rawL = 0.0f, rawR = 0.0f;
        if (constants.sources.oscHeard[m])
            osc.renderStereo (rawL, rawR);
        else
            osc.advancePhases();
        if (routed)
            sources.runRoutedSlots (m, rawL * gate, rawR * gate, s, constants.sources);
    }
}

} // namespace tarnwell
