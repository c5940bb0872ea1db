#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarnwell::testing
{
/** Counts the repaint requests that reach a component without a window: the framework hands every
    request of a visible component, and every request its visible children pass up to it, to the
    component's cached image, which this installs (and removes again when it goes). Requests of a
    hidden component or of a hidden child are dropped by the framework before they get here, as
    they are in a real window. */
class RepaintCounter
{
public:
    explicit RepaintCounter (juce::Component& componentToWatch) : component (componentToWatch)
    {
        component.setVisible (true);
        component.setCachedComponentImage (new Probe (*this));
        reset(); // installing the probe asks for a repaint of its own
    }

    ~RepaintCounter() { component.setCachedComponentImage (nullptr); }

    /** Forgets what was counted so far. */
    void reset()
    {
        requests = 0;
        pixels = 0;
        area = {};
    }

    /** Repaint requests since the last reset, the pixels they asked for in all (overlaps counted
        twice) and the union of their areas, in component pixels. */
    int getRequests() const noexcept { return requests; }
    juce::int64 getPixels() const noexcept { return pixels; }
    juce::Rectangle<int> getArea() const noexcept { return area; }

private:
    struct Probe : juce::CachedComponentImage
    {
        explicit Probe (RepaintCounter& o) : owner (o) {}

        // Only counted; a test that paints removes the counter first.
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return invalidate (owner.component.getLocalBounds()); }
        bool invalidate (const juce::Rectangle<int>& r) override
        {
            ++owner.requests;
            owner.pixels += (juce::int64) r.getWidth() * r.getHeight();
            owner.area = owner.area.isEmpty() ? r : owner.area.getUnion (r);
            return false; // nothing above the component needs to hear of it
        }
        void releaseResources() override {}

        RepaintCounter& owner;
    };

    juce::Component& component;
    int requests = 0;
    juce::int64 pixels = 0;
    juce::Rectangle<int> area;

    JUCE_DECLARE_NON_COPYABLE (RepaintCounter)
};

} // namespace tarnwell::testing
