#pragma once

#include <juce_graphics/juce_graphics.h>

/** Reads what the X server shows in a window, its child windows included (a
    hosted plug-in draws into a child window of the host's). An invalid image
    when there is no display or no such window. */
juce::Image grabWindowImage (void* nativeWindowHandle, int width, int height);

/** Creates the window-manager atoms on the X server when no window manager
    has (a bare virtual display): the framework looks them up without creating
    them and sends X requests with a null atom otherwise, which the server
    rejects. Keeps one connection open so the server keeps the atoms. Call
    before the framework opens the display; does nothing without one. */
void internWindowManagerAtoms();
