/*
 * Paints a sample layer's display: the loaded sample's waveform overview, the live output scope,
 * the play-position line, one marker per active grain, captions and the sample name. A timer
 * drains new scope values from the layer's display feed. It compares a snapshot of position,
 * markers, scope and sample identity with the previous tick and repaints only when something
 * differs. paint lays down the background, then the source wave, the scope once any scope data has
 * arrived, then position and grains, then the name. When the layer reports no overview, only the
 * load hint is drawn. The free functions compute the geometry from plain numbers, separately from
 * the component.
 */
#include "views/DadorarDisplay.h"

#include <algorithm>

namespace tarnwell
{
namespace
{
    constexpr float cornerSizePx = 8.0f;
    constexpr float amplitudeFraction = 0.42f; // of the height, for a full-scale value
    constexpr float scopeScale = 0.82f;        // of the source wave's amplitude
    // Scope values are clamped to ±1.2, so output louder than full scale still shows a little
    // overshoot but stays inside a bounded band.
    constexpr float scopeLimit = 1.2f;

    const juce::Colour backgroundColour{ 0xff0b1016 };
    const juce::Colour outlineColour{ 0xff2b3641 };
    const juce::Colour hintColour{ 0xff7d8894 };
    const juce::Colour scopeGlowColour{ 0x2effffff };
    const juce::Colour scopeLineColour{ 0xb8ffffff };
    const juce::Colour positionColour{ 0xd9ffffff };
    const juce::Colour nameColour{ 0xffaab4bf };

    // Captions share the top row; the name sits between them.
    const juce::Rectangle<float> sourceCaptionArea{ 10.0f, 8.0f, 110.0f, 14.0f };
    // The output caption is right-aligned this far from the right edge; dadorarNameArea uses these
    // widths to keep the name clear of both captions.
    constexpr float outputCaptionWidth = 170.0f;
    constexpr float outputCaptionRightInset = 10.0f;
    constexpr float captionGap = 8.0f;

    template <typename PointAt>
    juce::Path pathThrough (int count, PointAt&& pointAt)
    {
        // A count of 0 leaves the path empty; otherwise point 0 starts the sub-path and every
        // later point extends it.
        juce::Path path;

        for (int i = 0; i < count; ++i)
        {
            if (i == 0)
                path.startNewSubPath (pointAt (i));
            else
                path.lineTo (pointAt (i));
        }

        return path;
    }
} // namespace

//==============================================================================
float dadorarPositionX (float width, float position) noexcept
{
    // Width 400 at position 0.25 gives x = 100; a non-finite position gives 0 and anything past 1
    // gives 400.
    return width * juce::jlimit (0.0f, 1.0f, finiteOrZero (position));
}

// A negative or non-finite marker means the grain slot is idle and gets no bar.
bool isGrainMarkerActive (float marker) noexcept { return std::isfinite (marker) && marker >= 0.0f; }

juce::Rectangle<float> grainMarkerBounds (float width, int slot, float marker) noexcept
{
    // The layer publishes 0..1; holding it there keeps a stray value from making the bar non-finite.
    const auto m = juce::jlimit (0.0f, 1.0f, finiteOrZero (marker));
    // A 20 × 5 bar centred on the grain's x, stacked in four rows 11 px apart by slot; with width
    // 400, marker 0.5 and slot 5, it spans x 190..210 at y 21.
    return { width * m - 10.0f, 10.0f + 11.0f * (float) (slot % 4), 20.0f, 5.0f };
}

juce::uint8 grainMarkerAlpha (int slot) noexcept
{
    // 255 x (35 + 7k) / 100 as quotient and remainder, so the tie at k = 5 is seen exactly.
    const auto numerator = 255 * (35 + 7 * juce::jlimit (0, DadorarSampler::numGrains - 1, slot));
    // Slot 3: 255 × 56 = 14280, giving 142 remainder 80, which rounds up to 143. Slot 5: 17850,
    // giving 178 remainder 50, and 178 is even, so it stays 178.
    auto byte = numerator / 100;
    const auto remainder = numerator % 100;

    if (remainder > 50 || (remainder == 50 && byte % 2 == 1))
        ++byte;

    // Caps the byte in case the slot term pushes the quotient past 255.
    return (juce::uint8) std::min (byte, 255);
}

juce::Path makeDadorarOverviewPath (const float* overview, int count, float width, float height)
{
    // A null overview gives an empty path, so paintSourceWave draws nothing.
    if (overview == nullptr)
        return {};

    // The count is clamped to the overview buffer size, so a larger reported count cannot read
    // past it.
    const auto n = juce::jlimit (0, DadorarSampler::overviewSize, count);
    const auto midY = height * 0.5f;
    const auto amplitude = height * amplitudeFraction;
    // A lone point would divide by n - 1 = 0.
    const auto step = n >= 2 ? width / (float) (n - 1) : 0.0f;

    return pathThrough (n,
                        [&] (int i)
                        {
                            const auto value = juce::jlimit (-1.0f, 1.0f, finiteOrZero (overview[i]));
                            // Screen y grows downwards, so positive values rise above the middle;
                            // with height 100, value 1 lands at y = 50 − 42 = 8.
                            return juce::Point<float> (step * (float) i, midY - value * amplitude);
                        });
}

juce::Path makeDadorarScopePath (const ScopeValues& scope, float width, float height)
{
    const auto midY = height * 0.5f;
    // The scope is drawn at 0.82 of the source wave's scale; with height 100, the amplitude is
    // 34.44 px.
    const auto amplitude = height * amplitudeFraction * scopeScale;

    return pathThrough (scopeLength,
                        [&] (int j)
                        {
                            const auto value = juce::jlimit (-scopeLimit, scopeLimit, finiteOrZero (scope[(size_t) j]));
                            // Scope samples are spread evenly so the first is at x = 0 and the
                            // last at the full width.
                            return juce::Point<float> ((float) j / (float) (scopeLength - 1) * width,
                                                       midY - value * amplitude);
                        });
}

juce::Rectangle<float> dadorarNameArea (int width) noexcept
{
    // For width 400: left = 10 + 110 + 8 = 128, right = 400 − 10 − 170 − 8 = 212, so the name gets
    // 84 px; narrow widths clamp to 0 instead of going negative.
    const auto left = sourceCaptionArea.getRight() + captionGap;
    const auto right = (float) width - outputCaptionRightInset - outputCaptionWidth - captionGap;
    return { left, sourceCaptionArea.getY(), std::max (right - left, 0.0f), sourceCaptionArea.getHeight() };
}

//==============================================================================
DadorarDisplay::DadorarDisplay (DadorarSampler& layer, juce::Colour accentColour) :
    sampler (&layer), colour (accentColour)
{
    // Every later update, scope draining and change detection, is driven by this timer.
    startTimer (timerIntervalMs);
}

void DadorarDisplay::timerCallback()
{
    // The old scope is kept so a drain that changes values can be told apart from one that leaves
    // them as they were.
    const auto previousScope = scope;
    // Once any scope data has arrived, hasScope is set; nothing here clears it again.
    if (drainDisplayFifo (sampler->getDisplayFeed().getScopeFifo(), fifoReadBuffer.data(), readBufferSize, scope) > 0)
        hasScope = true;

    // A resting layer keeps publishing the same position and a silent scope: nothing to redraw.
    const auto shown = captureShownState();
    // sampleChanged is listed first so it runs on every tick and keeps shownSample current,
    // whatever the short-circuit does with the later terms.
    const auto changed = sampleChanged() || shown != lastShown || scope != previousScope;
    // The snapshot is stored even when nothing changed, so the next tick compares against the
    // latest state.
    lastShown = shown;

    if (changed)
        repaint();
}

DadorarDisplay::ShownState DadorarDisplay::captureShownState() const noexcept
{
    ShownState state;
    state.hasScope = hasScope;
    state.position = sampler->getDisplayFeed().getPosition();
    sampler->getDisplayFeed().getGrainPositions (state.markers.data());
    return state;
}

bool DadorarDisplay::sampleChanged()
{
    const auto published = sampler->getPublishedSample();
    // Only a weak reference is kept, so the display does not keep an old sample alive.
    const std::weak_ptr<const DadorarSampler::SampleData> current = published;
    // Ownership is compared, not contents: a newly published sample counts as a change even with
    // identical data, and an expired one still compares equal to itself.
    const auto same = ! shownSample.owner_before (current) && ! current.owner_before (shownSample);
    shownSample = current;
    return ! same;
}

//==============================================================================
void DadorarDisplay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (bounds, cornerSizePx);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (bounds, cornerSizePx, 1.0f);

    std::array<float, DadorarSampler::overviewSize> overview{};
    // The count the layer reports is clamped to the local buffer's size.
    const auto count = juce::jlimit (0, DadorarSampler::overviewSize, sampler->getWaveformOverview (overview.data()));

    // With no overview there is nothing to draw against, so scope, position, grains and name are
    // skipped along with the waveform.
    if (count == 0)
    {
        g.setColour (hintColour);
        g.setFont (juce::Font (14.0f, juce::Font::plain));
        g.drawText (loadHint, bounds, juce::Justification::centred, true);
        return;
    }

    // Drawing order sets the layering: the source wave sits under the live scope, with position
    // and grain markers on top.
    paintSourceWave (g, overview.data(), count);

    if (hasScope)
        paintLiveOutput (g);

    paintPlayPositionAndGrains (g);

    g.setColour (nameColour);
    g.setFont (juce::Font (11.0f, juce::Font::plain));
    g.drawText (sampler->getSampleName(), dadorarNameArea (getWidth()), juce::Justification::centredLeft, true);
}

void DadorarDisplay::paintSourceWave (juce::Graphics& g, const float* overview, int count)
{
    const auto path = makeDadorarOverviewPath (overview, count, (float) getWidth(), (float) getHeight());
    // A wide translucent stroke under a thin opaque one in the same accent colour gives the
    // waveform a glow.
    g.setColour (colour.withAlpha ((juce::uint8) 0x3d));
    g.strokePath (path, juce::PathStrokeType (4.0f));
    g.setColour (colour.withAlpha ((juce::uint8) 0xf2));
    g.strokePath (path, juce::PathStrokeType (1.35f));

    g.setColour (colour.withAlpha ((juce::uint8) 0xb8));
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (sourceCaption, sourceCaptionArea, juce::Justification::centredLeft, true);
}

void DadorarDisplay::paintLiveOutput (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto path = makeDadorarScopePath (scope, w, (float) getHeight());
    g.setColour (scopeGlowColour);
    g.strokePath (path, juce::PathStrokeType (2.6f));
    g.setColour (scopeLineColour);
    g.strokePath (path, juce::PathStrokeType (0.9f));

    // No colour is set for the caption, so it is drawn in scopeLineColour, the last colour set
    // above.
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (
        outputCaption,
        juce::Rectangle<float> (w - outputCaptionRightInset - outputCaptionWidth, 8.0f, outputCaptionWidth, 14.0f),
        juce::Justification::centredRight, true);
}

void DadorarDisplay::paintPlayPositionAndGrains (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Copied first: the audio thread rewrites them every sample.
    std::array<float, DadorarSampler::numGrains> markers{};
    sampler->getDisplayFeed().getGrainPositions (markers.data());

    // The position is read separately from the markers, so the line and the bars may come from
    // slightly different moments.
    const auto x = dadorarPositionX (w, sampler->getDisplayFeed().getPosition());
    g.setColour (positionColour);
    g.drawLine (x, 4.0f, x, h - 4.0f, 1.5f);

    for (int k = 0; k < DadorarSampler::numGrains; ++k)
    {
        if (! isGrainMarkerActive (markers[(size_t) k]))
            continue;

        // Each slot has a fixed opacity from grainMarkerAlpha, so overlapping grains stay
        // distinguishable.
        g.setColour (colour.withAlpha (grainMarkerAlpha (k)));
        g.fillRoundedRectangle (grainMarkerBounds (w, k, markers[(size_t) k]), 2.5f);
    }
}

} // namespace tarnwell
