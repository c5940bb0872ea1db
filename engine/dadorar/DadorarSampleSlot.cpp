#include "engine/dadorar/DadorarSampleSlot.h"

#include <algorithm>

#include "engine/dadorar/DadorarSampleLoader.h"
#include "engine/text/ExternalText.h"

namespace tarnwell
{
DadorarSampleSlot::DadorarSampleSlot() :
    backgroundLoader (std::make_unique<DadorarBackgroundLoader> (
        [this] (uint64_t generation, SamplePointer data, const juce::String& message)
        { backgroundDecodeFinished (generation, std::move (data), message); }))
{
    retired.reserve (8);
}

DadorarSampleSlot::~DadorarSampleSlot()
{
    // First: a decode still running would publish into the members below. Stopped
    // before it is released: a completion under way, waiting for publishLock, still
    // asks the loader whether its result is current.
    backgroundLoader->stop();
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
bool DadorarSampleSlot::loadSample (const juce::String& path, juce::String& error)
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

void DadorarSampleSlot::clearSample()
{
    const std::lock_guard<std::mutex> lock (publishLock);
    backgroundLoader->cancel();
    publishUnderLock (nullptr);
    keptPath.store (nullptr);
}

void DadorarSampleSlot::publishSampleData (SamplePointer newData)
{
    const std::lock_guard<std::mutex> lock (publishLock);
    backgroundLoader->cancel();
    publishUnderLock (std::move (newData));
}

void DadorarSampleSlot::publishUnderLock (SamplePointer newData)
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

void DadorarSampleSlot::restoreSamplePath (const juce::String& path)
{
    // A path that is not well-formed text names no file the loader would open, and kept
    // for the next save it would be written back in a form the state reader refuses.
    if (path.isEmpty() || ! isWellFormedText (path))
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

void DadorarSampleSlot::backgroundDecodeFinished (uint64_t generation, SamplePointer data, const juce::String& message)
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

juce::String DadorarSampleSlot::getLastLoadMessage() const
{
    const std::lock_guard<std::mutex> lock (publishLock);
    return lastLoadMessage;
}

DadorarSampleSlot::SamplePointer DadorarSampleSlot::getPublishedSample() const
{
    const std::lock_guard<std::mutex> lock (publishLock);
    return publishedSample.load();
}

juce::String DadorarSampleSlot::getStatePath() const
{
    const std::lock_guard<std::mutex> lock (publishLock);
    if (const auto data = publishedSample.load())
        return data->path;

    if (const auto kept = keptPath.load())
        return *kept;

    return {};
}

void DadorarSampleSlot::releaseRetiredSamples()
{
    const std::lock_guard<std::mutex> lock (publishLock);
    releaseRetiredUnderLock();
}

int DadorarSampleSlot::getNumRetiredSamples() const
{
    const std::lock_guard<std::mutex> lock (publishLock);
    return (int) retired.size();
}

void DadorarSampleSlot::releaseRetiredUnderLock()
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

void DadorarSampleSlot::timerCallback() { releaseRetiredSamples(); }

//==============================================================================
int DadorarSampleSlot::getWaveformOverview (float* destination) const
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

juce::String DadorarSampleSlot::getSamplePath() const
{
    const auto data = getPublishedSample();
    return data != nullptr ? data->path : juce::String();
}

juce::String DadorarSampleSlot::getSampleName() const
{
    const auto data = getPublishedSample();
    return data != nullptr ? data->fileName : juce::String (noSampleName);
}

//==============================================================================
const DadorarSampleSlot::SampleData* DadorarSampleSlot::pickUp() noexcept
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
    return adopted;
}

} // namespace tarnwell
