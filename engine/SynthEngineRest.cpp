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

    /** A state value this small (-240 dB) no longer counts: a tail that decays
        towards zero takes a long while to get there. */
    constexpr float tinyState = 1.0e-12f;

    /** Whether a 32-bit word reads as a float that is zero or normal: the words
        of small integers read as subnormal floats, so those have to match bit
        for bit. */
    bool zeroOrNormal (float x) noexcept { return x == 0.0f || std::isnormal (x); }

    /** Two 32-bit words that stand for the same state: the same bits, or two
        floats within a few units in the last place (a recursive filter fed a
        constant can settle into flipping its last bit for good), or both tinier
        than tinyState. */
    bool sameWord (uint32_t a, uint32_t b) noexcept
    {
        if (a == b)
            return true;
        const float x = std::bit_cast<float> (a), y = std::bit_cast<float> (b);
        if (! zeroOrNormal (x) || ! zeroOrNormal (y))
            return false;
        const float larger = std::max (std::abs (x), std::abs (y));
        return larger < tinyState || std::abs (x - y) <= 1.0e-6f * larger;
    }

    template <size_t size>
    bool nearlySame (const std::array<std::byte, size>& a, const std::array<std::byte, size>& b) noexcept
    {
        if (std::memcmp (a.data(), b.data(), size) == 0)
            return true;
        for (size_t i = 0; i + 4 <= size; i += 4)
        {
            uint32_t x = 0, y = 0;
            std::memcpy (&x, a.data() + i, 4);
            std::memcpy (&y, b.data() + i, 4);
            if (! sameWord (x, y))
                return false;
        }
        return std::memcmp (a.data() + size / 4 * 4, b.data() + size / 4 * 4, size % 4) == 0;
    }

    template <typename T, size_t size>
    void copyBytes (std::array<std::byte, size>& bytes, const T& object) noexcept
    {
        static_assert (sizeof (T) <= size);
        std::memcpy (bytes.data(), static_cast<const void*> (&object), sizeof (T));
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
    if (! (std::abs (midiLevel) < tinyTail) || ! (std::abs (accentSweep) < accentRest))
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
    flushTiny (accentSweep, accentRest);
    accent.flushBelow (accentRest);
    flushTiny (outputDcOutput[0]);
    flushTiny (outputDcOutput[1]);
}

void SynthEngine::takeRestSnapshot (RestSnapshot& snapshot) const noexcept
{
    const MultimodeFilter* filters[] = { &filter1Left, &filter1Right, &filter2Left, &filter2Right };
    for (size_t f = 0; f < 4; ++f)
        copyBytes (snapshot.filters[f], *filters[f]);
    copyBytes (snapshot.distortion, distortion);
    copyBytes (snapshot.accent, accent);
    copyBytes (snapshot.glides, glides);
    snapshot.voice = { keyNote,           midiNote,          midiLevel,    midiLevelTarget,  lastAccent,
                       accentSweep,       bodyState[0],      bodyState[1], outputDcInput[0], outputDcInput[1],
                       outputDcOutput[0], outputDcOutput[1], cutoff1,      cutoff2 };
}

bool SynthEngine::RestSnapshot::standsStillAgainst (const RestSnapshot& other) const noexcept
{
    for (size_t f = 0; f < 4; ++f)
        if (! nearlySame (filters[f], other.filters[f]))
            return false;

    std::array<std::byte, sizeof (voice)> a, b;
    std::memcpy (a.data(), voice.data(), sizeof (voice));
    std::memcpy (b.data(), other.voice.data(), sizeof (voice));
    return nearlySame (distortion, other.distortion) && nearlySame (accent, other.accent)
           && nearlySame (glides, other.glides) && nearlySame (a, b);
}

//==============================================================================
bool SynthEngine::renderQuietBlock (juce::AudioBuffer<float>& buffer, const BlockSettings& s, bool hostPlaying,
                                    BlockMidi& midi) noexcept
{
    // A note that starts inside the block makes it sound from there on. Any
    // other event of a quiet block changes nothing (no note is held to end). A
    // gain on its way to a new value renders its block: rest would skip the glide.
    if (restMode == RestMode::never || ! settingsHeld || gainMoves.any() || ! nothingCanSound (s, hostPlaying)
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
        takeRestSnapshot (*restSnapshot);

    render (buffer, s, hostPlaying, midi);

    quietSamples = isSilent (buffer) ? quietSamples + numSamples : 0;
    if (lastCheck && quietSamples >= needed)
    {
        takeRestSnapshot (*restCheck);
        resting = restSnapshot->standsStillAgainst (*restCheck);
    }
    return true;
}

} // namespace tarnwell
