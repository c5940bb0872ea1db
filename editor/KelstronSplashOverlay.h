#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The picture that greets the user when the window opens.

    It fades in over 0.45 s on black, holds, and from 3.4 s to 4.5 s fades out
    together with its black backing while growing by up to 3 % around its centre;
    at 4.5 s, or at the first click, it hides for the rest of the window's life.
    The picture covers the overlay (its excess is cut at the edges). An invalid
    image leaves only the fading black fill, with the same timing.

    Message thread only. */
class KelstronSplashOverlay : public juce::Component, public juce::Timer
{
public:
    /** Milliseconds on a monotonic clock; tests put their own clock here. */
    using Clock = std::function<double()>;

    static constexpr double fadeInMs = 450.0;
    static constexpr double fadeOutStartMs = 3400.0;
    static constexpr double fadeOutLengthMs = 1100.0;
    static constexpr double dismissMs = 4500.0;
    static constexpr int repaintPeriodMs = 16;
    static constexpr float fadeOutZoom = 0.03f;

    explicit KelstronSplashOverlay (juce::Image image, Clock clock = defaultClock());

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;

    /** Hides the overlay for good: no more ticks, clicks pass through. */
    void dismiss();

    /** Fade amounts at t milliseconds after the start, each 0..1. */
    struct Fades
    {
        float fadeIn = 0.0f, fadeOut = 0.0f;
    };
    static Fades fadesAt (double elapsedMs);

    /** Where the picture of size imageSize is drawn on an overlay of overlaySize at fadeOut. */
    static juce::Rectangle<float> pictureBounds (juce::Point<int> overlaySize, juce::Point<int> imageSize,
                                                 float fadeOut);

    /** The black backing's alpha byte at fadeOut: 255 x (1 - fadeOut), rounded. */
    static juce::uint8 backingAlpha (float fadeOut);

    /** The picture embedded in the plug-in (invalid if it fails to decode). */
    static juce::Image loadEmbeddedImage();

    static Clock defaultClock();

private:
    juce::Image image;
    Clock clock;
    double startTimeMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelstronSplashOverlay)
};
