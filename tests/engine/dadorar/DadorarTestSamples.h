#pragma once

#include <memory>
#include <vector>

#include "engine/dadorar/DadorarSampleData.h"
#include "engine/dadorar/DadorarSettings.h"

// Settings and in-memory samples shared by the DADORAR layer tests.
namespace tarnwell::test
{
/** Settings that make a layer audible at once: on, full level, fastest attack. */
inline DadorarSettings audibleSettings()
{
    DadorarSettings s;
    s.on = true;
    s.level = 1.0f;
    s.attack = 0.001f;
    return s;
}

inline std::vector<float> constantFrames (int n, float value) { return std::vector<float> ((size_t) n, value); }

/** A decoded sample as the loader would build it: left alone makes a mono file, with
    right a stereo one (right at least as long as left). */
inline std::shared_ptr<const DadorarSampleData> makeSample (const std::vector<float>& left, double sampleRate = 44100.0,
                                                            const std::vector<float>* right = nullptr,
                                                            const juce::String& fileName = "test.wav")
{
    auto data = std::make_shared<DadorarSampleData>();
    const auto frames = (int) left.size();
    data->buffer.setSize (right != nullptr ? 2 : 1, frames);
    data->buffer.copyFrom (0, 0, left.data(), frames);

    if (right != nullptr)
        data->buffer.copyFrom (1, 0, right->data(), frames);

    data->sampleRate = sampleRate;
    data->path = "/samples/" + fileName;
    data->fileName = fileName;
    return data;
}

struct Stereo
{
    float left = 0.0f, right = 0.0f;
};

/** One output sample of a player or a whole layer. */
template <typename Layer>
Stereo render (Layer& layer)
{
    Stereo out;
    layer.renderSample (out.left, out.right);
    return out;
}

} // namespace tarnwell::test
