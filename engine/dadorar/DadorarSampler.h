#pragma once

#include "engine/dadorar/DadorarPlayer.h"
#include "engine/dadorar/DadorarSampleSlot.h"

namespace tarnwell
{
/** One DADORAR layer as the engine keeps it: a DadorarSampleSlot that holds the loaded
    sample and hands it across threads, and a DadorarPlayer that renders it. Once per
    block, setParameters passes the settings to the player and, when the slot has a new
    sample, the slot's pick-up to the player; everything else goes straight to one of
    the two (see there for what each call does and on which thread).

    Threads: the sample calls (load, clear, publish, restore, state, readers) as
    DadorarSampleSlot says; prepare and reset while no block renders; setParameters,
    noteOn, noteOff and renderSample on the audio thread. */
class DadorarSampler
{
public:
    using SampleData = DadorarSampleData;
    using SamplePointer = DadorarSampleSlot::SamplePointer;

    static constexpr int numGrains = DadorarPlayer::numGrains;
    static constexpr int overviewSize = DadorarSampleSlot::overviewSize;
    static constexpr const char* noSampleName = DadorarSampleSlot::noSampleName;

    DadorarSampler() = default;

    //==============================================================================
    /** The sample and its hand-off; see DadorarSampleSlot. */
    bool loadSample (const juce::String& path, juce::String& error) { return slot.loadSample (path, error); }
    void clearSample() { slot.clearSample(); }
    void publishSampleData (SamplePointer newData) { slot.publishSampleData (std::move (newData)); }
    void restoreSamplePath (const juce::String& path) { slot.restoreSamplePath (path); }
    bool isLoadPending() const { return slot.isLoadPending(); }
    bool waitForPendingLoad (int timeoutMs) const { return slot.waitForPendingLoad (timeoutMs); }
    juce::String getLastLoadMessage() const { return slot.getLastLoadMessage(); }
    juce::String getStatePath() const { return slot.getStatePath(); }
    void releaseRetiredSamples() { slot.releaseRetiredSamples(); }
    int getNumRetiredSamples() const { return slot.getNumRetiredSamples(); }
    int getWaveformOverview (float* destination) const { return slot.getWaveformOverview (destination); }
    juce::String getSamplePath() const { return slot.getSamplePath(); }
    juce::String getSampleName() const { return slot.getSampleName(); }
    SamplePointer getPublishedSample() const { return slot.getPublishedSample(); }

    //==============================================================================
    /** Sets the engine rate in Hz; see DadorarPlayer::prepare. Not while rendering. */
    void prepare (double newSampleRate) noexcept { player.prepare (newSampleRate); }

    /** Playback to rest; see DadorarPlayer::reset. The sample stays. Not while rendering. */
    void reset() noexcept { player.reset(); }

    /** Once per block before rendering: the block's settings to the player, then the
        newest published sample, when it changed, which restarts playback from rest.
        Lock-free and wait-free. Audio thread. */
    void setParameters (const DadorarSettings& newSettings) noexcept;

    /** setParameters() with the settings the player already has, which leave its
        coefficients and region as they are: only the checks on the playhead and the
        pick-up of a new sample run. Audio thread. */
    void keepParameters() noexcept;

    /** Opens the gate; see DadorarPlayer::noteOn. Audio thread. */
    void noteOn (float noteNumber, bool legato) noexcept { player.noteOn (noteNumber, legato); }

    /** Closes the gate; the envelope releases. Audio thread. */
    void noteOff() noexcept { player.noteOff(); }

    /** Renders one output sample (always finite); see DadorarPlayer::renderSample. Audio
        thread. */
    void renderSample (float& left, float& right) noexcept { player.renderSample (left, right); }
    /** renderSample() at the given output level; see DadorarPlayer::renderSample. Audio thread. */
    void renderSample (float& left, float& right, float level) noexcept { player.renderSample (left, right, level); }
    /** The output level of the block's settings. */
    float getLevel() const noexcept { return player.getLevel(); }

    /** True when the layer cannot be heard until its next note; see DadorarPlayer::isSilent. Audio thread. */
    bool isSilent() const noexcept { return player.isSilent(); }

    /** True while the layer renders silence and changes nothing (off, or no sample
        picked up). Audio thread. */
    bool isAtRest() const noexcept { return player.isAtRest(); }

    //==============================================================================
    /** Play position, grain markers and output scope for the display. */
    DadorarDisplayFeed& getDisplayFeed() noexcept { return player.getDisplayFeed(); }
    const DadorarDisplayFeed& getDisplayFeed() const noexcept { return player.getDisplayFeed(); }

private:
    // The slot outlives the player, which may point into its data.
    DadorarSampleSlot slot;
    DadorarPlayer player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DadorarSampler)
};

} // namespace tarnwell
