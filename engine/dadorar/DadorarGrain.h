#pragma once

namespace tarnwell
{
/** One of the eight grain slots of a DADORAR layer: a Hann-windowed read head moving
    through the sample at its own rate. Plain value type, audio thread. */
struct DadorarGrain
{
    bool active = false;
    double position = 0.0; // read position in frames of the file
    double rate = 1.0;     // frames per output sample; negative when the grain plays backwards
    int age = 0;           // samples played so far
    int length = 1;        // samples the grain lasts
    float pan = 0.0f;      // -1..1, added to the layer's pan
};

} // namespace tarnwell
