/*
 * Tests oscillator A's wavetable display in two layers: the free functions that give preview
 * values, captions, parameter truncation and scope or preview paths, and a WavetableDisplay built
 * on a parameter tree host, modulation matrix and display FIFO. Tests change the source through
 * host.set, or through setRaw for values outside a parameter's range. They call timerCallback to
 * move FIFO values into the scope, then check pixels at computed stroke positions or write
 * snapshot images. One test drives the real engine at 192 kHz to check that each timer tick drains
 * the FIFO.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "engine/ParameterIds.h"
#include "engine/modulation/ModulationDestinations.h"
#include "engine/tables/WavetableCatalog.h"
#include "support/ParameterTreeHost.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/ViewTestSupport.h"
#include "views/WavetableDisplay.h"

using namespace tarnwell;
using tarnwell::testing::colourNear;
using tarnwell::testing::paintToImage;
using tarnwell::testing::pathPoints;
using tarnwell::testing::writeSnapshot;

namespace
{
constexpr int displayWidth = 558; // the editor's size for it, in design pixels
constexpr int displayHeight = 164;
// The display is given this colour to stroke with; pixels are checked against it and against
// background with colourNear.
const juce::Colour accent{ 0xffff983d };
const juce::Colour background{ 0xff080b10 };

// Entries of bank "Primary" (400..405): Pulse125, Pulse25, Saw, Sine, Square, Triangle.
constexpr int primarySine = 403;
constexpr int primarySquare = 404;
constexpr int primaryTriangle = 405;

// The catalog's peak-normalised values (31129 of 32767), as the catalog describes its basic shapes.
constexpr float squareHigh = 30762.0f / 32767.0f;
// The low half reaches the 31129 peak while the high half stays at 30762, so the square's halves
// are not mirror images and each is named on its own.
constexpr float squareLow = -31129.0f / 32767.0f;
constexpr float pulse125High = 31129.0f / 32767.0f;
constexpr float pulse125Low = -4659.0f / 32767.0f;

/** Oscillator A's display on a real parameter tree, matrix and FIFO. */
struct WavetableView : public ::testing::Test
{
    // The matrix is prepared before any test calls noteOn or updateSources. The size matches
    // displayWidth and displayHeight so that painted pixels line up with strokePixel.
    WavetableView()
    {
        matrix.prepare (44100.0);
        display.setSize (displayWidth, displayHeight);
    }

    // Wave 0 and 1 are the saw and square, 2 the wavetable, as the caption cases show; parameters
    // take floats, so the indices are cast.
    void setSource (int wave, int table, float morph)
    {
        host.set (ids::oscSource[0], (float) wave);
        host.set (ids::oscWavetable[0], (float) table);
        host.set (ids::oscMorph[0], morph);
    }

    tarnwell::testing::ParameterTreeHost host;
    // Built from host.source and declared after host, so the host exists first; display below
    // likewise needs host, fifo and matrix already built.
    ModulationMatrix matrix{ &host.source };
    DisplayFifo fifo;
    WavetableDisplay display{
        host.tree, fifo, matrix, ids::oscSource[0], ids::oscWavetable[0], ids::oscMorph[0], accent
    };
};

/** x of the preview at phase p and the top-left pixel row fully inside a 2.2 px stroke at value v. */
juce::Point<int> strokePixel (float phase, float value)
{
    const auto x = wavetablePlotX (displayWidth, phase);
    const auto y = wavetableValueY ((float) displayHeight, value);
    // A 2.2 px stroke centred at y spans y-1.1 to y+1.1; floor plus one gives the first row wholly
    // inside. For y = 50.3 the edge is 49.2, floor 49, row 50.
    return { (int) x, (int) std::floor (y - 1.1f) + 1 };
}
} // namespace

//==============================================================================
TEST (WavetablePreview, SawAndSquareAreTheBasicShapes)
{
    for (const auto p : { 0.0f, 0.1f, 0.49f, 0.5f, 0.75f, 1.0f })
    {
        EXPECT_FLOAT_EQ (wavetablePreviewValue ({ 0, 402, 0.3f }, p), 2.0f * p - 1.0f) << p;
        // For the saw and square the table and morph are ignored. The square is exactly +1 up to,
        // but not including, phase 0.5.
        EXPECT_EQ (wavetablePreviewValue ({ 1, 402, 0.3f }, p), p < 0.5f ? 1.0f : -1.0f) << p;
    }
}

TEST (WavetablePreview, MorphSweepsTheTableAndTheNextTwoOfItsBank)
{
    struct Case
    {
        int table;
        float morph, phase, expected;
        const char* what;
    };
    // Morph 0 to 1 crosses the table and the next two of its bank, wrapping within 400..405.
    // Square (404) at morph 1 is two on, 406, which wraps to 400, Pulse125. Morph 0.25 is half of
    // one step, so the value blends sine and square equally.
    const Case cases[] = {
        { primarySquare, 0.0f, 0.25f, squareHigh, "morph 0: the square alone" },
        { primarySquare, 0.0f, 0.75f, squareLow, "morph 0: the square's low half" },
        { primarySine, 0.5f, 0.25f, squareHigh, "morph 0.5: the next table, the square" },
        { primarySquare, 1.0f, 0.05f, pulse125High, "morph 1 from Square: two on, wrapping to Pulse125" },
        { primarySquare, 1.0f, 0.5f, pulse125Low, "morph 1 from Square: Pulse125's low part" },
        { primaryTriangle, 0.5f, 0.5f, pulse125Low, "Triangle's next table wraps to Pulse125" },
        // Halfway between the sine's crest (0.95 at a quarter cycle) and the square's high part.
        { primarySine, 0.25f, 0.25f, 0.5f * (0.95f + squareHigh), "morph 0.25: halfway between sine and square" },
    };

    // 0.005 allows for interpolation between stored samples.
    for (const auto& c : cases)
        EXPECT_NEAR (wavetablePreviewValue ({ 2, c.table, c.morph }, c.phase), c.expected, 0.005f) << c.what;
}

TEST (WavetablePreview, CaptionNamesTheSource)
{
    struct Case
    {
        WavetableSource source;
        const char* expected;
    };
    // The table index is clamped into the catalog: -7 names entry 0 and 1100 names the last entry.
    // Wave 7 is still captioned as a wavetable, and morph is printed with two decimals after two
    // spaces.
    const Case cases[] = {
        { { 0, 402, 0.5f }, "POLYBLEP SAW" },
        { { 1, 402, 0.5f }, "POLYBLEP SQUARE" },
        { { 2, 402, 0.5f }, "Primary / Saw  MORPH 0.50" },
        { { 2, 402, 1.0f }, "Primary / Saw  MORPH 1.00" },
        { { 2, 0, 0.0f }, "Bass Complex / 001 Bite metallic  MORPH 0.00" },
        { { 2, 1100, 0.25f }, "Signature / Polar Noise  MORPH 0.25" },
        { { 2, -7, 0.0f }, "Bass Complex / 001 Bite metallic  MORPH 0.00" },
        { { 7, 1006, 0.0f }, "Signature / Core Geometry  MORPH 0.00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (wavetableCaption (c.source), juce::String (c.expected));
}

TEST (WavetablePreview, PathsStayFiniteWhateverTheValues)
{
    ScopeValues scope{};
    scope.fill (0.5f);
    scope[3] = std::numeric_limits<float>::quiet_NaN();
    scope[4] = std::numeric_limits<float>::infinity();
    scope[5] = 9.0f;

    // scope is full of 0.5 except for the NaN, infinity and 9.0 at indices 3 to 5.
    const auto points = pathPoints (makeWavetableScopePath (scope, displayWidth, (float) displayHeight));
    ASSERT_EQ (points.size(), (size_t) scopeLength);
    const auto centreY = wavetableCentreY ((float) displayHeight);
    EXPECT_FLOAT_EQ (points[3].y, centreY) << "NaN drawn as 0";
    EXPECT_FLOAT_EQ (points[4].y, centreY) << "infinity drawn as 0";
    // A unit of value is 0.29 of the height, and 9.0 is clamped to 1.2: 164 × 1.2 × 0.29 ≈ 57.1 px
    // above the centre.
    EXPECT_FLOAT_EQ (points[5].y, centreY - displayHeight * 1.2f * 0.29f) << "held at +1.2";
    // Points span 8 px margins on each side, here from 8 to 550.
    EXPECT_FLOAT_EQ (points.front().x, 8.0f);
    EXPECT_FLOAT_EQ (points.back().x, displayWidth - 8.0f);

    // A display narrower than its margins still spreads its points over at least 1 px.
    const auto narrow = pathPoints (makeWavetableScopePath (scope, 4, 10.0f));
    // Width 4 minus two 8 px margins is negative, so the span is held at 1 px.
    EXPECT_FLOAT_EQ (narrow.back().x - narrow.front().x, 1.0f);

    EXPECT_TRUE (tarnwell::testing::allPointsFinite (makeWavetablePreviewPath ({ 2, 1024, 1.0f }, 0, 0.0f)));
    // The preview always has previewPoints points whatever source it shows.
    EXPECT_EQ (pathPoints (makeWavetablePreviewPath ({ 0, 0, 0.0f }, displayWidth, displayHeight)).size(),
               (size_t) WavetableDisplay::previewPoints);
}

TEST (WavetablePreview, RawValuesThatAreNoNumberCountAsZero)
{
    // Positive values truncate toward zero and negatives give 0; NaN and infinity give 0, while
    // huge finite values stay large.
    EXPECT_EQ (truncateParameterValue (2.9f), 2);
    EXPECT_EQ (truncateParameterValue (-0.9f), 0);
    EXPECT_EQ (truncateParameterValue (std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (truncateParameterValue (std::numeric_limits<float>::infinity()), 0);
    EXPECT_GT (truncateParameterValue (3.0e38f), 1000000);
}

//==============================================================================
TEST_F (WavetableView, ReadsTheSourceFromTheParameterTree)
{
    setSource (2, 402, 0.5f);
    EXPECT_EQ (wavetableCaption (display.readSource()), "Primary / Saw  MORPH 0.50");

    // A raw index beyond the parameter's range (as a faulty host write could leave it) names entry 1024.
    host.setRaw (ids::oscWavetable[0], 1100.0f);
    // The raw 1100 is clamped to the last entry, and morph stays 0.5 from setSource.
    EXPECT_EQ (wavetableCaption (display.readSource()), "Signature / Polar Noise  MORPH 0.50");

    // NaN parameters read as wave 0 and morph 0.
    host.setRaw (ids::oscSource[0], std::numeric_limits<float>::quiet_NaN());
    host.setRaw (ids::oscMorph[0], std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (display.readSource().wave, 0) << "a source that is no number shows the saw";
    EXPECT_EQ (display.readSource().morph, 0.0f);
}

TEST_F (WavetableView, MorphIncludesItsModulation)
{
    setSource (2, 402, 0.25f);
    const auto route = findModulationDestination (ids::oscMorph[0]);
    ASSERT_GE (route, 0);

    // Envelope 1 held at full level, routed to oscillator A's morph at 0.3.
    host.set (ids::envDest[0][0], (float) (route + 1));
    host.set (ids::envAmount[0][0], 0.3f);
    host.set (ids::envAttack[0], 0.001f);
    host.set (ids::envDecay[0], 0.001f);
    host.set (ids::envSustain[0], 1.0f);
    // The short attack and decay with sustain 1 leave envelope 1 at full level after one update of
    // 256 samples.
    matrix.noteOn (false);
    matrix.updateSources (256, 120.0);
    ASSERT_TRUE (matrix.isDestinationModulated (ids::oscMorph[0]));

    // 0.25 + 0.3 × 1 = 0.55.
    EXPECT_NEAR (display.readSource().morph, 0.55f, 1.0e-6f);
    EXPECT_EQ (wavetableCaption (display.readSource()), "Primary / Saw  MORPH 0.55");

    host.set (ids::oscMorph[0], 0.9f);
    // The sum 1.2 is clamped to the morph range.
    EXPECT_EQ (display.readSource().morph, 1.0f) << "0.9 + 0.3 is held at 1";
}

TEST_F (WavetableView, PaintsTheMorphedShapeOfTheTree)
{
    // Square at morph 0, then at morph 1 its bank wraps to Pulse125, whose low part is near the centre.
    setSource (2, primarySquare, 0.0f);
    const auto high = strokePixel (0.25f, squareHigh);
    // Same phase, two values: the square's high part and Pulse125's low part near the centre, so
    // one pixel lights up at each morph.
    const auto low = strokePixel (0.25f, pulse125Low);

    auto image = paintToImage (display);
    EXPECT_TRUE (colourNear (image.getPixelAt (high.x, high.y), accent))
        << image.getPixelAt (high.x, high.y).toString();
    EXPECT_TRUE (colourNear (image.getPixelAt (low.x, low.y), background));

    host.set (ids::oscMorph[0], 1.0f);
    image = paintToImage (display);
    EXPECT_TRUE (colourNear (image.getPixelAt (high.x, high.y), background));
    EXPECT_TRUE (colourNear (image.getPixelAt (low.x, low.y), accent)) << image.getPixelAt (low.x, low.y).toString();
}

TEST_F (WavetableView, ScopeAppearsOnlyOnceValuesArriveAndKeepsTheNewest)
{
    display.timerCallback();
    // Before any values arrive, hasScopeValues stays false.
    EXPECT_FALSE (display.hasScopeValues()) << "an empty FIFO delivers nothing";

    for (int i = 0; i < 300; ++i)
        fifo.push ((float) i / 300.0f);
    display.timerCallback();
    ASSERT_TRUE (display.hasScopeValues());
    // The scope keeps the newest 256 of 300, so its first value is push 44: 300 - 256 = 44.
    EXPECT_EQ (display.getScope().front(), 44.0f / 300.0f) << "the last 256 of 300";
    EXPECT_EQ (display.getScope().back(), 299.0f / 300.0f);

    // A tick with an empty FIFO leaves the scope as it was.
    display.timerCallback();
    EXPECT_TRUE (display.hasScopeValues()) << "never reset";
    EXPECT_EQ (display.getScope().back(), 299.0f / 300.0f) << "nothing clears the scope";

    for (int i = 0; i < 10; ++i)
        fifo.push (-1.0f);
    display.timerCallback();
    // Ten new values shift the window: the front moves from 44 to 54, the old last value moves to
    // index 245, and the new ones fill 246 to 255.
    EXPECT_EQ (display.getScope().front(), 54.0f / 300.0f) << "shifted by ten";
    EXPECT_EQ (display.getScope()[245], 299.0f / 300.0f);
    EXPECT_EQ (display.getScope()[246], -1.0f);
}

TEST_F (WavetableView, NaNFromTheFifoStillDraws)
{
    setSource (0, 402, 0.0f);
    // Every other value is NaN; the rest are 0, so a flat path shows that NaN is drawn as 0.
    for (int i = 0; i < 256; ++i)
        fifo.push (i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.0f);
    display.timerCallback();
    ASSERT_TRUE (display.hasScopeValues());

    // All values drawn as 0: the scope lies on the centre line (the scope is stroked at low alpha).
    const auto path = makeWavetableScopePath (display.getScope(), displayWidth, (float) displayHeight);
    EXPECT_TRUE (path.getBounds().isFinite());
    EXPECT_FLOAT_EQ (path.getBounds().getHeight(), 0.0f);
    const auto image = paintToImage (display);
    EXPECT_TRUE (image.isValid());
}

TEST (WavetableViewEngine, EachTickEmptiesTheFifoAt192kHz)
{
    // The engine feeds oscillator A's FIFO every fourth sample: 1584 values per 33 ms at 192 kHz. A display
    // that took at most 1024 per tick would fall behind by 560 a tick and fill the FIFO within eight.
    tarnwell::test::ProcessorHarness harness (192000.0);
    auto& fifo = harness.engine().getOscillatorDisplayFifo (0);
    WavetableDisplay display (harness.processor->parameters, fifo, harness.engine().getModulationMatrix(),
                              ids::oscSource[0], ids::oscWavetable[0], ids::oscMorph[0], accent);
    display.setSize (displayWidth, displayHeight);

    // At 192 kHz a 33 ms tick is 6336 samples, so every fourth one gives 1584 FIFO values.
    const auto samplesPerTick = (int) (192000.0 * WavetableDisplay::timerIntervalMs / 1000.0);
    const std::vector<std::pair<int, juce::MidiMessage>> held{ { 0, juce::MidiMessage::noteOn (1, 45, 1.0f) } };

    for (int tick = 0; tick < 12; ++tick)
    {
        // The note is sent only on the first tick and held after that, so the engine keeps feeding
        // the FIFO.
        harness.render (samplesPerTick, 512, tick == 0 ? held : std::vector<std::pair<int, juce::MidiMessage>>{});
        // The minus one allows for where the every-fourth-sample count falls within a tick.
        ASSERT_GE (fifo.getNumReady(), samplesPerTick / 4 - 1) << "tick " << tick;
        display.timerCallback();
        // Twelve ticks go past the eight in which a display taking 1024 per tick would have filled
        // the FIFO.
        ASSERT_EQ (fifo.getNumReady(), 0) << "tick " << tick;
    }

    EXPECT_TRUE (display.hasScopeValues());
    EXPECT_TRUE (writeSnapshot (paintToImage (display), "wavetable-display-engine-192k"));
}

//==============================================================================
TEST_F (WavetableView, Snapshots)
{
    struct Shot
    {
        int wave, table;
        float morph;
        bool withScope;
        const char* name;
    };
    const Shot shots[] = { { 0, 402, 0.0f, false, "wavetable-display-saw" },
                           { 1, 402, 0.0f, true, "wavetable-display-square-scope" },
                           { 2, primarySine, 0.25f, true, "wavetable-display-sine-to-square" },
                           { 2, 1013, 0.6f, true, "wavetable-display-signature" } };

    for (const auto& shot : shots)
    {
        setSource (shot.wave, shot.table, shot.morph);
        // The scope is never cleared, so each scoped shot pushes a full 256 values to replace it.
        // The saw comes first and so has none.
        if (shot.withScope)
        {
            // One NaN at index 100 checks that a gap in the data still draws.
            for (int i = 0; i < 256; ++i)
                fifo.push (0.8f * std::sin ((float) i * 0.098f)
                           + (i == 100 ? std::numeric_limits<float>::quiet_NaN() : 0.0f));
            display.timerCallback();
        }
        EXPECT_TRUE (writeSnapshot (paintToImage (display), shot.name));
    }
}
