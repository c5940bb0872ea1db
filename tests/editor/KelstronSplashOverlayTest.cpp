#include "editor/KelstronSplashOverlay.h"

#include "support/ViewTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** An overlay whose clock the test moves by hand. */
struct SplashFixture : ::testing::Test
{
    double now = 1000.0; // any start: only differences count
    std::unique_ptr<KelstronSplashOverlay> makeOverlay (juce::Image image)
    {
        auto overlay = std::make_unique<KelstronSplashOverlay> (std::move (image), [this] { return now; });
        overlay->setBounds (0, 0, 1180, 820);
        overlay->setVisible (true); // as the window shows it
        return overlay;
    }
};

juce::Image solidImage (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    juce::Graphics (image).fillAll (colour);
    return image;
}
} // namespace

TEST (KelstronSplashOverlay, FadesFollowTheTimeline)
{
    struct Row
    {
        double t;
        float fadeIn, fadeOut;
    };
    // Fade-in over 450 ms; fade-out from 3400 ms over 1100 ms.
    const Row rows[] = { { 0.0, 0.0f, 0.0f },    { 225.0, 0.5f, 0.0f },  { 2000.0, 1.0f, 0.0f },
                         { 3950.0, 1.0f, 0.5f }, { 4500.0, 1.0f, 1.0f }, { 9000.0, 1.0f, 1.0f } };
    for (const auto& row : rows)
    {
        const auto f = KelstronSplashOverlay::fadesAt (row.t);
        EXPECT_FLOAT_EQ (f.fadeIn, row.fadeIn) << row.t;
        EXPECT_FLOAT_EQ (f.fadeOut, row.fadeOut) << row.t;
    }
    EXPECT_EQ (KelstronSplashOverlay::backingAlpha (0.0f), 255);
    EXPECT_EQ (KelstronSplashOverlay::backingAlpha (0.5f), 128); // 127.5 rounds away from zero
    EXPECT_EQ (KelstronSplashOverlay::backingAlpha (1.0f), 0);
}

TEST (KelstronSplashOverlay, PictureCoversTheWindowAndGrowsWhileFading)
{
    // 1505 x 1045 on 1180 x 820: the height decides, 820 / 1045 = 0.784689.
    const float scale = 820.0f / 1045.0f;
    auto r = KelstronSplashOverlay::pictureBounds ({ 1180, 820 }, { 1505, 1045 }, 0.0f);
    EXPECT_NEAR (r.getHeight(), 820.0f, 1e-3f);
    EXPECT_NEAR (r.getWidth(), 1505.0f * scale, 1e-3f);
    EXPECT_NEAR (r.getCentreX(), 1180.0f / 2.0f, 1e-3f);
    EXPECT_LT (r.getX(), 0.0f); // cut slightly at the left and right

    // At 3950 ms (fade-out 0.5) the picture is 1.5 % larger, around the same centre.
    auto zoomed = KelstronSplashOverlay::pictureBounds ({ 1180, 820 }, { 1505, 1045 }, 0.5f);
    EXPECT_NEAR (zoomed.getHeight(), 820.0f * 1.015f, 1e-2f);
    EXPECT_NEAR (zoomed.getCentreY(), 820.0f / 2.0f, 1e-3f);
}

TEST_F (SplashFixture, DismissesAtItsTimeOrOnTheFirstClick)
{
    auto overlay = makeOverlay ({});
    now += 4499.0;
    overlay->timerCallback();
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_TRUE (overlay->isTimerRunning());
    now += 1.0;
    overlay->timerCallback();
    EXPECT_FALSE (overlay->isVisible());
    EXPECT_FALSE (overlay->isTimerRunning());

    auto clicked = makeOverlay ({});
    now += 1000.0;
    clicked->mouseDown (tarnwell::testing::mouseEventAt (*clicked, { 10.0f, 10.0f }));
    EXPECT_FALSE (clicked->isVisible());
    bool self = true, children = true;
    clicked->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self); // the next click reaches the control underneath
    EXPECT_FALSE (children);
}

TEST_F (SplashFixture, DrawsThePictureAtItsOpacityOverTheBacking)
{
    // A white picture: at 225 ms it is at opacity 0.5 over opaque black (mid grey);
    // at 2000 ms fully white; at 3950 ms white at 0.5 over black at 0.5.
    auto overlay = makeOverlay (solidImage (1505, 1045, juce::Colours::white));
    const auto centreAt = [&] (double t)
    {
        now = 1000.0 + t;
        return tarnwell::testing::paintToImage (*overlay).getPixelAt (1180 / 2, 820 / 2);
    };
    const auto early = centreAt (225.0);
    EXPECT_NEAR (early.getAlpha(), 255, 1);
    EXPECT_NEAR (early.getRed(), 0.5 * 255, 3);
    const auto hold = centreAt (2000.0);
    EXPECT_NEAR (hold.getRed(), 255, 1);
    const auto late = centreAt (3950.0);
    // Black at 0.5, then white at 0.5 over it: coverage 0.5 + 0.5 x 0.5 = 0.75, two thirds of it white.
    EXPECT_NEAR (late.getAlpha(), 0.75 * 255, 3);
    EXPECT_NEAR (late.getRed(), 255.0 * 2.0 / 3.0, 4);
}

TEST_F (SplashFixture, AnUndecodableImageDrawsOnlyTheFillAndStillDismisses)
{
    auto overlay = makeOverlay (juce::Image());
    now += 3950.0;
    const auto pixel = tarnwell::testing::paintToImage (*overlay).getPixelAt (100, 100);
    EXPECT_NEAR (pixel.getAlpha(), 128, 2);
    EXPECT_EQ (pixel.getRed(), 0);
    now += 600.0;
    overlay->timerCallback();
    EXPECT_FALSE (overlay->isVisible());
}

TEST_F (SplashFixture, EmbeddedPictureDecodes)
{
    auto image = KelstronSplashOverlay::loadEmbeddedImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1505);
    EXPECT_EQ (image.getHeight(), 1045);

    auto overlay = makeOverlay (image);
    now += 2000.0;
    EXPECT_TRUE (tarnwell::testing::writeSnapshot (tarnwell::testing::paintToImage (*overlay), "splash_2000ms"));
}
