/*
 * Renders a voice's source signal one run at a time: each sample renders the heard oscillators,
 * gates them, passes them through the effect slots routed to them, adds the two sample layers,
 * mixes by level and normalisation and scales by the drive gain; the pre-drive then shapes the
 * whole run in place. Oscillators nobody hears only have their phases advanced along the run's
 * frequencies. Display values are taken one in four samples into displayValues and pushed once per
 * run, while displayCounter carries the count's phase across runs and rests. Ramps replace levels,
 * slot mixes and layer levels per sample only when run.ramp is given.
 */
#include "engine/voice/SourceMix.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/BlockSettings.h"
#include "engine/voice/GainRamps.h"

namespace tarnwell
{
namespace
{
    // Compares bit patterns: unlike ==, it tells 0.0 from -0.0 and counts a NaN equal to one of
    // the same bits.
    bool sameBits (float a, float b) noexcept { return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b); }
} // namespace

//==============================================================================
void SourceMix::prepare (double rate)
{
    for (auto& osc : oscillators)
        osc.prepare (rate);
    for (auto& rack : oscillatorFx)
        rack.prepare (rate);
}

void SourceMix::resetEffects() noexcept
{
    for (auto& rack : oscillatorFx)
        rack.reset();
}

// The effect racks are left alone here; resetEffects() clears them.
void SourceMix::resetTimeline() noexcept
{
    displayCounter = 0;
    displayCount = 0;
    for (auto& osc : oscillators)
        osc.reset();
    for (auto& fifo : displays)
        fifo.reset();
}

void SourceMix::set (const BlockSettings& s) noexcept
{
    for (size_t k = 0; k < 4; ++k)
    {
        auto& osc = oscillators[k];
        const auto& source = s.sources[k];
        osc.setWaveform (source.waveform);
        osc.setWavetable (source.wavetable);
        osc.setMorph (source.morph);
        osc.setCondition (s.condition);
        // The space control widens detune by 3.5 and spread by 0.52 per unit; spread 0.7 with
        // space 1 gives 1.22, clamped to 1.
        osc.setUnison (source.extraVoices, source.detune + 3.5f * s.space,
                       std::clamp (source.spread + 0.52f * s.space, 0.0f, 1.0f));
    }
}

bool SourceMix::fxRouteMatches (int route, int oscillator) noexcept
{
    // Routes 1..4 cover one oscillator each, 5 the first pair, 6 the second pair; 0 or any other
    // value covers none.
    if (route >= 1 && route <= 4)
        return oscillator == route - 1;
    if (route == 5)
        return oscillator == 0 || oscillator == 1;
    if (route == 6)
        return oscillator == 2 || oscillator == 3;
    return false;
}

bool SourceMix::routedToSlots (size_t m, const BlockSettings& s, const Routing& routing) noexcept
{
    bool routed = false;
    for (size_t n = 0; n < 4; ++n)
        routed = routed || (routing.slotRuns[n] && fxRouteMatches (s.fxRoute[n], (int) m));
    return routed;
}

//==============================================================================
void SourceMix::process (const Run& run, const BlockSettings& s, const Routing& sharedRouting,
                         const GainRamps& ramps) noexcept
{
    const Routing routing = sharedRouting; // a local copy: nothing written below can alias it
    mixOscillators (run, s, routing, ramps);
    // Runs after the mix because it shapes run.outL and run.outR in place.
    preDrive.process (run.outL, run.outR, (size_t) run.length, s.preDrive, s.condition);
    stepUnheardOscillators (run, routing);
    for (size_t m = 0; m < 4; ++m)
        displays[m].push (displayValues[m].data(), displayCount);
    displayCount = 0;
}

// The per-sample helpers are forced inline: called out of line they cost
// several per cent of the render time.
forcedinline void SourceMix::renderOscillators (const Run& run, size_t j, const Routing& routing, Samples4& rawL,
                                                Samples4& rawR, Samples4& gatedL, Samples4& gatedR) noexcept
{
    for (size_t m = 0; m < 4; ++m)
    {
        // An unheard oscillator keeps the zeros mixOscillators gave rawL and rawR, so it
        // contributes silence to the gate and the slots.
        if (routing.oscHeard[m])
        {
            auto& osc = oscillators[m];
            if (const float hz = run.frequencies[j][m]; ! sameBits (hz, osc.getFrequency()))
                osc.setFrequency (hz);
            osc.renderStereo (rawL[m], rawR[m]);
        }

        const float gate = run.gates[j][m];
        gatedL[m] = rawL[m] * gate;
        gatedR[m] = rawR[m] * gate;
    }
}

void SourceMix::runOscillatorSlots (const BlockSettings& s, const Routing& routing, const GainRamps& ramps,
                                    Samples4& gatedL, Samples4& gatedR, const float* ramp) noexcept
{
    // Effect slots routed to oscillators run on the oscillators' own racks.
    for (int n = 0; n < 4; ++n)
    {
        if (! routing.slotRuns[(size_t) n])
            continue;

        const auto& fx = s.fx[(size_t) n];
        // The ramp pointer is given only while the slot mixes move; otherwise the block's mix
        // holds.
        const float slotMix = ramp != nullptr ? ramps.fxMix ((size_t) n, *ramp) : fx.mix;
        const float mix = std::clamp (slotMix, 0.0f, 1.0f);
        // Routes 5 and 6 send one slot to two oscillators; each runs slot n of its own rack, so
        // their states stay apart.
        for (int m = 0; m < 4; ++m)
        {
            if (! fxRouteMatches (s.fxRoute[(size_t) n], m))
                continue;

            const auto mm = (size_t) m;
            float wetL = gatedL[mm], wetR = gatedR[mm];
            oscillatorFx[mm].processSlot (oscillatorFx[mm].getSlot (n), fx, wetL, wetR, s.fxTempo);
            // A linear dry/wet blend: mix 0 keeps the gated sample, 1 replaces it with the wet
            // one. Slots apply in order 0..3, each on the previous one's result.
            gatedL[mm] += (wetL - gatedL[mm]) * mix;
            gatedR[mm] += (wetR - gatedR[mm]) * mix;
        }
    }
}

void SourceMix::runRoutedSlots (size_t m, float gatedL, float gatedR, const BlockSettings& s,
                                const Routing& routing) noexcept
{
    // As runOscillatorSlots() runs the slots routed to oscillator m.
    for (int n = 0; n < 4; ++n)
    {
        if (! routing.slotRuns[(size_t) n] || ! fxRouteMatches (s.fxRoute[(size_t) n], (int) m))
            continue;

        // Only the block's mix is used here, and the result is discarded: the slot states advance
        // as they would while playing.
        const auto& fx = s.fx[(size_t) n];
        const float mix = std::clamp (fx.mix, 0.0f, 1.0f);
        float wetL = gatedL, wetR = gatedR;
        oscillatorFx[m].processSlot (oscillatorFx[m].getSlot (n), fx, wetL, wetR, s.fxTempo);
        gatedL += (wetL - gatedL) * mix;
        gatedR += (wetR - gatedR) * mix;
    }
}

forcedinline std::pair<float, float> SourceMix::renderSampleLayers (const Run& run, size_t j, const GainRamps& ramps,
                                                                    bool ramp1, bool ramp2) noexcept
{
    // A sample layer at rest gives silence: asked first, inline, it costs
    // no call (the render itself stays out of line).
    auto& layer1 = *layers[0];
    auto& layer2 = *layers[1];
    float oL1 = 0.0f, oR1 = 0.0f, oL2 = 0.0f, oR2 = 0.0f;
    // A layer at rest adds nothing; its outputs stay 0.
    if (! layer1.isAtRest())
    {
        // The ramped level overrides the layer's own level only while that layer's level glides.
        if (ramp1)
            layer1.renderSample (oL1, oR1, ramps.dadorarLevel (0, run.ramp[j]));
        else
            layer1.renderSample (oL1, oR1);
    }
    if (! layer2.isAtRest())
    {
        if (ramp2)
            layer2.renderSample (oL2, oR2, ramps.dadorarLevel (1, run.ramp[j]));
        else
            layer2.renderSample (oL2, oR2);
    }
    return { oL1 + oL2, oR1 + oR2 };
}

forcedinline void SourceMix::feedDisplays (const Samples4& rawL, const Samples4& rawR) noexcept
{
    // One value in four samples.
    if (++displayCounter >= 4)
    {
        displayCounter = 0;
        const auto n = (size_t) displayCount++;
        for (size_t m = 0; m < 4; ++m)
            displayValues[m][n] = (rawL[m] + rawR[m]) * 0.5f;
    }
}

forcedinline std::pair<float, float> SourceMix::mixLevels (const Run& run, size_t j, const BlockSettings& s,
                                                           const GainRamps& ramps, bool ramped, const Samples4& gatedL,
                                                           const Samples4& gatedR) noexcept
{
    // A copy, so a ramped level never writes into the block settings.
    auto level = s.level;
    float norm = s.norm;
    if (ramped)
    {
        for (size_t m = 0; m < 4; ++m)
            level[m] = ramps.level (m, run.ramp[j]);
        norm = ramps.norm (run.ramp[j]);
    }

    float mixL = 0.0f, mixR = 0.0f;
    for (size_t m = 0; m < 4; ++m)
    {
        mixL += level[m] * gatedL[m];
        mixR += level[m] * gatedR[m];
    }
    return { mixL * norm, mixR * norm };
}

forcedinline void SourceMix::mixOscillators (const Run& run, const BlockSettings& s, const Routing& routing,
                                             const GainRamps& ramps) noexcept
{
    // Lets the per-sample loop skip the slot pass altogether when no slot runs.
    const bool slotsRun = std::any_of (routing.slotRuns.begin(), routing.slotRuns.end(), [] (bool b) { return b; });
    const auto& moves = ramps.moves();
    const bool ramped = run.ramp != nullptr;
    const bool rampLevels = ramped && moves.levels, rampFx = ramped && moves.fx;
    const bool rampLayer1 = ramped && moves.dadorar[0], rampLayer2 = ramped && moves.dadorar[1];
    for (size_t j = 0; j < (size_t) run.length; ++j)
    {
        // Zeroed each sample so unheard oscillators stay silent.
        Samples4 rawL{}, rawR{}, gatedL{}, gatedR{};
        renderOscillators (run, j, routing, rawL, rawR, gatedL, gatedR);
        if (slotsRun)
            runOscillatorSlots (s, routing, ramps, gatedL, gatedR, rampFx ? &run.ramp[j] : nullptr);
        const auto [layersL, layersR] = renderSampleLayers (run, j, ramps, rampLayer1, rampLayer2);
        feedDisplays (rawL, rawR);

        const auto [oscillatorsL, oscillatorsR] = mixLevels (run, j, s, ramps, rampLevels, gatedL, gatedR);
        // The layers are scaled by layerGain only, not by the oscillator levels or norm.
        const float mixL = oscillatorsL + layersL * run.layerGain;
        const float mixR = oscillatorsR + layersR * run.layerGain;

        // The driven mix; the pre-drive runs over the run afterwards.
        run.outL[j] = run.driveGain[j] * mixL;
        run.outR[j] = run.driveGain[j] * mixR;
    }
}

void SourceMix::stepUnheardOscillators (const Run& run, const Routing& routing) noexcept
{
    // The phases of the oscillators nobody hears move on along the run's
    // frequencies: those of one voice side by side, the others alone.
    const auto* frequencies = reinterpret_cast<const float*> (run.frequencies);
    std::array<Oscillator*, 4> lone{};
    for (size_t m = 0; m < 4; ++m)
    {
        if (routing.oscHeard[m])
            continue;
        // Single-voice oscillators are collected (the rest stay nullptr) and advanced in one
        // shared call; unison oscillators step on their own.
        if (oscillators[m].getUnisonVoices() == 1)
            lone[m] = &oscillators[m];
        else
            oscillators[m].advancePhasesAlong (frequencies + m, 4, run.length);
    }
    Oscillator::advancePhasesAlongTogether (lone, frequencies, run.length);
}

void SourceMix::sleepLayersAndDisplays (int numSamples) noexcept
{
    for (auto* layer : layers)
    {
        // Layers still sounding are rendered and discarded so they keep moving through their sound
        // during the rest.
        if (layer->isAtRest())
            continue;
        for (int j = 0; j < numSamples; ++j)
        {
            float l = 0.0f, r = 0.0f;
            layer->renderSample (l, r);
        }
    }
    // Keeps the one-in-four phase as feedDisplays() would have, without recording values; counter
    // 2 plus 5 samples gives 3.
    displayCounter = (displayCounter + numSamples) % 4;
}

} // namespace tarnwell
