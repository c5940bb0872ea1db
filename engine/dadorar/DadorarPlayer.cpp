#include "engine/dadorar/DadorarPlayer.h"

#include <algorithm>

namespace tarnwell
{
namespace
{
    /** The value, or fallback when it is NaN or infinite. */
    float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }

    /** Settings with every non-finite number replaced by its construction value, so a
        broken input can never reach a state that outlives the block. */
    DadorarSettings withFiniteValues (const DadorarSettings& in) noexcept
    {
        const DadorarSettings defaults;
        auto out = in;
        out.start = finiteOr (in.start, defaults.start);
        out.end = finiteOr (in.end, defaults.end);
        out.loopStart = finiteOr (in.loopStart, defaults.loopStart);
        out.loopEnd = finiteOr (in.loopEnd, defaults.loopEnd);
        out.position = finiteOr (in.position, defaults.position);
        out.stretch = finiteOr (in.stretch, defaults.stretch);
        out.coarse = finiteOr (in.coarse, defaults.coarse);
        out.fine = finiteOr (in.fine, defaults.fine);
        out.root = finiteOr (in.root, defaults.root);
        out.level = finiteOr (in.level, defaults.level);
        out.pan = finiteOr (in.pan, defaults.pan);
        out.width = finiteOr (in.width, defaults.width);
        out.attack = finiteOr (in.attack, defaults.attack);
        out.release = finiteOr (in.release, defaults.release);
        out.grainSize = finiteOr (in.grainSize, defaults.grainSize);
        out.grainDensity = finiteOr (in.grainDensity, defaults.grainDensity);
        out.grainSpray = finiteOr (in.grainSpray, defaults.grainSpray);
        out.grainPitch = finiteOr (in.grainPitch, defaults.grainPitch);
        out.grainStereo = finiteOr (in.grainStereo, defaults.grainStereo);
        return out;
    }
} // namespace

DadorarPlayer::DadorarPlayer() noexcept { updateEnvelopeCoefficients(); }

//==============================================================================
void DadorarPlayer::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 1.0 ? newSampleRate : 1.0;
    updateEnvelopeCoefficients();
    updateRegion();
    reset();
}

void DadorarPlayer::reset() noexcept
{
    resetPlayback();
    display.reset();
}

void DadorarPlayer::resetPlayback() noexcept
{
    playhead = 0.0;
    scanPosition = 0.0;
    envelope = 0.0f;
    gate = 0.0f;
    grainCountdown = 0.0;

    for (auto& grain : grains)
        grain = DadorarGrain{};

    display.restart();
}

//==============================================================================
void DadorarPlayer::setSettings (const DadorarSettings& newSettings) noexcept
{
    settings = withFiniteValues (newSettings);
    updateEnvelopeCoefficients();
    updateRegion();
    keepSettings();
}

void DadorarPlayer::keepSettings() noexcept
{
    // A position that ever left the finite numbers would stay broken for good.
    if (! std::isfinite (playhead))
        playhead = 0.0;

    if (frames > 0 && playhead <= 0.0)
        playhead = regionStart;
}

void DadorarPlayer::setSample (const DadorarSampleData* data) noexcept
{
    sample = data;

    const auto* buffer = data != nullptr ? &data->buffer : nullptr;
    frames = buffer != nullptr ? buffer->getNumSamples() : 0;
    lastReadPosition = (double) std::max (frames - 2, 0);
    channels[0] = frames > 0 ? buffer->getReadPointer (0) : nullptr;
    channels[1] = frames > 0 ? buffer->getReadPointer (buffer->getNumChannels() > 1 ? 1 : 0) : nullptr;

    // A new sample starts from rest, at the start of its region.
    resetPlayback();
    updateRegion();

    if (frames > 0)
        playhead = regionStart;
}

void DadorarPlayer::noteOn (float noteNumber, bool legato) noexcept
{
    if (std::isfinite (noteNumber))
        note = noteNumber;

    gate = 1.0f;
    updateRegion();

    if (legato && settings.loop)
        return;

    playhead = settings.reverse ? regionEnd : regionStart;
    scanPosition = 0.0;

    for (auto& grain : grains)
        grain.active = false;

    grainCountdown = 0.0;
}

//==============================================================================
void DadorarPlayer::updateEnvelopeCoefficients() noexcept
{
    // One-pole factor 1 - exp (-1 / (time x rate)): the envelope covers 63 % of the way
    // to the gate in the attack or release time.
    const auto attackSeconds = std::max ((double) settings.attack, 0.001);
    const auto releaseSeconds = std::max ((double) settings.release, 0.003);
    attackCoefficient = (float) (1.0 - std::exp (-1.0 / (attackSeconds * sampleRate)));
    releaseCoefficient = (float) (1.0 - std::exp (-1.0 / (releaseSeconds * sampleRate)));
}

void DadorarPlayer::updateRegion() noexcept
{
    if (frames < 2)
    {
        regionStart = 0.0;
        regionEnd = 1.0;
        loopStart = 0.0;
        loopEnd = 1.0;
        playbackRate = 1.0;
        return;
    }

    const auto last = std::max ((double) frames - 1.0, 1.0);
    const auto start = (double) settings.start;
    const auto end = (double) settings.end;

    regionStart = juce::jlimit (0.0, last, juce::jlimit (0.0, 1.0, start) * last);
    regionEnd = std::max (regionStart + 1.0, std::min (last, std::max (start + 0.001, std::min (end, 1.0)) * last));

    const auto regionLength = regionEnd - regionStart;
    loopStart = regionStart + regionLength * juce::jlimit (0.0, 1.0, (double) settings.loopStart);
    loopEnd = std::max (
        loopStart + 1.0,
        std::min (regionEnd, regionStart + regionLength * juce::jlimit (0.0, 1.0, (double) settings.loopEnd)));

    // Semitones of transposition (plus the note against the root when tracking keys),
    // times the file's rate against the engine's.
    const auto semitones = (double) settings.coarse + 0.01 * (double) settings.fine
                           + (settings.keyTrack ? (double) note - (double) settings.root : 0.0);
    playbackRate = std::pow (2.0, semitones / 12.0) * (sample->sampleRate / sampleRate);
}

void DadorarPlayer::spawnGrain() noexcept
{
    // The first idle slot; with all eight busy the first slot is taken over.
    auto* grain = &grains[0];

    for (auto& candidate : grains)
    {
        if (! candidate.active)
        {
            grain = &candidate;
            break;
        }
    }

    // Three draws per grain, always in this order, so the sequence never depends on the
    // settings: start jitter, pitch jitter, pan.
    const auto startJitter = (double) bipolarRandom (seed);
    const auto pitchJitter = (double) bipolarRandom (seed);
    const auto panJitter = bipolarRandom (seed);

    const auto span = std::max (regionEnd - regionStart, 2.0);
    const auto offset = juce::jlimit (0.0, 1.0, fractionalPart ((double) settings.position + scanPosition));
    // Spray scatters the start by up to 30 % of the region either way.
    auto start = regionStart + span * offset + startJitter * (double) settings.grainSpray * span * 0.3;
    start = start < regionStart ? regionStart : std::min (regionEnd - 1.0, start);

    grain->position = start;
    grain->rate = playbackRate * std::pow (2.0, pitchJitter * (double) settings.grainPitch / 12.0);

    if (settings.reverseGrains)
        grain->rate = -grain->rate;

    grain->age = 0;
    // At least 16 samples, so a short grain at a low rate still has a window.
    const auto lengthSamples = (double) settings.grainSize * 0.001 * sampleRate;
    grain->length = lengthSamples >= 16.0 ? (int) std::min (lengthSamples, 1.0e9) : 16;
    grain->active = true;
    grain->pan = panJitter * settings.grainStereo;
}

} // namespace tarnwell
