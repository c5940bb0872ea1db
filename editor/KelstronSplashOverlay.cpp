/*
 * Shows the splash picture over the window and drives its fade from a clock read on every 16 ms
 * timer tick. The constructor records the start time. Each paint turns the elapsed time into fade
 * amounts through fadesAt, then into the backing alpha and the zoomed bounds. The timer either
 * repaints or, once dismissMs has passed, calls dismiss, which a click also calls at once.
 */
#include "editor/KelstronSplashOverlay.h"

#include "KelstronBinaryData.h"

#include <cmath>

KelstronSplashOverlay::KelstronSplashOverlay (juce::Image imageToShow, Clock clockToUse) :
    image (std::move (imageToShow)), clock (std::move (clockToUse))
{
    // An empty clock passed in explicitly falls back to the counter, since paint and the timer
    // call it without a check.
    if (! clock)
        clock = defaultClock();
    startTimeMs = clock();
    setInterceptsMouseClicks (true, true);
    setOpaque (false);
    startTimer (repaintPeriodMs);
}

KelstronSplashOverlay::Clock KelstronSplashOverlay::defaultClock()
{
    return [] { return juce::Time::getMillisecondCounterHiRes(); };
}

juce::Image KelstronSplashOverlay::loadEmbeddedImage()
{
    return juce::ImageCache::getFromMemory (KelstronBinaryData::KELSTRON_Splash_png,
                                            KelstronBinaryData::KELSTRON_Splash_pngSize);
}

KelstronSplashOverlay::Fades KelstronSplashOverlay::fadesAt (double elapsedMs)
{
    Fades f;
    // At 3950 ms fadeIn is 1 and fadeOut is (3950 - 3400) / 1100 = 0.5. Before 3400 ms the
    // negative ratio clamps to 0.
    f.fadeIn = (float) juce::jlimit (0.0, 1.0, elapsedMs / fadeInMs);
    f.fadeOut = (float) juce::jlimit (0.0, 1.0, (elapsedMs - fadeOutStartMs) / fadeOutLengthMs);
    return f;
}

juce::uint8 KelstronSplashOverlay::backingAlpha (float fadeOut)
{
    const float opacity = 1.0f - fadeOut;
    if (opacity <= 0.0f)
        return 0;
    if (opacity >= 1.0f)
        return 255;
    // The ends are handled apart so 0 and 1 give exact bytes; fadeOut 0.5 gives lround (127.5) =
    // 128.
    return (juce::uint8) std::lround (255.0f * opacity);
}

juce::Rectangle<float> KelstronSplashOverlay::pictureBounds (juce::Point<int> overlaySize, juce::Point<int> imageSize,
                                                             float fadeOut)
{
    const auto w = (float) overlaySize.x, h = (float) overlaySize.y;
    const auto iw = (float) imageSize.x, ih = (float) imageSize.y;
    // Cover: the picture fills the overlay and its excess is cut at the edges.
    const float scale = std::max (w / iw, h / ih);
    const float zoom = 1.0f + fadeOutZoom * fadeOut;
    const float dw = scale * iw * zoom, dh = scale * ih * zoom;
    return { (w - dw) * 0.5f, (h - dh) * 0.5f, dw, dh };
}

void KelstronSplashOverlay::paint (juce::Graphics& g)
{
    const auto fades = fadesAt (clock() - startTimeMs);
    g.fillAll (juce::Colours::black.withAlpha (backingAlpha (fades.fadeOut)));

    if (! image.isValid())
        return;
    const auto bounds =
        pictureBounds ({ getWidth(), getHeight() }, { image.getWidth(), image.getHeight() }, fades.fadeOut);
    g.setOpacity (fades.fadeIn * (1.0f - fades.fadeOut));
    g.drawImage (image, bounds, juce::RectanglePlacement::stretchToFit);
    // Restores full opacity so later drawing in this context is not faded.
    g.setOpacity (1.0f);
}

void KelstronSplashOverlay::mouseDown (const juce::MouseEvent&) { dismiss(); }

void KelstronSplashOverlay::timerCallback()
{
    if (clock() - startTimeMs >= dismissMs)
        dismiss();
    else
        repaint();
}

void KelstronSplashOverlay::dismiss()
{
    stopTimer();
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}
