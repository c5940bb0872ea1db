#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarnwell
{
/** One decoded audio file of a DADORAR layer. Built once by the loader on the message
    thread, then held only through std::shared_ptr<const DadorarSampleData> and never
    changed, so the audio thread can read it without a lock. */
struct DadorarSampleData
{
    juce::AudioBuffer<float> buffer; // 1 or 2 channels (the first two of the file), every frame, all finite
    double sampleRate = 44100.0;     // the file's own rate in Hz
    juce::String path;               // the absolute path the file was loaded from
    juce::String fileName;           // the file-name part of path
};

} // namespace tarnwell
