/*
 * Helpers that drive a SynthEngine directly and measure what it produces. renderBlocks splits a
 * render into blocks, delivers each absolutely placed MIDI event inside the block that contains
 * it, and collects the stereo output into two vectors. EngineHarness owns a ParameterStore and an
 * engine prepared at its sample rate, and passes its tempo and transport flag to every render.
 * rms, peak, allFinite and estimatePitch analyse the rendered vectors, and noteOn and noteOff
 * build channel-1 messages.
 */
#pragma once

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ParameterStore.h"
#include "engine/SynthEngine.h"

namespace tarnwell::test
{
/** Renders numSamples from engine in blocks of blockSize; events are (sample,
    message) pairs in absolute sample positions. */
struct Render
{
    // One float per rendered sample for each channel, in render order.
    std::vector<float> left, right;
};

inline Render renderBlocks (SynthEngine& engine, int numSamples, int blockSize, double bpm, bool playing,
                            const std::vector<std::pair<int, juce::MidiMessage>>& events)
{
    Render out;
    out.left.reserve ((size_t) numSamples);
    out.right.reserve ((size_t) numSamples);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int done = 0;
    while (done < numSamples)
    {
        const int n = std::min (blockSize, numSamples - done);
        // The last block may be shorter: 1000 samples in blocks of 512 render as 512 and then 488.
        // The final true asks setSize to avoid reallocating.
        buffer.setSize (2, n, false, false, true);
        // Each block starts silent, so nothing from the previous block remains in the buffer.
        buffer.clear();
        juce::MidiBuffer midi;
        // All events are scanned for every block and shifted to block-relative positions. An event
        // at sample 600 with blocks of 512 lands in the second block at offset 88. Events outside
        // [0, numSamples) are never delivered.
        for (const auto& [pos, msg] : events)
            if (pos >= done && pos < done + n)
                midi.addEvent (msg, pos - done);
        engine.process (buffer, midi, bpm, playing);
        for (int i = 0; i < n; ++i)
        {
            out.left.push_back (buffer.getSample (0, i));
            out.right.push_back (buffer.getSample (1, i));
        }
        done += n;
    }
    return out;
}

/** The engine on its own parameter store (no processor), driven block by block
    with chosen tempo, transport and MIDI. */
struct EngineHarness
{
    ParameterStore parameters;
    // The engine is given the store's address. Because parameters is declared first, it is
    // constructed before synth and destroyed after it.
    std::unique_ptr<SynthEngine> synth = std::make_unique<SynthEngine> (&parameters);
    double sampleRate = 48000.0;
    double bpm = 120.0;
    bool playing = true;

    explicit EngineHarness (double rate = 48000.0) : sampleRate (rate) { engine().prepare (rate, 512); }

    SynthEngine& engine() { return *synth; }

    /** Sets a parameter from its plain value, as a host write would. */
    void set (const char* id, float plain)
    {
        // An unknown id throws, so a misspelt id fails the test instead of silently changing
        // nothing.
        if (! parameters.setPlain (id, plain))
            throw std::runtime_error (std::string ("unknown parameter ") + id);
    }

    // The id must be one the store knows, because the returned pointer is dereferenced directly.
    float get (const char* id) const { return parameters.getRawParameterValue (id)->load(); }

    using Render = test::Render;

    Render render (int numSamples, int blockSize = 512,
                   const std::vector<std::pair<int, juce::MidiMessage>>& events = {})
    {
        return renderBlocks (engine(), numSamples, blockSize, bpm, playing, events);
    }
};

// Root mean square over [from, to). to is clamped to the vector's size, and an empty range gives
// 0.
inline double rms (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min (to, x.size());
    if (to <= from)
        return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

inline float peak (const std::vector<float>& x)
{
    float p = 0.0f;
    for (float v : x)
        p = std::max (p, std::abs (v));
    return p;
}

inline bool allFinite (const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}

/** Fundamental estimate by normalised autocorrelation over [from, to), searching
    periods for minHz..maxHz with parabolic refinement. */
inline double estimatePitch (const std::vector<float>& x, size_t from, size_t to, double sampleRate,
                             double minHz = 30.0, double maxHz = 2000.0)
{
    // The lag range comes from the rate. At 48000 Hz the defaults give a minLag of 24 and a maxLag
    // of 1600.
    const int minLag = (int) (sampleRate / maxHz);
    const int maxLag = (int) (sampleRate / minHz);
    const size_t n = to - from;
    // The vector is sized maxLag + 2. Lags minLag - 1 through maxLag + 1 are computed so that
    // every candidate lag has both neighbours for the peak test and the parabolic fit.
    std::vector<double> r ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double s = 0.0, e0 = 0.0, e1 = 0.0;
        for (size_t i = from; i + (size_t) lag < from + n; ++i)
        {
            s += (double) x[i] * x[i + (size_t) lag];
            e0 += (double) x[i] * x[i];
            e1 += (double) x[i + (size_t) lag] * x[i + (size_t) lag];
        }
        // Each correlation is normalised by both windows' energies. The 1e-30 floor avoids a
        // division by zero on silence.
        r[(size_t) lag] = s / std::sqrt (std::max (e0 * e1, 1e-30));
    }
    // The first lag whose correlation is within 10 % of the best avoids octave errors.
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, r[(size_t) lag]);
    int chosen = minLag;
    // Picks the first local maximum within 90% of the best. If no lag qualifies, chosen stays at
    // minLag.
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (r[(size_t) lag] >= 0.9 * best && r[(size_t) lag] >= r[(size_t) lag - 1]
            && r[(size_t) lag] >= r[(size_t) lag + 1])
        {
            chosen = lag;
            break;
        }
    // Fits a parabola through the three correlations around the chosen lag. With a = 0.8, b = 1
    // and c = 0.9, the shift is 0.5 × (−0.1) / (−0.3) ≈ 0.167. At lag 100 and 48 kHz that gives
    // 48000 / 100.167 ≈ 479.2 Hz.
    const double a = r[(size_t) chosen - 1], b = r[(size_t) chosen], c = r[(size_t) chosen + 1];
    const double denom = a - 2.0 * b + c;
    const double shift = std::abs (denom) > 1e-12 ? 0.5 * (a - c) / denom : 0.0;
    return sampleRate / ((double) chosen + shift);
}

inline juce::MidiMessage noteOn (int note, int velocity = 100)
{
    // The velocity is cast to uint8 and should be between 0 and 127.
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}

inline juce::MidiMessage noteOff (int note) { return juce::MidiMessage::noteOff (1, note); }

} // namespace tarnwell::test
