#pragma once

#include <array>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/dadorar/DadorarSampler.h"
#include "views/ScopeFeed.h"

namespace tarnwell
{
//==============================================================================
/** x of a published play position across a display width w: position clamped to 0..1 (a value
    that is not finite counts as 0), times w. */
float dadorarPositionX (float width, float position) noexcept;

/** Whether a grain marker value names a playing grain: idle slots publish -1; a value that is
    not finite is taken as idle too. */
bool isGrainMarkerActive (float marker) noexcept;

/** The little bar of grain slot (0..7) at marker m (0..1 across the width, held there): 20 x 5 px
    centred on x = w m, in four rows from y = 10, 11 px apart (slots k and k + 4 share a row). */
juce::Rectangle<float> grainMarkerBounds (float width, int slot, float marker) noexcept;

/** Alpha byte of grain slot k (0..7): 255 x (0.35 + 0.07 k) rounded to nearest with ties to the
    even byte (slot 5's 178.5 gives 178), computed exactly in integers: 0x59 .. 0xd6. */
juce::uint8 grainMarkerAlpha (int slot) noexcept;

/** The source wave's path: count overview points (clamped to 0..512; each clamped to +-1, a value
    that is not finite drawn as 0) spread across the full width, around the middle at 0.42 of the
    height per full scale. A single point sits at x = 0; no points give an empty path. */
juce::Path makeDadorarOverviewPath (const float* overview, int count, float width, float height);

/** The live output's path: the 256 scope values across the full width, each clamped to +-1.2 (a
    value that is not finite drawn as 0), at 0.82 of the source wave's scale. */
juce::Path makeDadorarScopePath (const ScopeValues& scope, float width, float height);

/** Where the file name is written: the top row between the "SOURCE WAVE" caption (x 10..120) and
    the "LIVE MANIPULATED OUTPUT" caption (the last 180 px), so neither caption covers it. */
juce::Rectangle<float> dadorarNameArea (int width) noexcept;

//==============================================================================
/** One DADORAR layer's display: the loaded file's waveform ("SOURCE WAVE"), a scope of the
    layer's recent output from its DisplayFifo ("LIVE MANIPULATED OUTPUT"), the play position,
    the eight grain markers and the file name; with no file, an invitation to load one. Edits
    nothing; loading or clearing a file needs no call, the next paint asks the layer again.

    The layer is borrowed and must outlive the display. Message thread only: the timer drains
    the layer's FIFO every 33 ms, also while the display is hidden, and repaints only when what
    the display draws has changed (the sample, the scope, the play position or a grain marker),
    so a resting layer costs no painting. */
class DadorarDisplay : public juce::Component, public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 33;
    static constexpr int readBufferSize = 512;
    static constexpr const char* loadHint = "LOAD A WAV / AIFF FILE";
    static constexpr const char* sourceCaption = "SOURCE WAVE";
    static constexpr const char* outputCaption = "LIVE MANIPULATED OUTPUT";

    /** Shows layer in accentColour (0xffbb7cff for layer 1, 0xff6ee7d8 for layer 2). Starts the
        timer. */
    DadorarDisplay (DadorarSampler& layer, juce::Colour accentColour);

    /** The newest 256 scope values, oldest first, and whether any value has arrived yet. */
    const ScopeValues& getScope() const noexcept { return scope; }
    bool hasScopeValues() const noexcept { return hasScope; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    /** Drains the layer's FIFO into the scope and repaints when anything drawn has changed. */
    void timerCallback() override;

private:
    /** What a paint draws besides the scope; equal states draw the same. */
    struct ShownState
    {
        bool hasScope = false;
        float position = 0.0f;
        std::array<float, DadorarSampler::numGrains> markers{};

        bool operator== (const ShownState&) const = default;
    };

    ShownState captureShownState() const noexcept;
    /** Whether the layer's published sample is another one than the display last showed; a weak
        reference keeps no sample alive and cannot mistake a new sample at a freed one's address. */
    bool sampleChanged();

    void paintSourceWave (juce::Graphics& g, const float* overview, int count);
    void paintLiveOutput (juce::Graphics& g);
    void paintPlayPositionAndGrains (juce::Graphics& g);

    DadorarSampler* sampler;
    juce::Colour colour;
    ScopeValues scope{};
    std::array<float, readBufferSize> fifoReadBuffer{};
    bool hasScope = false;
    ShownState lastShown;
    std::weak_ptr<const DadorarSampler::SampleData> shownSample;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DadorarDisplay)
};

} // namespace tarnwell
