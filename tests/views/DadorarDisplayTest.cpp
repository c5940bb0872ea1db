/*
 * Checks the sampler layer's display at two levels: free geometry functions (play-position x,
 * grain-marker bars and alphas, overview and scope paths, the file-name area) with plain numbers,
 * and a DadorarDisplay bound to a DadorarSampler, probed pixel by pixel after painting. Everything
 * the display shows arrives through the sampler: published sample data gives the wave, the display
 * feed carries the play position and eight grain-marker slots, and its scope FIFO holds live
 * output. The FIFO reaches the display's scope only when timerCallback runs, so tests push, tick
 * and then paint. The last test writes snapshot images for visual review.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/support/ViewTestSupport.h"
#include "views/DadorarDisplay.h"

using namespace tarnwell;
using tarnwell::testing::colourNear;
using tarnwell::testing::paintToImage;
using tarnwell::testing::pathPoints;
using tarnwell::testing::writeSnapshot;

namespace
{
// At this width a position of 0.5 lands on x = 542, which several probes below rely on.
constexpr int displayWidth = 1084; // the editor's size for it, in design pixels
constexpr int displayHeight = 220;
// Expected colours are built from this accent by overlaying it on the background at the alphas the
// display uses.
const juce::Colour accent{ 0xffbb7cff };
// Both the "nothing drawn" probes and drawnOver compare against this colour, so it must match the
// display's own fill.
const juce::Colour background{ 0xff0b1016 };

/** A sample of frames frames whose every frame is value (both channels), named like a loaded file. */
DadorarSampler::SamplePointer constantSample (int frames, float value, const juce::String& name = "kick.wav")
{
    // Shared ownership lets the sampler keep the data after this returns; a constant value makes
    // the drawn wave a flat line at one known row.
    auto data = std::make_shared<DadorarSampler::SampleData>();
    data->buffer.setSize (2, frames);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (data->buffer.getWritePointer (c), value, frames);
    data->sampleRate = 48000.0;
    data->path = "/tmp/" + name;
    data->fileName = name;
    return data;
}

/** A stereo sample with a few decaying bursts, for the snapshot. */
DadorarSampler::SamplePointer burstSample (int frames)
{
    auto data = std::make_shared<DadorarSampler::SampleData>();
    data->buffer.setSize (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        // t ramps from 0 to 1 within each quarter of the sample, so exp (-5 t) restarts four times
        // and gives four decaying bursts; frames must be at least 4 so the quarter is not zero.
        const auto t = (float) (i % (frames / 4)) / (float) (frames / 4);
        const auto v = std::exp (-5.0f * t) * std::sin ((float) i * 0.05f) * 0.9f;
        data->buffer.setSample (0, i, v);
        // The right channel is 0.8 of the left, so the two channels differ.
        data->buffer.setSample (1, i, v * 0.8f);
    }
    // A name far longer than the room between the captions, to show how the name area handles
    // overflow.
    data->fileName = "a very long sample file name that goes on and on - break loop 174 bpm (final master).wav";
    data->path = "/tmp/" + data->fileName;
    return data;
}

struct DadorarView : public ::testing::Test
{
    // Sized once to the editor's dimensions; every pixel probe below assumes 1084 x 220.
    DadorarView() { display.setSize (displayWidth, displayHeight); }

    // Writes straight into the feed's scope FIFO where the audio side would push; the display sees
    // these values only after timerCallback.
    void pushToFifo (int count, float value)
    {
        for (int i = 0; i < count; ++i)
            sampler.getDisplayFeed().getScopeFifo().push (value);
    }

    // Coordinates are truncated to whole pixels, so x = 542.5 reads column 542.
    juce::Colour pixel (const juce::Image& image, float x, float y) { return image.getPixelAt ((int) x, (int) y); }

    DadorarSampler sampler;
    DadorarDisplay display{ sampler, accent };
};

/** Whether a pixel is clearly lighter than the display's background (something was drawn there). */
bool drawnOver (juce::Colour c) { return c.getBrightness() > background.getBrightness() + 0.1f; }
} // namespace

//==============================================================================
TEST (DadorarGeometry, PlayPositionIsClampedToTheWidth)
{
    struct Case
    {
        float position, expectedX;
    };
    // x is the position times the width, held to 0..1084, with NaN going to 0: 0.5 gives 542, 1.3
    // gives 1084, -0.2 gives 0.
    const Case cases[] = { { 0.0f, 0.0f },    { 0.5f, 542.0f }, { 1.0f, 1084.0f },
                           { 1.3f, 1084.0f }, { -0.2f, 0.0f },  { std::numeric_limits<float>::quiet_NaN(), 0.0f } };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (dadorarPositionX ((float) displayWidth, c.position), c.expectedX) << c.position;
}

TEST (DadorarGeometry, GrainMarkersSitInFourRowsWithRisingAlpha)
{
    // Alphas rise by about 18 per slot, from 0x59 for slot 0 to 0xd6 for slot 7.
    const juce::uint8 alphas[] = { 0x59, 0x6b, 0x7d, 0x8f, 0xa1, 0xb2, 0xc4, 0xd6 };

    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ ((int) grainMarkerAlpha (k), (int) alphas[k]) << "slot " << k;
        // A 20 x 5 bar centred on the marker, in rows 11 px apart from y 10.
        const float rowY = 10.0f + 11.0f * (float) (k % 4);
        EXPECT_EQ (grainMarkerBounds (1000.0f, k, 0.25f),
                   juce::Rectangle<float> (1000.0f * 0.25f - 10.0f, rowY, 20.0f, 5.0f));
    }

    // Position 3 is held to 1, so the bar is centred on x = 1000 and starts at 990.
    EXPECT_EQ (grainMarkerBounds (1000.0f, 0, 3.0f).getX(), 990.0f) << "held at the right edge";
    EXPECT_TRUE (grainMarkerBounds (1000.0f, 0, std::numeric_limits<float>::infinity()).isFinite());
    // A negative marker means an idle slot and NaN is idle too; zero is a real position at the
    // left edge.
    EXPECT_FALSE (isGrainMarkerActive (-1.0f));
    EXPECT_FALSE (isGrainMarkerActive (std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE (isGrainMarkerActive (0.0f));
}

TEST (DadorarGeometry, OverviewPathSpansTheWidthAndSurvivesFewPoints)
{
    // The buffer holds overviewSize values but only 512 are passed as the point count.
    std::vector<float> overview ((size_t) DadorarSampler::overviewSize, 0.5f);
    overview[1] = std::numeric_limits<float>::quiet_NaN();
    overview[2] = 4.0f;

    const auto points = pathPoints (makeDadorarOverviewPath (overview.data(), 512, 1000.0f, 200.0f));
    ASSERT_EQ (points.size(), (size_t) 512);
    EXPECT_FLOAT_EQ (points.front().x, 0.0f);
    EXPECT_FLOAT_EQ (points.back().x, 1000.0f);
    // y = h/2 - v x 0.42 h, so with h = 200 a value of 0.5 gives 100 - 42 = 58.
    EXPECT_FLOAT_EQ (points[0].y, 100.0f - 0.5f * 84.0f) << "mid 0.5 h, 0.42 h per full scale";
    EXPECT_FLOAT_EQ (points[1].y, 100.0f) << "NaN drawn as 0";
    // 4 is held to +1, giving 100 - 84 = 16.
    EXPECT_FLOAT_EQ (points[2].y, 100.0f - 84.0f) << "held at +1";

    // One point would divide by n - 1 = 0; none gives nothing.
    const auto single = makeDadorarOverviewPath (overview.data(), 1, 1000.0f, 200.0f);
    // With n = 1 the path must still hold only finite points; with n = 0 or a null buffer it is
    // empty.
    EXPECT_TRUE (tarnwell::testing::allPointsFinite (single));
    EXPECT_TRUE (makeDadorarOverviewPath (overview.data(), 0, 1000.0f, 200.0f).isEmpty());
    EXPECT_TRUE (makeDadorarOverviewPath (nullptr, 512, 1000.0f, 200.0f).isEmpty());

    ScopeValues scope{};
    // Infinity fills the scope yet the first point sits at mid-height, so a non-finite value draws
    // as 0; -5 is held to -1.2, giving 100 + 1.2 x 84 x 0.82 = 182.656.
    scope.fill (std::numeric_limits<float>::infinity());
    scope[7] = -5.0f;
    const auto scopePoints = pathPoints (makeDadorarScopePath (scope, 1000.0f, 200.0f));
    EXPECT_FLOAT_EQ (scopePoints[0].y, 100.0f);
    EXPECT_FLOAT_EQ (scopePoints[7].y, 100.0f + 1.2f * 84.0f * 0.82f) << "held at -1.2, at 0.82 of the wave's scale";
    EXPECT_FLOAT_EQ (scopePoints.back().x, 1000.0f);
}

TEST (DadorarGeometry, NameSitsBetweenTheCaptions)
{
    // The name must fit right of x = 120 and left of 1084 - 180 = 904, leaving over 600 px here.
    const auto area = dadorarNameArea (displayWidth);
    EXPECT_GE (area.getX(), 120.0f) << "right of SOURCE WAVE (10..120)";
    EXPECT_LE (area.getRight(), displayWidth - 180.0f) << "left of LIVE MANIPULATED OUTPUT (the last 180 px)";
    EXPECT_GT (area.getWidth(), 600.0f);
    EXPECT_EQ (dadorarNameArea (100).getWidth(), 0.0f) << "a narrow display leaves no room, not a negative width";
}

//==============================================================================
TEST_F (DadorarView, WithoutAFileOnlyTheHintShows)
{
    // Scope values, a play position and a marker are all present, yet without a published file
    // none of them may be drawn.
    pushToFifo (300, 0.8f);
    display.timerCallback();
    ASSERT_TRUE (display.hasScopeValues());
    sampler.getDisplayFeed().setPosition (0.5f);
    sampler.getDisplayFeed().setGrainMarker (0, 0.75f);

    const auto image = paintToImage (display);
    // 110 - 0.8 x 220 x 0.42 x 0.82 is about 49.4, the row a scope value of 0.8 passes through.
    const auto scopeY = displayHeight * 0.5f - 0.8f * displayHeight * 0.42f * 0.82f;
    EXPECT_TRUE (colourNear (pixel (image, 300.0f, scopeY), background)) << "no live output";
    EXPECT_TRUE (colourNear (pixel (image, 542.0f, 180.0f), background)) << "no play position";
    EXPECT_TRUE (colourNear (pixel (image, 0.75f * displayWidth, 12.0f), background)) << "no grain marker";
    // Outside the centred hint, the whole box is background.
    EXPECT_EQ (tarnwell::testing::countPixels (image.getClippedImage ({ 20, 20, 1044, 70 }), drawnOver), 0);
}

TEST_F (DadorarView, WithAFileTheWavePositionAndMarkersShowBeforeAnyScope)
{
    // A constant file whose wave runs along y = 63.5, so its 1.35 px line covers row 63 entirely.
    const auto waveY = 63.5f;
    // Inverts y = h/2 - v x 0.42 h: (110 - 63.5) / 92.4 is about 0.503.
    const auto waveValue = (displayHeight * 0.5f - waveY) / (displayHeight * 0.42f);
    sampler.publishSampleData (constantSample (1000, waveValue));

    // Play position at x = 542.5 (a whole pixel inside its 1.5 px line), slot 3 at 0.75 in the row y = 43.
    sampler.getDisplayFeed().setPosition (542.5f / displayWidth);
    sampler.getDisplayFeed().setGrainMarker (3, 0.75f);

    const auto image = paintToImage (display);
    // The expected wave pixel is the background under two accent layers, at alphas 0x3d and 0xf2.
    const auto wave = background.overlaidWith (accent.withAlpha ((juce::uint8) 0x3d))
                          .overlaidWith (accent.withAlpha ((juce::uint8) 0xf2));
    EXPECT_TRUE (colourNear (pixel (image, 300.0f, waveY), wave, 8)) << pixel (image, 300.0f, waveY).toString();

    // The play-position line is white at alpha 0xd9 over the background.
    const auto line = background.overlaidWith (juce::Colour (0xd9ffffff));
    EXPECT_TRUE (colourNear (pixel (image, 542.0f, 180.0f), line, 10)) << pixel (image, 542.0f, 180.0f).toString();

    // Slot 3 uses alpha 0x8f; its 5 px bar covers rows 43 to 47, so row 45 is inside it.
    const auto marker = background.overlaidWith (accent.withAlpha ((juce::uint8) 0x8f));
    EXPECT_TRUE (colourNear (pixel (image, 0.75f * displayWidth, 45.0f), marker, 8));
    EXPECT_TRUE (colourNear (pixel (image, 0.75f * displayWidth, 12.0f), background)) << "idle slots draw nothing";

    // No live output yet: the row where a scope of 0.8 would run stays dark away from the wave and the line.
    const auto scopeY = displayHeight * 0.5f - 0.8f * displayHeight * 0.42f * 0.82f;
    EXPECT_TRUE (colourNear (pixel (image, 300.0f, scopeY), background));

    // One tick after pushing 512 values moves them into the scope, so the same row now shows
    // drawing.
    pushToFifo (512, 0.8f);
    display.timerCallback();
    EXPECT_TRUE (drawnOver (pixel (paintToImage (display), 300.0f, scopeY))) << "the live output appears";
}

TEST_F (DadorarView, TickKeepsTheLastTwoHundredFiftySixOfWhatArrived)
{
    // Pushes 0 to 511 in order so each scope entry can be traced back to what was pushed.
    for (int i = 0; i < 512; ++i)
        sampler.getDisplayFeed().getScopeFifo().push ((float) i);
    display.timerCallback();
    // 512 values arrived but only the newest 256, from 256 through 511, are kept, and the FIFO is
    // left empty.
    EXPECT_EQ (display.getScope().front(), 256.0f);
    EXPECT_EQ (display.getScope().back(), 511.0f);
    EXPECT_EQ (sampler.getDisplayFeed().getScopeFifo().getNumReady(), 0);
}

TEST (DadorarViewEngine, ShowsTheNewestOutputOfARealLayerAt192kHz)
{
    // The layer pushes (left + right) / 2 of every fourth output sample: 1584 values per 33 ms at 192 kHz,
    // three times what one 512-value pop takes.
    DadorarSampler layer;
    layer.prepare (192000.0);
    layer.publishSampleData (burstSample (48000));

    DadorarSettings settings;
    settings.on = true;
    settings.level = 1.0f;
    settings.attack = 0.001f;

    DadorarDisplay display (layer, accent);
    display.setSize (displayWidth, displayHeight);

    // How many samples the layer renders between two display ticks at 192 kHz.
    const auto samplesPerTick = (int) (192000.0 * DadorarDisplay::timerIntervalMs / 1000.0);
    std::vector<float> pushed;

    for (int tick = 0; tick < 10; ++tick)
    {
        // Parameters are set every tick; the note starts only on the first tick, before its first
        // sample.
        layer.setParameters (settings);
        if (tick == 0)
            layer.noteOn (60.0f, false);

        for (int i = 0; i < samplesPerTick; ++i)
        {
            float left = 0.0f, right = 0.0f;
            layer.renderSample (left, right);
            // Keeps every fourth rendered sample across tick boundaries: the next value is due
            // when the running sample count, counted from 1, reaches 4 x (values kept + 1), so
            // sample 4 gives the first value and sample 8 the second.
            if (((int) pushed.size() + 1) * 4 == tick * samplesPerTick + i + 1) // the 4th, 8th, .. sample
                pushed.push_back ((left + right) * 0.5f);
        }

        display.timerCallback();
        // Each tick must drain everything ready, even though more than one pop's worth arrived.
        ASSERT_EQ (layer.getDisplayFeed().getScopeFifo().getNumReady(), 0) << "tick " << tick;
        // The first tick must already supply a full scope's worth.
        ASSERT_GE (pushed.size(), (size_t) scopeLength);

        // The scope must equal the newest scopeLength kept values in order, so it shows the latest
        // output rather than the oldest.
        for (int j = 0; j < scopeLength; ++j)
            ASSERT_FLOAT_EQ (display.getScope()[(size_t) j], pushed[pushed.size() - (size_t) scopeLength + (size_t) j])
                << "tick " << tick << ", value " << j;
    }
}

//==============================================================================
TEST_F (DadorarView, Snapshots)
{
    // Before any file is published, only the hint is painted.
    EXPECT_TRUE (writeSnapshot (paintToImage (display), "dadorar-display-empty"));

    sampler.publishSampleData (burstSample (96000));
    sampler.getDisplayFeed().setPosition (0.37f);
    // -1 leaves slots 2 and 5 idle among the eight.
    const float markers[] = { 0.1f, 0.22f, -1.0f, 0.5f, 0.61f, -1.0f, 0.8f, 0.93f };
    for (size_t k = 0; k < 8; ++k)
        sampler.getDisplayFeed().setGrainMarker (k, markers[k]);
    EXPECT_TRUE (writeSnapshot (paintToImage (display), "dadorar-display-no-scope"));

    // A decaying sine that restarts every 128 values, so the live scope has visible shape.
    for (int i = 0; i < 512; ++i)
        sampler.getDisplayFeed().getScopeFifo().push (0.6f * std::sin ((float) i * 0.15f)
                                                      * std::exp (-(float) (i % 128) / 60.0f));
    display.timerCallback();
    EXPECT_TRUE (writeSnapshot (paintToImage (display), "dadorar-display-live"));

    // A second display on the same sampler with another accent; the short file published next is
    // what it paints.
    DadorarDisplay second (sampler, juce::Colour (0xff6ee7d8));
    second.setSize (displayWidth, displayHeight);
    sampler.publishSampleData (constantSample (1000, 0.25f, "short.wav"));
    EXPECT_TRUE (writeSnapshot (paintToImage (second), "dadorar-display-layer2"));
}
