#pragma once

namespace tarnwell
{
/** The settings of one DADORAR layer for one block, copied in by the engine before the
    block renders. The engine has already clamped them to the ranges noted here; the
    layer clamps again where it reads them and replaces a non-finite value with the
    construction value. Plain value type, audio thread. */
struct DadorarSettings
{
    bool on = false;            // the layer sounds
    bool loop = true;           // sample mode loops its loop window
    bool reverse = false;       // sample mode plays backwards
    bool granular = false;      // granular mode instead of sample mode
    bool freeze = false;        // the granular scan stands still
    bool reverseGrains = false; // grains play backwards
    bool keyTrack = true;       // pitch follows the note

    float start = 0.0f;     // region start, fraction of the file, 0..0.999
    float end = 1.0f;       // region end, fraction of the file, start + 0.001..1
    float loopStart = 0.0f; // loop window start, fraction of the region, 0..0.999
    float loopEnd = 1.0f;   // loop window end, fraction of the region, loopStart + 0.001..1
    float position = 0.0f;  // granular position, fraction of the region, 0..1
    float stretch = 1.0f;   // sample-mode speed factor and granular scan speed, 0.05..2
    float coarse = 0.0f;    // semitones, -24..24
    float fine = 0.0f;      // cents, -100..100
    float root = 60.0f;     // note that plays the file at its own pitch, 0..127
    float level = 0.0f;     // output level, 0..1.25
    float pan = 0.0f;       // -1 (left)..1 (right)
    float width = 1.0f;     // sample-mode stereo width, 0..2
    float attack = 0.01f;   // seconds, 0.001..5
    float release = 0.25f;  // seconds, 0.003..12

    float grainSize = 120.0f;  // milliseconds, 10..1000
    float grainDensity = 8.0f; // grains per second, 0.5..60
    float grainSpray = 0.0f;   // random start offset, 0..1
    float grainPitch = 0.0f;   // random pitch range in semitones, 0..24
    float grainStereo = 0.5f;  // random pan range, 0..1
};

} // namespace tarnwell
