#pragma once

#include <array>

#include "engine/DisplayFifo.h"
#include "engine/dadorar/DadorarSampler.h"
#include "engine/dsp/FastApprox.h"
#include "engine/effects/FxRack.h"
#include "engine/oscillators/Oscillator.h"
#include "engine/voice/PreDrive.h"

namespace tarnwell
{
struct BlockSettings;
class GainRamps;

/** The voice's sources up to the filter input: the four oscillators with the
    effect slots routed to them, the two sample layers, the oscillators' display
    feed, the level mix, the accent circuit's drive and the pre-drive. The
    controls (pitches, gates, drive gains) arrive worked out per sample; each
    run renders its samples in order. Owns the oscillators, their effect racks
    and displays; plays the engine's two sample layers. Audio thread, apart
    from prepare(). */
class SourceMix
{
public:
    /** The longest run process() takes. */
    static constexpr int maxRunLength = 64;

    SourceMix (DadorarSampler& layer1, DadorarSampler& layer2) noexcept : layers{ &layer1, &layer2 } {}

    /** Sets the oscillators' and their racks' rate (the sample layers are the engine's). */
    void prepare (double rate);
    /** Clears the oscillators' effect racks. */
    void resetEffects() noexcept;
    /** Restarts the oscillators' phases, the displays and their counter. */
    void resetTimeline() noexcept;

    /** The block's oscillator settings. */
    void set (const BlockSettings& s) noexcept;

    /** Which oscillators are heard and which effect slots run in the block. */
    struct Routing
    {
        std::array<bool, 4> oscHeard{}, slotRuns{};
    };

    /** One run: each sample's frequencies and gates of the four oscillators and
        its drive gain, where each sample stands in the gain ramps (nullptr while
        no gain glides), the sample layers' level, and where the driven, pre-driven
        mix goes; length 1..maxRunLength. */
    struct Run
    {
        const approx::Float4* frequencies;
        const approx::Float4* gates;
        const float* driveGain;
        const float* ramp;
        float layerGain;
        float* outL;
        float* outR;
        int length;
    };
    /** Renders the run, steps the unheard oscillators' phases along it and feeds the displays. */
    void process (const Run& run, const BlockSettings& s, const Routing& routing, const GainRamps& ramps) noexcept;

    /** Whether FX route r (1..6) covers oscillator m (0..3). */
    static bool fxRouteMatches (int route, int oscillator) noexcept;
    /** Whether a running effect slot is routed to oscillator m. */
    static bool routedToSlots (size_t m, const BlockSettings& s, const Routing& routing) noexcept;
    /** The slots routed to oscillator m on one gated sample at their own mixes, output dropped (rest). */
    void runRoutedSlots (size_t m, float gatedL, float gatedR, const BlockSettings& s, const Routing& routing) noexcept;
    /** The sample layers and the display counter over numSamples while nothing sounds (rest). */
    void sleepLayersAndDisplays (int numSamples) noexcept;

    Oscillator& oscillator (size_t m) noexcept { return oscillators[m]; }
    const Oscillator& oscillator (size_t m) const noexcept { return oscillators[m]; }
    DisplayFifo& display (size_t m) noexcept { return displays[m]; }
    const PreDrive& getPreDrive() const noexcept { return preDrive; }

private:
    using Samples4 = std::array<float, 4>;
    void renderOscillators (const Run& run, size_t j, const Routing& routing, Samples4& rawL, Samples4& rawR,
                            Samples4& gatedL, Samples4& gatedR) noexcept;
    void runOscillatorSlots (const BlockSettings& s, const Routing& routing, const GainRamps& ramps, Samples4& gatedL,
                             Samples4& gatedR, const float* ramp) noexcept;
    std::pair<float, float> renderSampleLayers (const Run& run, size_t j, const GainRamps& ramps, bool ramp1,
                                                bool ramp2) noexcept;
    void feedDisplays (const Samples4& rawL, const Samples4& rawR) noexcept;
    static std::pair<float, float> mixLevels (const Run& run, size_t j, const BlockSettings& s, const GainRamps& ramps,
                                              bool ramped, const Samples4& gatedL, const Samples4& gatedR) noexcept;
    void mixOscillators (const Run& run, const BlockSettings& s, const Routing& routing,
                         const GainRamps& ramps) noexcept;
    void stepUnheardOscillators (const Run& run, const Routing& routing) noexcept;

    std::array<Oscillator, 4> oscillators;
    std::array<FxRack, 4> oscillatorFx;
    std::array<DisplayFifo, 4> displays;
    std::array<DadorarSampler*, 2> layers;
    PreDrive preDrive;
    int displayCounter = 0;

    // The displays' values of the run (one in four samples), pushed at its end
    // in one write per display.
    std::array<std::array<float, maxRunLength / 4>, 4> displayValues{};
    int displayCount = 0;
};

} // namespace tarnwell
