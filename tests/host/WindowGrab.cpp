/*
 * Reads what the X server shows in a window into a JUCE image, and creates the window-manager
 * atoms on the X server through one connection kept open for the whole process. Each call to
 * grabWindowImage opens its own display connection and closes it before returning, so it holds no
 * state between calls. internWindowManagerAtoms keeps its connection in a static, so the server
 * holds on to the atoms it created. On other platforms both functions do nothing, and
 * grabWindowImage returns an invalid image.
 */
#include "WindowGrab.h"

#if JUCE_LINUX
// After JUCE: the X11 headers define macros (None, Bool, Status) that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

juce::Image grabWindowImage (void* nativeWindowHandle, int width, int height)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr || nativeWindowHandle == nullptr || width <= 0 || height <= 0)
    {
        if (display != nullptr)
            XCloseDisplay (display);
        return {};
    }

    XSync (display, False);
    // The native handle carries the X Window id as a pointer value, and going through
    // pointer_sized_uint turns it back into that integer.
    const auto window = (Window) (juce::pointer_sized_uint) nativeWindowHandle;
    // With AllPlanes and ZPixmap the image holds each whole pixel value for XGetPixel to read. A
    // null result means the window could not be read, and the function then returns the invalid
    // default image.
    auto* x = XGetImage (display, window, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    juce::Image image;
    if (x != nullptr)
    {
        image = juce::Image (juce::Image::RGB, width, height, false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px)
            {
                // Red comes from bits 16 to 23, green from 8 to 15 and blue from 0 to 7. For
                // example, the pixel 0x00336699 gives red 0x33, green 0x66 and blue 0x99.
                const auto p = XGetPixel (x, px, py);
                pixels.setPixelColour (px, py,
                                       juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                     (juce::uint8) (p & 0xff)));
            }
        // The JUCE image already holds its own copy of the pixels, so the X image can be freed
        // before returning.
        XDestroyImage (x);
    }
    XCloseDisplay (display);
    return image;
}

void internWindowManagerAtoms()
{
    // The connection stays open for the life of the process: a virtual display
    // resets, and forgets its atoms, when its last client disconnects.
    static auto* display = XOpenDisplay (nullptr);
    // If no display could be opened, the static stays null and every call returns here.
    if (display == nullptr)
        return;
    // Passing False for only_if_exists makes the server create each atom that does not exist yet.
    for (auto* name :
         { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
           "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
           "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE_NORMAL",
           "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE" })
        XInternAtom (display, name, False);
    // The round trip makes sure the server has handled every intern request before the framework
    // opens its own connection and looks the atoms up.
    XSync (display, False);
}
#else
juce::Image grabWindowImage (void*, int, int) { return {}; }
void internWindowManagerAtoms() {}
#endif
