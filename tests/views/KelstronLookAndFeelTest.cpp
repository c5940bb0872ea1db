/*
 * Checks how the look-and-feel paints rotary knobs, first through its free helpers and default
 * colours, then by sampling painted pixels. A knob's own value comes from the slider; when its
 * properties carry modulatedProperty set to true and a numeric modulatedProportionProperty, the
 * pointer and orange arc follow that proportion held to 0..1, while a blue tick marks the own
 * value and a blue ring is drawn. Without the flag, or on a linear slider, the properties change
 * nothing. Probes are pixels lying wholly inside one stroke of a 100 x 100 knob, so colours
 * compare without edge blending.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/ViewTestSupport.h"
#include "views/KelstronLookAndFeel.h"

using namespace tarnwell;
using tarnwell::testing::colourNear;
using tarnwell::testing::countPixels;
using tarnwell::testing::paintToImage;
using tarnwell::testing::writeSnapshot;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// Blue is used only for modulation: the tick and the ring.
const juce::Colour modulationBlue{ 0xff55c8ff };
// The value arc's colour; the pointer below uses a pale orange.
const juce::Colour arcOrange{ 0xffff8a24 };
const juce::Colour pointerColour{ 0xffffd19a };

/** Pixels of the modulation blue's hue (also at the ring's alpha over a dark fill): strongly blue, little red. */
bool isBlue (juce::Colour c) { return c.getAlpha() > 60 && c.getBlue() > 150 && c.getBlue() > c.getRed() + 80; }

/** A 100 x 100 rotary knob without a text box. Its travel runs clockwise from pointing right (pi/2) through
    pointing down (pi) to pointing left (3 pi/2), so the pointer and the tick are axis-aligned at 0, 0.5 and 1. */
struct Knob
{
    // The rotary travel and 0..1 range make the proportion equal the value, so 0.5 points straight
    // down.
    explicit Knob (double value, int size = 100)
    {
        slider.setLookAndFeel (&lookAndFeel);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The final true stops rotation at the end angles.
        slider.setRotaryParameters (0.5f * pi, 1.5f * pi, true);
        slider.setRange (0.0, 1.0);
        // Set without notification, so no listener fires.
        slider.setValue (value, juce::dontSendNotification);
        slider.setSize (size, size);
    }

    // Detaches the look-and-feel so the slider holds no pointer to it when the members are
    // destroyed.
    ~Knob() { slider.setLookAndFeel (nullptr); }

    // Always sets the flag; a void proportion leaves the proportion property absent, the
    // "modulated without a proportion" case.
    void modulate (const juce::var& proportion)
    {
        slider.getProperties().set (KelstronLookAndFeel::modulatedProperty, true);
        if (! proportion.isVoid())
            slider.getProperties().set (KelstronLookAndFeel::modulatedProportionProperty, proportion);
    }

    juce::Image paint() { return paintToImage (slider); }

    KelstronLookAndFeel lookAndFeel;
    juce::Slider slider;
};

// Geometry of the 100 x 100 knob: area reduced to 86 x 86, centre (50, 50), radius 0.42 x 86.
constexpr float radius = 0.42f * 86.0f;

// Pixels wholly inside strokes of the 100 x 100 knob.
const juce::Point<int> pointerLeft{ 35, 49 };   // pointer at proportion 1 (left), 2.2 px wide about y = 50
const juce::Point<int> pointerRight{ 64, 49 };  // pointer at proportion 0 (right)
const juce::Point<int> pointerDown{ 49, 65 };   // pointer at proportion 0.5 (down), about x = 50
const juce::Point<int> tickDown{ 49, 90 };      // tick at own value 0.5: y from 50 + r + 2.5 to 50 + r + 7
// At proportion 0.25 the angle is 0.75 pi, so a point r + 4, about 40.1 px, out lies near (50 +
// 28.4, 50 + 28.4).
const juce::Point<int> arcLowerRight{ 78, 78 }; // on the arc band (r + 4, 3 px wide) at proportion 0.25
} // namespace

//==============================================================================
TEST (KnobGeometry, AreaIsReducedBySevenPixelsAndTheRadiusIsFromTheShorterSide)
{
    struct Case
    {
        int x, y, w, h;
        float cx, cy, r;
    };
    // The area loses 7 px on every side: 100 becomes 86 and the radius 0.42 x 86 = 36.12. The
    // second case shrinks to 68 x 61 at (17, 27), centre (51, 57.5), radius from the shorter 61. A
    // 10 px or 0 px knob shrinks to a point at (7, 7) with radius 0 rather than going negative.
    const Case cases[] = { { 0, 0, 100, 100, 50.0f, 50.0f, 0.42f * 86.0f },
                           { 10, 20, 82, 75, 51.0f, 57.5f, 0.42f * 61.0f },
                           { 0, 0, 10, 10, 7.0f, 7.0f, 0.0f },
                           { 0, 0, 0, 0, 7.0f, 7.0f, 0.0f } };

    for (const auto& c : cases)
    {
        const auto knob = knobGeometry (c.x, c.y, c.w, c.h);
        EXPECT_FLOAT_EQ (knob.centreX, c.cx);
        EXPECT_FLOAT_EQ (knob.centreY, c.cy);
        EXPECT_FLOAT_EQ (knob.radius, c.r);
    }

    const KnobGeometry knob{ 50.0f, 50.0f, 10.0f };
    // x = cx + r sin a and y = cy - r cos a: angle 0 gives (50, 40), pi/2 gives (60, 50).
    const auto up = knobPointAt (knob, 10.0f, 0.0f);
    const auto right = knobPointAt (knob, 10.0f, 0.5f * pi);
    EXPECT_NEAR (up.x, 50.0f, 1.0e-5f);
    EXPECT_NEAR (up.y, 40.0f, 1.0e-5f) << "angle 0 points straight up";
    EXPECT_NEAR (right.x, 60.0f, 1.0e-5f) << "angles grow clockwise";
    EXPECT_NEAR (right.y, 50.0f, 1.0e-5f);
}

TEST (KnobGeometry, ShownProportionFollowsTheModulationProperties)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        juce::var modulated, proportion;
        float sliderPos, expected;
        const char* what;
    };
    // The proportion is used only when the flag is true and the proportion is a number, and it is
    // then held to 0..1.
    const Case cases[] = {
        { {}, {}, 0.3f, 0.3f, "no properties: own value" },
        { false, 0.9, 0.3f, 0.3f, "not modulated: the proportion is ignored" },
        { true, {}, 0.3f, 0.3f, "modulated without a proportion: own value" },
        { true, 0.9, 0.3f, 0.9f, "modulated: the proportion" },
        { true, 1.4, 0.3f, 1.0f, "above 1 is held at 1" },
        { true, -0.2, 0.3f, 0.0f, "below 0 is held at 0" },
        { true, nan, 0.3f, 0.3f, "a proportion that is no number: own value" },
    };

    for (const auto& c : cases)
    {
        // A plain component is enough: only its properties and the given slider position feed the
        // result.
        juce::Component knob;
        if (! c.modulated.isVoid())
            knob.getProperties().set (KelstronLookAndFeel::modulatedProperty, c.modulated);
        if (! c.proportion.isVoid())
            knob.getProperties().set (KelstronLookAndFeel::modulatedProportionProperty, c.proportion);
        EXPECT_FLOAT_EQ (shownKnobProportion (knob, c.sliderPos), c.expected) << c.what;
    }
}

TEST (KelstronLookAndFeel, SetsTheTextBoxAndComboBoxColours)
{
    KelstronLookAndFeel lookAndFeel;
    // The text-box outline is fully transparent.
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xffe5e7eb));
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff161a20));
    EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::textColourId), juce::Colour (0xffe5e7eb));

    // A child of a component using the look-and-feel inherits the colours.
    juce::Component parent;
    juce::ComboBox box;
    parent.setLookAndFeel (&lookAndFeel);
    parent.addAndMakeVisible (box);
    // The box finds its colour through the parent's look-and-feel.
    EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff161a20));
    // Detached so the parent no longer refers to the look-and-feel once the test ends.
    parent.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (KnobPainting, WithoutModulationThereIsNoBlue)
{
    // At 0.5 the pointer points down and the arc passes the lower-right probe at 0.25.
    Knob plain (0.5);
    auto image = plain.paint();
    EXPECT_EQ (countPixels (image, isBlue), 0);
    EXPECT_TRUE (colourNear (image.getPixelAt (pointerDown.x, pointerDown.y), pointerColour));
    EXPECT_TRUE (colourNear (image.getPixelAt (arcLowerRight.x, arcLowerRight.y), arcOrange));

    // The proportion alone, without the modulated flag, changes nothing.
    Knob flagOff (0.5);
    // Flag false with a proportion of 1: the pointer must still point down for the own value 0.5.
    flagOff.slider.getProperties().set (KelstronLookAndFeel::modulatedProperty, false);
    flagOff.slider.getProperties().set (KelstronLookAndFeel::modulatedProportionProperty, 1.0);
    EXPECT_EQ (countPixels (flagOff.paint(), isBlue), 0);
    EXPECT_TRUE (colourNear (flagOff.paint().getPixelAt (pointerDown.x, pointerDown.y), pointerColour));
}

TEST (KnobPainting, ModulatedKnobShowsTheModulatedValueAndTicksItsOwn)
{
    struct Case
    {
        juce::var proportion;
        juce::Point<int> pointer;
        bool arcReachesLowerRight;
        const char* what;
    };
    // 1.4 is held to 1 and -0.2 to 0; the arc reaches the lower-right probe only when the shown
    // proportion passes 0.25, which 0 does not.
    const Case cases[] = {
        { 1.4, pointerLeft, true, "1.4 draws at the end angle" },
        { -0.2, pointerRight, false, "-0.2 draws at the start angle, no arc" },
        { {}, pointerDown, true, "no proportion: the own value" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Knob knob (0.5);
        knob.modulate (c.proportion);
        const auto image = knob.paint();

        EXPECT_TRUE (colourNear (image.getPixelAt (c.pointer.x, c.pointer.y), pointerColour));
        // The tick stays at the own value whatever the proportion.
        EXPECT_TRUE (colourNear (image.getPixelAt (tickDown.x, tickDown.y), modulationBlue)) << "tick at own 0.5";
        // At least 20 blue pixels from the tick and ring together.
        EXPECT_GT (countPixels (image, isBlue), 20) << "tick and ring";
        EXPECT_EQ (colourNear (image.getPixelAt (arcLowerRight.x, arcLowerRight.y), arcOrange), c.arcReachesLowerRight);
    }
}

TEST (KnobPainting, TinyAndEmptyKnobsPaint)
{
    // Sizes 1 and 0 only need to paint without failing; pixels are counted only at size 10.
    for (const auto size : { 10, 1, 0 })
    {
        Knob knob (0.7, size);
        knob.modulate (0.3);
        const auto image = knob.paint();
        // The area shrinks to a point at (7, 7); around it the arc of radius 4 and the ring remain.
        if (size == 10)
        {
            EXPECT_GT (countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
        }
    }
}

TEST (KnobPainting, LinearSlidersIgnoreTheProperties)
{
    KelstronLookAndFeel lookAndFeel;
    // Each call builds a fresh linear slider with the same look-and-feel, flagged or not.
    auto paintLinear = [&] (bool modulated)
    {
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setValue (3.0, juce::dontSendNotification);
        slider.setSize (120, 24);
        if (modulated)
        {
            slider.getProperties().set (KelstronLookAndFeel::modulatedProperty, true);
            slider.getProperties().set (KelstronLookAndFeel::modulatedProportionProperty, 0.9);
        }
        auto image = paintToImage (slider);
        // Detached before the slider leaves scope.
        slider.setLookAndFeel (nullptr);
        return image;
    };

    const auto plain = paintLinear (false);
    const auto marked = paintLinear (true);
    EXPECT_EQ (countPixels (plain, [] (juce::Colour c) { return c.getAlpha() > 0; }) > 0, true);
    // The two images must match exactly, pixel for pixel.
    for (int y = 0; y < plain.getHeight(); ++y)
        for (int x = 0; x < plain.getWidth(); ++x)
            ASSERT_EQ (plain.getPixelAt (x, y), marked.getPixelAt (x, y)) << x << ", " << y;
}

//==============================================================================
namespace
{
/** Two rows of five knobs as the editor sets them up (82 x 92, value box 70 x 17 below, caption 18 px above):
    the first row plain, the second modulated. */
class KnobGrid : public juce::Component
{
public:
    // Indices 0 to 4 form the plain row and 5 to 9 the modulated row, over the same five values.
    KnobGrid()
    {
        const char* captions[] = { "CUTOFF", "RESONANCE", "ENV MOD", "STEREO SPREAD", "PITCH SPREAD" };
        const double values[] = { 0.0, 0.25, 0.5, 0.75, 1.0 };
        // Includes 1.4 and -0.2 so the held ends appear in the snapshot.
        const double modulated[] = { 0.4, 0.05, 1.4, -0.2, 0.6 };

        for (int i = 0; i < 10; ++i)
        {
            auto& knob = knobs[(size_t) i];
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 17);
            knob.setRange (0.0, 1.0, 0.01);
            knob.setValue (values[i % 5], juce::dontSendNotification);
            if (i >= 5)
            {
                knob.getProperties().set (KelstronLookAndFeel::modulatedProperty, true);
                knob.getProperties().set (KelstronLookAndFeel::modulatedProportionProperty, modulated[i % 5]);
            }
            addAndMakeVisible (knob);

            auto& caption = labels[(size_t) i];
            caption.setText (captions[i % 5], juce::dontSendNotification);
            caption.setJustificationType (juce::Justification::centred);
            caption.setColour (juce::Label::textColourId, juce::Colour (0xffadb5bf));
            addAndMakeVisible (caption);
        }
        // Five columns 106 px apart and two rows 130 px apart plus a 20 px margin give 550 x 280.
        setSize (5 * 106 + 20, 2 * 130 + 20);
        // Installed once the children exist, as the window does: a slider copies its text-box colours from the
        // look-and-feel it has when told of a change.
        setLookAndFeel (&lookAndFeel);
    }

    ~KnobGrid() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff151b22)); }

    void resized() override
    {
        for (int i = 0; i < 10; ++i)
        {
            // Knobs start at x = 20 and y = 28 with captions in the 18 px above; the second row's
            // knobs span y 158 to 250.
            const auto x = 20 + (i % 5) * 106;
            const auto y = 28 + (i / 5) * 130;
            labels[(size_t) i].setBounds (x, y - 18, 82, 18);
            knobs[(size_t) i].setBounds (x, y, 82, 92);
        }
    }

    KelstronLookAndFeel lookAndFeel;
    std::array<juce::Slider, 10> knobs;
    std::array<juce::Label, 10> labels;
};
} // namespace

TEST (KnobPainting, Snapshot)
{
    KnobGrid grid;
    const auto image = paintToImage (grid);
    // The top 130 rows hold only the plain row; from y = 150 down are the modulated knobs, which
    // must show over 100 blue pixels.
    EXPECT_EQ (countPixels (image.getClippedImage ({ 0, 0, grid.getWidth(), 130 }), isBlue), 0) << "plain row";
    EXPECT_GT (countPixels (image.getClippedImage ({ 0, 150, grid.getWidth(), 130 }), isBlue), 100) << "modulated row";
    EXPECT_TRUE (writeSnapshot (image, "knob-grid"));
}
