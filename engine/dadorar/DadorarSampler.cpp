#include "engine/dadorar/DadorarSampler.h"

#include <algorithm>

#include "engine/dadorar/DadorarSampleLoader.h"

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

DadorarSampler::DadorarSampler() :
    backgroundLoader (std::make_unique<DadorarBackgroundLoader> (
        [this] (uint64_t generation, SamplePointer data, const juce::String& message)
        { backgroundDecodeFinished (generation, std::move (data), message); }))
{
    for (auto& marker : grainMarkers)
        marker.store (-1.0f, std::memory_order_relaxed);

    retired.reserve (8);
    updateEnvelopeCoefficients();
}

DadorarSampler::~DadorarSampler()
{
    // First: a decode still running would publish into the members below.
    backgroundLoader.reset();

    // No block renders any more: the audio side's pointer is dropped with the data.
    stopTimer();
    audioSample = nullptr;
    audioInUse.store (nullptr);
    publishedForAudio.store (nullptr);
    publishedSample.store (nullptr);
    retired.clear();
}

//==============================================================================
bool DadorarSampler::loadSample (const juce::String& path, juce::String& error)
{
    auto data = DadorarSampleLoader::load (path, error);

    if (data == nullptr)
        return false;

    const std::lock_guard<std::mutex> lock (publishLock);
    backgroundLoader->cancel();
    publishUnderLock (std::move (data));
    // After the publication, so a concurrent getStatePath never sees neither path.
    keptPath.store (nullptr);
    return true;
}

void DadorarSampler::clearSample()
{
    const std::lock_guard<std::mutex> lock (publishLock);
    backgroundLoader->cancel();
    publishUnderLock (nullptr);
    keptPath.store (nullptr);
}

void DadorarSampler::publishSampleData (SamplePointer newData)
{
    const std::lock_guard<std::mutex> lock (publishLock);
    backgroundLoader->cancel();
    publishUnderLock (std::move (newData));
}

void DadorarSampler::publishUnderLock (SamplePointer newData)
{
    const auto* forAudio = newData.get();
    auto previous = publishedSample.exchange (std::move (newData));
    publishedForAudio.store (forAudio);

    if (previous != nullptr)
    {
        // The audio thread may still render it: keep it alive here until it lets go.
        retired.push_back (std::move (previous));
        startTimer (retireIntervalMs);
    }

    releaseRetiredUnderLock();
}

void DadorarSampler::restoreSamplePath (const juce::String& path)
{
    if (path.isEmpty())
    {
        clearSample();
        return;
    }

    const std::lock_guard<std::mutex> lock (publishLock);
    const auto generation = backgroundLoader->cancel();
    // Kept before the sample is withdrawn, so a concurrent getStatePath never sees
    // neither path.
    keptPath.store (std::make_shared<const juce::String> (path));
    publishUnderLock (nullptr);
    lastLoadMessage.clear();
    backgroundLoader->request (path, generation);
}

void DadorarSampler::backgroundDecodeFinished (uint64_t generation, SamplePointer data, const juce::String& message)
{
    const std::lock_guard<std::mutex> lock (publishLock);

    // A load, clear or restore since the request supersedes it; checked under the lock
    // they take, so a result never lands after them.
    if (! backgroundLoader->isCurrent (generation))
        return;

    lastLoadMessage = message;

    if (data != nullptr)
    {
        publishUnderLock (std::move (data));
        keptPath.store (nullptr);
    }
}

juce::String DadorarSampler::getLastLoadMessage() const
{
    const std::lock_guard<std::mutex> lock (publishLock);
    return lastLoadMessage;
}

DadorarSampler::SamplePointer DadorarSampler::getPublishedSample() const
{
    const std::lock_guard<std::mutex> lock (publishLock);
    return publishedSample.load();
}

juce::String DadorarSampler::getStatePath() const
{
    const std::lock_guard<std::mutex> lock (publishLock);
    if (const auto data = publishedSample.load())
        return data->path;

    if (const auto kept = keptPath.load())
        return *kept;

    return {};
}

juce::ValueTree DadorarSampler::saveState (const juce::Identifier& type) const
{
    juce::ValueTree state (type);
    state.setProperty ("path", getStatePath(), nullptr);
    return state;
}

void DadorarSampler::restoreState (const juce::ValueTree& state)
{
    restoreSamplePath (state.getProperty ("path").toString());
}

void DadorarSampler::releaseRetiredSamples()
{
    const std::lock_guard<std::mutex> lock (publishLock);
    releaseRetiredUnderLock();
}

int DadorarSampler::getNumRetiredSamples() const
{
    const std::lock_guard<std::mutex> lock (publishLock);
    return (int) retired.size();
}

void DadorarSampler::releaseRetiredUnderLock()
{
    // Hazard-pointer rule, all accesses sequentially consistent: publishSampleData stores
    // the new pointer for the audio thread before this reads audioInUse, and the audio
    // thread stores audioInUse before it checks that the pointer is still published. So a
    // retired sample the audio thread renders, or is about to render, is named by
    // audioInUse here; any other retired sample can never be picked up again. A copy held
    // by another non-audio thread (getPublishedSample) keeps it too.
    const auto* inUse = audioInUse.load();

    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [inUse] (const SamplePointer& data)
                                   { return data.get() != inUse && data.use_count() <= 1; }),
                   retired.end());

    if (retired.empty())
        stopTimer();
}

void DadorarSampler::timerCallback() { releaseRetiredSamples(); }

//==============================================================================
int DadorarSampler::getWaveformOverview (float* destination) const
{
    if (destination == nullptr)
        return 0;

    const auto data = getPublishedSample();

    if (data == nullptr || data->buffer.getNumSamples() < 2)
        return 0;

    const auto n = data->buffer.getNumSamples();
    const auto* first = data->buffer.getReadPointer (0);
    const auto* second = data->buffer.getReadPointer (data->buffer.getNumChannels() > 1 ? 1 : 0);
    const auto last = (double) (n - 2);

    for (int i = 0; i < overviewSize; ++i)
    {
        const auto position = std::min ((double) i * (double) (n - 1) / (double) (overviewSize - 1), last);
        const auto index = (int) position;
        const auto fraction = (float) (position - (double) index);
        const auto a = first[index] + (first[index + 1] - first[index]) * fraction;
        const auto b = second[index] + (second[index + 1] - second[index]) * fraction;
        destination[i] = (a + b) * 0.5f;
    }

    return overviewSize;
}

juce::String DadorarSampler::getSamplePath() const
{
    const auto data = getPublishedSample();
    return data != nullptr ? data->path : juce::String();
}

juce::String DadorarSampler::getSampleName() const
{
    const auto data = getPublishedSample();
    return data != nullptr ? data->fileName : juce::String (noSampleName);
}

//==============================================================================
void DadorarSampler::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 1.0 ? newSampleRate : 1.0;
    updateEnvelopeCoefficients();
    updateRegion();
    reset();
}

void DadorarSampler::reset()
{
    resetPlayback();
    displayFifo.reset();
}

void DadorarSampler::resetPlayback() noexcept
{
    playhead = 0.0;
    scanPosition = 0.0;
    envelope = 0.0f;
    gate = 0.0f;
    grainCountdown = 0.0;
    displayCounter = 0;
    displayPosition.store (0.0f, std::memory_order_relaxed);

    for (auto& grain : grains)
        grain = DadorarGrain{};

    for (auto& marker : grainMarkers)
        marker.store (-1.0f, std::memory_order_relaxed);
}

void DadorarSampler::setParameters (const DadorarSettings& newSettings) noexcept
{
    settings = withFiniteValues (newSettings);

    if (publishedForAudio.load() != audioSample)
        adoptPublishedSample();

    updateEnvelopeCoefficients();
    updateRegion();

    // A position that ever left the finite numbers would stay broken for good.
    if (! std::isfinite (playhead))
        playhead = 0.0;

    if (frames > 0 && playhead <= 0.0)
        playhead = regionStart;
}

void DadorarSampler::adoptPublishedSample() noexcept
{
    // Announce the candidate, then check it is still the published one: if the message
    // thread replaced it in between, it may have missed the announcement and freed it, so
    // the newer pointer is tried instead.
    const SampleData* adopted = nullptr;
    auto* candidate = publishedForAudio.load();

    for (int attempt = 0; attempt < maxPickUpAttempts; ++attempt)
    {
        audioInUse.store (candidate);
        const auto* check = publishedForAudio.load();

        if (check == candidate)
        {
            adopted = candidate;
            break;
        }

        candidate = check;
    }

    if (adopted == nullptr)
        audioInUse.store (nullptr);

    audioSample = adopted;

    const auto* buffer = adopted != nullptr ? &adopted->buffer : nullptr;
    frames = buffer != nullptr ? buffer->getNumSamples() : 0;
    lastReadPosition = (double) std::max (frames - 2, 0);
    channels[0] = frames > 0 ? buffer->getReadPointer (0) : nullptr;
    channels[1] = frames > 0 ? buffer->getReadPointer (buffer->getNumChannels() > 1 ? 1 : 0) : nullptr;

    // A new sample starts from rest; done here rather than on the message thread, which
    // would race with the renderer.
    resetPlayback();
}

void DadorarSampler::noteOn (float noteNumber, bool legato) noexcept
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

void DadorarSampler::getGrainPositions (float* destination) const noexcept
{
    if (destination == nullptr)
        return;

    for (size_t i = 0; i < grainMarkers.size(); ++i)
        destination[i] = grainMarkers[i].load (std::memory_order_relaxed);
}

//==============================================================================
void DadorarSampler::updateEnvelopeCoefficients() noexcept
{
    // One-pole factor 1 - exp (-1 / (time x rate)): the envelope covers 63 % of the way
    // to the gate in the attack or release time.
    const auto attackSeconds = std::max ((double) settings.attack, 0.001);
    const auto releaseSeconds = std::max ((double) settings.release, 0.003);
    attackCoefficient = (float) (1.0 - std::exp (-1.0 / (attackSeconds * sampleRate)));
    releaseCoefficient = (float) (1.0 - std::exp (-1.0 / (releaseSeconds * sampleRate)));
}

void DadorarSampler::updateRegion() noexcept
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
    playbackRate = std::pow (2.0, semitones / 12.0) * (audioSample->sampleRate / sampleRate);
}

void DadorarSampler::spawnGrain() noexcept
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
