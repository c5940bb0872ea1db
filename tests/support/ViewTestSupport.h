#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

/** Helpers for testing components without a display: paint into an image,
    save it where a person can look at it, and drive mouse handlers directly. */
namespace tarnwell::testing
{
/** Paints a component (already sized) into an ARGB image at scale 1. */
inline juce::Image paintToImage (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** Folder for PNG snapshots: <build>/snapshots, created on demand. The test
    executable lives in the build tree, so its parent chain holds the build folder. */
inline juce::File snapshotFolder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    for (auto d = dir; d.getParentDirectory() != d; d = d.getParentDirectory())
        if (d.getChildFile ("CMakeCache.txt").existsAsFile())
        {
            dir = d;
            break;
        }
    auto folder = dir.getChildFile ("snapshots");
    folder.createDirectory();
    return folder;
}

/** Writes the image as <build>/snapshots/<name>.png; returns false when it could not. */
inline bool writeSnapshot (const juce::Image& image, const juce::String& name)
{
    auto file = snapshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

/** A mouse event at a local position of the component, as the main mouse source would send it. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, mods, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                             &component, now, position, now, 1, false);
}

/** Colour of one pixel compared with a tolerance per channel (0..255). */
inline bool colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 6)
{
    auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
    return near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
           && near (actual.getBlue(), expected.getBlue());
}

/** The points of a path in order: every sub-path start and line end (curve control points too). */
inline std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator it (path);
    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });
        else if (it.elementType == juce::Path::Iterator::quadraticTo)
            points.push_back ({ it.x2, it.y2 });
        else if (it.elementType == juce::Path::Iterator::cubicTo)
            points.push_back ({ it.x3, it.y3 });
    }
    return points;
}

/** Whether every point of a path has finite coordinates. */
inline bool allPointsFinite (const juce::Path& path)
{
    for (auto p : pathPoints (path))
        if (! std::isfinite (p.x) || ! std::isfinite (p.y))
            return false;
    return true;
}

/** Pixels of an image for which the predicate holds. */
inline int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate)
{
    int count = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += predicate (data.getPixelColour (x, y)) ? 1 : 0;
    return count;
}
} // namespace tarnwell::testing
