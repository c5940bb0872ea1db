#include "engine/modulation/ModulationMatrix.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/ParameterChoices.h"
#include "engine/ParameterIds.h"
#include "engine/dsp/FastApprox.h"
#include "engine/dsp/Lanes.h"
#include "engine/dsp/PeriodicShapes.h"
#include "engine/dsp/Tempo.h"
#include "engine/dsp/Xorshift.h"

namespace tarnwell
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    constexpr float minimumStageSeconds = 0.001f; // attack, decay and release
    constexpr float minimumDrawSeconds = 0.05f;
    constexpr float maximumDrawSeconds = 8.0f;
    constexpr float minimumLfoHz = 0.02f;
    constexpr float maximumLfoHz = 30.0f;
    constexpr float maximumFadeSeconds = 8.0f;
    constexpr float noFadeSeconds = 1.0e-4f;   // at or below this the LFO is at full depth at once
    constexpr float releaseFloorLevel = 0.02f; // the release slope never falls below 0.02 per release time
    constexpr float idleLevel = 1.0e-5f;       // a release that reaches this is over
    constexpr float modulatedAmount = 5.0e-4f; // a route counts as modulating above this amount
    constexpr float lfoRouteDepth = 0.5f;      // a full LFO route swings half the normalised range either way
    constexpr double minimumSyncBpm = 20.0;
    constexpr double maximumSyncBpm = 400.0;
    constexpr std::uint32_t seedStep = 0x9E3779B9u; // 2^32 / golden ratio: spreads the five LFO seeds apart
    constexpr int lastPoint = ModulationMatrix::numCurvePoints - 1;

    /** A parameter's plain value; a missing parameter, or a value that is not a finite number, reads as 0
        (absent), so the clamps that follow give the absent defaults and nothing non-finite gets into a state. */
    float read (const std::atomic<float>* parameter) noexcept
    {
        if (parameter == nullptr)
            return 0.0f;

        const auto value = parameter->load (relaxed);
        return std::isfinite (value) ? value : 0.0f;
    }

    /** The raw value of parameter id; nullptr without a source or where it lacks the parameter. */
    std::atomic<float>* findValue (const ParameterSource* parameters, const char* id) noexcept
    {
        return parameters != nullptr ? parameters->find (id).value : nullptr;
    }

    bool readSwitch (const std::atomic<float>* parameter) noexcept { return read (parameter) > 0.5f; }

    /** A choice read as the nearest index, clamped to first..last. */
    int readIndex (const std::atomic<float>* parameter, int first, int last) noexcept
    {
        return (int) std::lround (juce::jlimit ((float) first, (float) last, read (parameter)));
    }

    /** Smoothstep t^2 (3 - 2t) from a to b, t in 0..1: flat at both points, so a drawn curve has no corners. */
    float smoothInterpolate (float a, float b, float t) noexcept { return a + (b - a) * t * t * (3.0f - 2.0f * t); }

    /** Fractional part in 0..1; a value that is not a finite number counts as 0. */
    float wrapPhase (float phase) noexcept { return std::isfinite (phase) ? phase - std::floor (phase) : 0.0f; }

    /** One sample of a classic envelope. */
    inline void stepClassicEnvelope (int& stage, float& value, bool gate,
                                     const ModulationMatrix::EnvelopeSteps& steps) noexcept
    {
        switch (stage)
        {
            case ModulationMatrix::attack:
                value += steps.attack;
                if (value >= 1.0f)
                {
                    value = 1.0f;
                    stage = ModulationMatrix::decay;
                }
                break;

            case ModulationMatrix::decay:
                value -= steps.decay;
                if (value <= steps.sustainLevel)
                {
                    value = steps.sustainLevel;
                    stage = ModulationMatrix::sustain;
                }
                break;

            case ModulationMatrix::sustain:
                value = steps.sustainLevel;
                if (! gate)
                    stage = ModulationMatrix::release;
                break;

            case ModulationMatrix::release:
                // Exponential with time constant "release" down to 0.02, then linear at 0.02 per release time,
                // so the tail ends in finite time.
                value -= std::max (value, releaseFloorLevel) * steps.release;
                if (value <= idleLevel)
                {
                    value = 0.0f;
                    stage = ModulationMatrix::idle;
                }
                break;

            default:
                stage = ModulationMatrix::idle;
                value = 0.0f;
                break;
        }
    }

    static_assert (ModulationMatrix::numRoutesPerSource == 4);

    /** Whether any of a source's four routes targets a destination. */
    bool anyRouteOn (const int* routes) noexcept { return (routes[0] | routes[1] | routes[2] | routes[3]) != 0; }

    /** Stores value into every point of a curve. */
    template <typename Curve>
    void fillCurve (Curve& curve, float value) noexcept
    {
        for (auto& point : curve)
            point.store (value, relaxed);
    }
} // namespace

//==============================================================================
float applyEnvelopeCurve (float value, float curve) noexcept
{
    const auto v = std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
    const auto c = std::isfinite (curve) ? juce::jlimit (-1.0f, 1.0f, curve) : 0.0f;

    if (std::abs (c) < 1.0e-4f)
        return v;

    // The exponent runs from 1 (straight) to 5 at full curve.
    const auto k = 1.0f + 4.0f * std::abs (c);
    return c > 0.0f ? std::pow (v, k) : 1.0f - std::pow (1.0f - v, k);
}

double syncedLfoTempo (double hostBpm) noexcept { return sanitiseTempo (hostBpm, minimumSyncBpm, maximumSyncBpm); }

//==============================================================================
ModulationMatrix::ModulationMatrix (const ParameterSource* parameters)
{
    jassert (parameters != nullptr);

    findEnvelopeParameters (parameters);
    findLfoParameters (parameters);

    changeCount = parameters != nullptr ? parameters->getChangeCount() : nullptr;

    for (int d = 0; d < numModulationDestinations; ++d)
        destinationRanges[(size_t) d] =
            parameters != nullptr ? parameters->find (modulationDestinations[d].parameterId).range : nullptr;

    for (size_t k = 0; k < destinationCapacity; ++k)
    {
        destinationOffsets[k].store (0.0f, relaxed);
        displayOffsets[k].store (0.0f, relaxed);
        destinationModulated[k].store (false, relaxed);
    }

    // Envelopes start idle and every LFO at phase 0, full depth, random values 0 and the base seed (the member
    // initialisers); reset() gives each LFO its own seed.
    resetAllCurves();
}

void ModulationMatrix::findEnvelopeParameters (const ParameterSource* parameters) noexcept
{
    for (int e = 0; e < numEnvelopes; ++e)
    {
        auto& p = envelopeParameters[(size_t) e];
        p.attack = findValue (parameters, ids::envAttack[e]);
        p.decay = findValue (parameters, ids::envDecay[e]);
        p.sustain = findValue (parameters, ids::envSustain[e]);
        p.release = findValue (parameters, ids::envRelease[e]);
        p.curve = findValue (parameters, ids::envCurve[e]);
        p.retrigger = findValue (parameters, ids::envRetrig[e]);
        p.drawMode = findValue (parameters, ids::envDrawMode[e]);
        p.drawTime = findValue (parameters, ids::envDrawTime[e]);
        p.drawLoop = findValue (parameters, ids::envDrawLoop[e]);

        for (int r = 0; r < numRoutesPerSource; ++r)
        {
            p.destination[(size_t) r] = findValue (parameters, ids::envDest[e][r]);
            p.amount[(size_t) r] = findValue (parameters, ids::envAmount[e][r]);
        }
    }
}

void ModulationMatrix::findLfoParameters (const ParameterSource* parameters) noexcept
{
    for (int l = 0; l < numLfos; ++l)
    {
        auto& p = lfoParameters[(size_t) l];
        p.rate = findValue (parameters, ids::lfoRate[l]);
        p.sync = findValue (parameters, ids::lfoSync[l]);
        p.division = findValue (parameters, ids::lfoDivision[l]);
        p.shape = findValue (parameters, ids::lfoShape[l]);
        p.phase = findValue (parameters, ids::lfoPhase[l]);
        p.fade = findValue (parameters, ids::lfoFade[l]);
        p.retrigger = findValue (parameters, ids::lfoRetrig[l]);

        for (int r = 0; r < numRoutesPerSource; ++r)
        {
            p.destination[(size_t) r] = findValue (parameters, ids::lfoDest[l][r]);
            p.amount[(size_t) r] = findValue (parameters, ids::lfoAmount[l][r]);
        }
    }
}

ModulationMatrix::~ModulationMatrix() = default;

void ModulationMatrix::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate >= 1.0 ? newSampleRate : 1.0;
    reset();
}

void ModulationMatrix::reset() noexcept
{
    settingsRead = false; // the rate may have changed
    offsetsAtZero = true;
    for (size_t k = 0; k < destinationCapacity; ++k)
    {
        destinationOffsets[k].store (0.0f, relaxed);
        displayOffsets[k].store (0.0f, relaxed);
        destinationModulated[k].store (false, relaxed);
    }

    for (auto& envelope : envelopes)
        envelope = EnvelopeState{};

    for (size_t k = 0; k < lfos.size(); ++k)
    {
        auto& lfo = lfos[k];
        lfo = LfoState{};
        lfo.seed = baseRandomSeed ^ ((std::uint32_t) (k + 1) * seedStep); // wraps modulo 2^32
        lfo.randomCurrent = bipolarRandom (lfo.seed);
        lfo.randomTarget = bipolarRandom (lfo.seed);
    }
    lfoValueKnown.fill (true); // every value is 0 until the next step
}

//==============================================================================
void ModulationMatrix::noteOn (bool legato) noexcept
{
    for (size_t e = 0; e < envelopes.size(); ++e)
    {
        auto& envelope = envelopes[e];
        envelope.gate = true;

        // The value stays, so a restarted attack rises from where the envelope stands.
        if (readSwitch (envelopeParameters[e].retrigger) || ! legato || envelope.stage == idle
            || envelope.stage == release)
        {
            envelope.stage = attack;
            envelope.drawPosition = 0.0f;
        }
    }

    for (size_t l = 0; l < lfos.size(); ++l)
    {
        if (readSwitch (lfoParameters[l].retrigger))
        {
            lfos[l].phase = 0.0f;
            lfos[l].fadeGain = 0.0f;
        }
    }
}

void ModulationMatrix::releaseAll() noexcept
{
    for (auto& envelope : envelopes)
    {
        envelope.gate = false;

        if (envelope.stage != idle)
            envelope.stage = release;
    }
}

void ModulationMatrix::updateSources (int numSamples, double hostBpm) noexcept
{
    const auto n = std::max (numSamples, 0);
    const auto dt = (float) (1.0 / sampleRate);
    const auto bpm = (float) syncedLfoTempo (hostBpm);

    // What the sources and routes read from their parameters is read again only
    // when a parameter (or the tempo) may have changed since the last block.
    const auto count = changeCount != nullptr ? changeCount->load (std::memory_order_acquire) : 0u;
    if (changeCount == nullptr || ! settingsRead || count != settingsCount
        || std::bit_cast<uint32_t> (bpm) != std::bit_cast<uint32_t> (settingsBpm))
    {
        for (size_t e = 0; e < (size_t) numEnvelopes; ++e)
            drawModes[e] = readSwitch (envelopeParameters[e].drawMode);
        readLfoSetups (dt, bpm);
        routesOn = readRouteTargets (routeTargets);
        settingsCount = count;
        settingsBpm = bpm;
        settingsRead = changeCount != nullptr;
    }

    stepEnvelopes (n, dt);
    stepLfos (n);
    routeSources();
}

bool ModulationMatrix::readEnvelopeSteps (int index, int numSamples, float dt, EnvelopeSteps& steps) noexcept
{
    auto& envelope = envelopes[(size_t) index];
    const auto& p = envelopeParameters[(size_t) index];

    // An idle envelope, or one holding its sustain with the gate open, stays where
    // it is for the whole block: no need to walk it sample by sample.
    if (numSamples > 0 && envelope.stage == idle)
    {
        envelope.value = 0.0f;
        return false;
    }

    steps.sustainLevel = juce::jlimit (0.0f, 1.0f, read (p.sustain));
    if (numSamples > 0 && envelope.stage == sustain && envelope.gate)
    {
        envelope.value = steps.sustainLevel;
        return false;
    }

    steps.attack = dt / std::max (read (p.attack), minimumStageSeconds);
    steps.decay = (1.0f - steps.sustainLevel) * dt / std::max (read (p.decay), minimumStageSeconds);
    steps.release = dt / std::max (read (p.release), minimumStageSeconds);
    return numSamples > 0;
}

void ModulationMatrix::stepEnvelopes (int numSamples, float dt) noexcept
{
    std::array<EnvelopeSteps, numEnvelopes> steps{};
    std::array<bool, numEnvelopes> walks{};
    bool anyWalks = false;
    for (int e = 0; e < numEnvelopes; ++e)
    {
        if (drawModes[(size_t) e])
            stepDrawnEnvelope (e, numSamples, dt);
        else
            anyWalks = (walks[(size_t) e] = readEnvelopeSteps (e, numSamples, dt, steps[(size_t) e])) || anyWalks;
    }
    if (! anyWalks)
        return;

    // The classic envelopes that move walk side by side, a sample of each in
    // turn: their values, each a chain of dependent steps, then overlap instead
    // of following one another. Each takes the very steps it would alone.
    std::array<int, numEnvelopes> stage{};
    std::array<float, numEnvelopes> value{};
    std::array<bool, numEnvelopes> gate{};
    for (size_t e = 0; e < (size_t) numEnvelopes; ++e)
    {
        stage[e] = envelopes[e].stage;
        value[e] = envelopes[e].value;
        gate[e] = envelopes[e].gate;
    }

    for (int s = 0; s < numSamples; ++s)
    {
#pragma GCC unroll 5
        for (size_t e = 0; e < (size_t) numEnvelopes; ++e)
            if (walks[e])
                stepClassicEnvelope (stage[e], value[e], gate[e], steps[e]);
    }

    for (size_t e = 0; e < (size_t) numEnvelopes; ++e)
    {
        envelopes[e].stage = stage[e];
        envelopes[e].value = value[e];
    }
}

void ModulationMatrix::stepDrawnEnvelope (int index, int numSamples, float dt) noexcept
{
    auto& envelope = envelopes[(size_t) index];
    const auto& p = envelopeParameters[(size_t) index];
    const auto& curve = envelopeCurves[(size_t) index];

    const auto advance = dt / juce::jlimit (minimumDrawSeconds, maximumDrawSeconds, read (p.drawTime));
    const auto loop = readSwitch (p.drawLoop);
    const auto releaseStep = dt / std::max (read (p.release), minimumStageSeconds);

    for (int s = 0; s < numSamples; ++s)
    {
        if (envelope.gate && envelope.stage != release)
        {
            // The value at the position before this step.
            const auto position = juce::jlimit (0.0f, 1.0f, envelope.drawPosition) * (float) lastPoint;
            const auto i = std::min ((int) std::floor (position), lastPoint);
            const auto i2 = std::min (i + 1, lastPoint);
            envelope.value = smoothInterpolate (curve[(size_t) i].load (relaxed), curve[(size_t) i2].load (relaxed),
                                                position - (float) i);

            envelope.drawPosition += advance;
            if (envelope.drawPosition >= 1.0f)
                envelope.drawPosition = loop ? envelope.drawPosition - std::floor (envelope.drawPosition) : 1.0f;

            envelope.stage = sustain;
        }
        else if (envelope.stage == release)
        {
            envelope.value -= std::max (envelope.value, releaseFloorLevel) * releaseStep;
            if (envelope.value <= idleLevel)
            {
                envelope.value = 0.0f;
                envelope.stage = idle;
            }
        }
        else if (envelope.stage == idle)
        {
            envelope.value = 0.0f;
        }
    }
}

void ModulationMatrix::readLfoSetups (float dt, float bpm) noexcept
{
    for (size_t l = 0; l < (size_t) numLfos; ++l)
    {
        const auto& p = lfoParameters[l];
        auto& setup = lfoSetups[l];
        setup.shape = readIndex (p.shape, 0, numLfoShapes - 1);
        const auto rateHz = readSwitch (p.sync)
                                ? bpm / 60.0f / lfoSyncBeats[(size_t) readIndex (p.division, 0, numSyncDivisions - 1)]
                                : juce::jlimit (minimumLfoHz, maximumLfoHz, read (p.rate));
        const auto fadeSeconds = juce::jlimit (0.0f, maximumFadeSeconds, read (p.fade));

        setup.phaseOffset = juce::jlimit (0.0f, 1.0f, read (p.phase));
        setup.randomShape = setup.shape == (int) LfoShape::sampleAndHold || setup.shape == (int) LfoShape::smoothRandom;
        setup.increment = rateHz * dt;
        setup.fades = fadeSeconds > noFadeSeconds;
        setup.fadeStep = setup.fades ? dt / fadeSeconds : 0.0f;
    }
}

struct ModulationMatrix::LfoLanes
{
    // Eight lanes: the LFOs' and three spare ones that stand still.
    static constexpr size_t count = 8;
    alignas (16) std::array<float, count> phase{}, increment{}, fade{}, fadeStep{};
    std::array<bool, numLfos> randomShape{};
    bool fading = false;
};

void ModulationMatrix::stepLfos (int numSamples) noexcept
{
    // The LFOs run side by side, one lane each (the spare lanes stand still), so
    // their phase sums, each a chain of dependent additions, overlap instead of
    // following one another. Every lane adds, wraps and fades as one LFO alone would.
    LfoLanes lanes;
    loadLfoLanes (numSamples, lanes);
    runLfoLanes (numSamples, lanes);

    for (size_t l = 0; l < (size_t) numLfos; ++l)
    {
        lfos[l].phase = lanes.phase[l];
        lfos[l].fadeGain = lanes.fade[l];
    }
}

void ModulationMatrix::loadLfoLanes (int numSamples, LfoLanes& lanes) noexcept
{
    for (size_t l = 0; l < (size_t) numLfos; ++l)
    {
        const auto& setup = lfoSetups[l];
        auto& lfo = lfos[l];
        lfoValueKnown[l] = false;
        lanes.randomShape[l] = setup.randomShape;
        lanes.phase[l] = lfo.phase;
        lanes.increment[l] = setup.increment;

        // Without a fade the gain is 1 from the first sample on; with one it
        // climbs until it holds at 1.
        if (! setup.fades)
        {
            if (numSamples > 0)
                lfo.fadeGain = 1.0f;
        }
        else
        {
            lanes.fadeStep[l] = setup.fadeStep;
            lanes.fading = lanes.fading || lfo.fadeGain < 1.0f;
        }
        lanes.fade[l] = lfo.fadeGain;
    }
    for (size_t l = (size_t) numLfos; l < LfoLanes::count; ++l)
        lanes.fade[l] = 1.0f;
}

#if TARNWELL_HAS_SSE2
void ModulationMatrix::runLfoLanes (int numSamples, LfoLanes& lanes) noexcept
{
    // Two four-lane halves that stay in registers but when a phase wraps.
    using lanes4::loadAligned, lanes4::storeAligned;
    auto& phase = lanes.phase;
    const auto fading = lanes.fading;
    const auto one = lanes4::broadcast (1.0f);
    const auto increment0 = loadAligned (lanes.increment.data()), increment1 = loadAligned (lanes.increment.data() + 4);
    const auto fadeStep0 = loadAligned (lanes.fadeStep.data()), fadeStep1 = loadAligned (lanes.fadeStep.data() + 4);
    auto phase0 = loadAligned (phase.data()), phase1 = loadAligned (phase.data() + 4);
    auto fade0 = loadAligned (lanes.fade.data()), fade1 = loadAligned (lanes.fade.data() + 4);

    for (int s = 0; s < numSamples; ++s)
    {
        phase0 = phase0 + increment0;
        phase1 = phase1 + increment1;
        const auto wrapped = lanes4::maskAtLeast (phase0, one) | (lanes4::maskAtLeast (phase1, one) << 4);
        if (wrapped != 0)
        {
            storeAligned (phase.data(), phase0);
            storeAligned (phase.data() + 4, phase1);
            wrapLfoPhases (wrapped, phase.data(), lanes.randomShape);
            phase0 = loadAligned (phase.data());
            phase1 = loadAligned (phase.data() + 4);
        }

        // min (gain + step, 1) is std::min (1, gain + step) to the bit.
        if (fading)
        {
            fade0 = lanes4::min (fade0 + fadeStep0, one);
            fade1 = lanes4::min (fade1 + fadeStep1, one);
        }
    }

    storeAligned (phase.data(), phase0);
    storeAligned (phase.data() + 4, phase1);
    storeAligned (lanes.fade.data(), fade0);
    storeAligned (lanes.fade.data() + 4, fade1);
}
#else
void ModulationMatrix::runLfoLanes (int numSamples, LfoLanes& lanes) noexcept
{
    auto& phase = lanes.phase;
    for (int s = 0; s < numSamples; ++s)
    {
        int wrapped = 0;
        for (size_t l = 0; l < LfoLanes::count; ++l)
        {
            phase[l] += lanes.increment[l];
            wrapped |= phase[l] >= 1.0f ? 1 << l : 0;
        }
        if (wrapped != 0)
            wrapLfoPhases (wrapped, phase.data(), lanes.randomShape);
        if (lanes.fading)
            for (size_t l = 0; l < LfoLanes::count; ++l)
                lanes.fade[l] = std::min (1.0f, lanes.fade[l] + lanes.fadeStep[l]);
    }
}
#endif

void ModulationMatrix::wrapLfoPhases (int wrapped, float* phases, const std::array<bool, numLfos>& randomShape) noexcept
{
    for (size_t l = 0; l < (size_t) numLfos; ++l)
    {
        if ((wrapped & (1 << l)) == 0)
            continue;

        phases[l] -= std::floor (phases[l]);
        if (randomShape[l])
        {
            auto& lfo = lfos[l];
            lfo.randomCurrent = lfo.randomTarget;
            lfo.randomTarget = bipolarRandom (lfo.seed);
        }
    }
}

float ModulationMatrix::lfoValue (size_t index, const LfoState& state) const noexcept
{
    const auto& setup = lfoSetups[index];
    return evaluateLfoShape ((int) index, setup.shape, setup.phaseOffset + state.phase, state) * state.fadeGain;
}

ModulationMatrix::LfoState ModulationMatrix::getLfoState (int index) const noexcept
{
    const auto l = (size_t) clampSource (index);
    auto state = lfos[l];
    if (! lfoValueKnown[l])
        state.value = lfoValue (l, state);
    return state;
}

float ModulationMatrix::evaluateLfoShape (int lfo, int shape, float phase, const LfoState& state) const noexcept
{
    const auto x = wrapPhase (phase);

    switch ((LfoShape) shape)
    {
        case LfoShape::triangle:
            return periodicShape (PeriodicShape::triangle, x);
        case LfoShape::sawUp:
            return periodicShape (PeriodicShape::sawUp, x);
        case LfoShape::sawDown:
            return periodicShape (PeriodicShape::sawDown, x);
        case LfoShape::square:
            return periodicShape (PeriodicShape::square, x);
        case LfoShape::sampleAndHold:
            return state.randomCurrent; // held for the cycle
        case LfoShape::smoothRandom:
            return state.randomCurrent + (state.randomTarget - state.randomCurrent) * x;
        case LfoShape::drawn:
            return evaluateLfoCurve (lfo, x);
        case LfoShape::sine:
        case LfoShape::count:
        default:
            return periodicShape (PeriodicShape::sine, x);
    }
}

//==============================================================================
bool ModulationMatrix::readRouteTargets (std::array<int, numRoutes>& targets) const noexcept
{
    const auto readSource =
        [&targets] (const std::array<std::atomic<float>*, numRoutesPerSource>& destinations, size_t first)
    {
        bool any = false;
        for (size_t r = 0; r < (size_t) numRoutesPerSource; ++r)
        {
            // Route value 0 is OFF and d = 1..111 targets table index d - 1, rounded halves away from zero
            // (lround); anything else, or a value that is not a number, is off as well.
            const auto v = read (destinations[r]);
            const auto on = v >= 0.5f && v < (float) numModulationDestinations + 0.5f;
            targets[first + r] = on ? (int) std::lround (v) : 0;
            any = any || on;
        }
        return any;
    };

    bool any = false;
    for (size_t e = 0; e < (size_t) numEnvelopes; ++e)
        any = readSource (envelopeParameters[e].destination, e * numRoutesPerSource) || any;
    for (size_t l = 0; l < (size_t) numLfos; ++l)
        any = readSource (lfoParameters[l].destination, (numEnvelopes + l) * numRoutesPerSource) || any;
    return any;
}

void ModulationMatrix::computeRouting() noexcept
{
    routesOn = readRouteTargets (routeTargets);
    routeSources();
}

void ModulationMatrix::routeSources() noexcept
{
    // With every route off, every offset and flag is 0: written once, then left
    // as it is until a route is switched on.
    if (! routesOn)
    {
        zeroOffsets();
        return;
    }
    offsetsAtZero = false;

    std::array<float, destinationCapacity> sums{};
    std::array<bool, numModulationDestinations> flags{};
    addEnvelopeRoutes (sums, flags);
    addLfoRoutes (sums, flags);
    publishOffsets (sums, flags);
}

void ModulationMatrix::zeroOffsets() noexcept
{
    if (! offsetsAtZero)
        for (size_t k = 0; k < (size_t) numModulationDestinations; ++k)
        {
            destinationOffsets[k].store (0.0f, relaxed);
            displayOffsets[k].store (0.0f, relaxed);
            destinationModulated[k].store (false, relaxed);
        }
    offsetsAtZero = true;
}

void ModulationMatrix::addEnvelopeRoutes (std::array<float, destinationCapacity>& sums,
                                          std::array<bool, numModulationDestinations>& flags) const noexcept
{
    // A source without a route adds nothing, so its value is not worked out.
    for (size_t e = 0; e < envelopes.size(); ++e)
    {
        const auto* targets = routeTargets.data() + e * numRoutesPerSource;
        if (! anyRouteOn (targets))
            continue;

        const auto& p = envelopeParameters[e];
        auto source = envelopes[e].value;

        // A drawn envelope is routed as drawn; a classic one through its curve.
        if (! readSwitch (p.drawMode))
            source = applyEnvelopeCurve (source, read (p.curve));

        addRoutes (targets, p.amount, source, sums, flags);
    }
}

void ModulationMatrix::addLfoRoutes (std::array<float, destinationCapacity>& sums,
                                     std::array<bool, numModulationDestinations>& flags) noexcept
{
    for (size_t l = 0; l < lfos.size(); ++l)
    {
        const auto* targets = routeTargets.data() + (numEnvelopes + l) * numRoutesPerSource;
        if (! anyRouteOn (targets))
            continue;

        auto& lfo = lfos[l];
        if (! lfoValueKnown[l])
        {
            lfo.value = lfoValue (l, lfo);
            lfoValueKnown[l] = true;
        }
        addRoutes (targets, lfoParameters[l].amount, lfo.value * lfoRouteDepth, sums, flags);
    }
}

void ModulationMatrix::publishOffsets (const std::array<float, destinationCapacity>& sums,
                                       const std::array<bool, numModulationDestinations>& flags) noexcept
{
    for (size_t k = 0; k < (size_t) numModulationDestinations; ++k)
    {
        const auto offset = juce::jlimit (-1.0f, 1.0f, sums[k]);
        destinationOffsets[k].store (offset, relaxed);
        displayOffsets[k].store (offset, relaxed);
        destinationModulated[k].store (flags[k], relaxed);
    }
}

void ModulationMatrix::addRoutes (const int* targets,
                                  const std::array<std::atomic<float>*, numRoutesPerSource>& amounts, float source,
                                  std::array<float, destinationCapacity>& sums,
                                  std::array<bool, numModulationDestinations>& flags) const noexcept
{
    for (size_t r = 0; r < (size_t) numRoutesPerSource; ++r)
    {
        const auto d = targets[r];
        if (d < 1 || d > numModulationDestinations)
            continue;

        const auto amount = juce::jlimit (-1.0f, 1.0f, read (amounts[r]));
        const auto k = (size_t) (d - 1);
        sums[k] += amount * source;

        if (std::abs (amount) > modulatedAmount)
            flags[k] = true;
    }
}

//==============================================================================
bool ModulationMatrix::isDestinationModulated (const char* id) const noexcept
{
    const auto index = findModulationDestination (id);
    return index >= 0 && destinationModulated[(size_t) index].load (relaxed);
}

float ModulationMatrix::getModulatedProportion (const char* id, float plainValue) const noexcept
{
    const auto index = findModulationDestination (id);
    if (index < 0)
        return 0.0f;

    const auto* range = destinationRanges[(size_t) index];
    if (range == nullptr || std::isnan (plainValue))
        return 0.0f;

    const auto proportion =
        range->convertTo0to1 (range->snapToLegalValue (plainValue)) + displayOffsets[(size_t) index].load (relaxed);
    return juce::jlimit (0.0f, 1.0f, proportion);
}

//==============================================================================
void ModulationMatrix::setDefaultEnvelopeCurve (int index) noexcept
{
    auto& curve = envelopeCurves[(size_t) clampSource (index)];

    for (int j = 0; j < numCurvePoints; ++j)
    {
        const auto x = (double) j / (double) lastPoint;
        double y;

        if (x < 0.16)
            y = x / 0.16; // rise to 1
        else if (x < 0.42)
            y = 1.0 - (x - 0.16) / 0.26 * 0.42; // fall to 0.58
        else if (x < 0.76)
            y = 0.58; // hold
        else
            y = (1.0 - (x - 0.76) / 0.24) * 0.58; // fall to 0

        curve[(size_t) j].store ((float) juce::jlimit (0.0, 1.0, y), relaxed);
    }
}

void ModulationMatrix::setDefaultLfoCurve (int index) noexcept
{
    auto& curve = lfoCurves[(size_t) clampSource (index)];

    for (int j = 0; j < numCurvePoints; ++j)
    {
        const auto x = (double) j / (double) lastPoint;
        curve[(size_t) j].store ((float) juce::jlimit (-1.0, 1.0, std::sin (juce::MathConstants<double>::twoPi * x)),
                                 relaxed);
    }
}

void ModulationMatrix::resetAllCurves() noexcept
{
    for (int k = 0; k < numEnvelopes; ++k)
        setDefaultEnvelopeCurve (k);

    for (int k = 0; k < numLfos; ++k)
        setDefaultLfoCurve (k);
}

void ModulationMatrix::clearEnvelopeCurve (int index) noexcept
{
    fillCurve (envelopeCurves[(size_t) clampSource (index)], 0.0f);
}

void ModulationMatrix::clearLfoCurve (int index) noexcept { fillCurve (lfoCurves[(size_t) clampSource (index)], 0.0f); }

float ModulationMatrix::getEnvelopeCurvePoint (int index, int point) const noexcept
{
    return envelopeCurves[(size_t) clampSource (index)][(size_t) clampPoint (point)].load (relaxed);
}

float ModulationMatrix::getLfoCurvePoint (int index, int point) const noexcept
{
    return lfoCurves[(size_t) clampSource (index)][(size_t) clampPoint (point)].load (relaxed);
}

void ModulationMatrix::setEnvelopeCurvePoint (int index, int point, float value) noexcept
{
    // A point that is not a number counts as absent: it would pass every clamp and keep an envelope from ever
    // settling.
    if (std::isnan (value))
        return;

    envelopeCurves[(size_t) clampSource (index)][(size_t) clampPoint (point)].store (juce::jlimit (0.0f, 1.0f, value),
                                                                                     relaxed);
}

void ModulationMatrix::setLfoCurvePoint (int index, int point, float value) noexcept
{
    if (std::isnan (value))
        return;

    lfoCurves[(size_t) clampSource (index)][(size_t) clampPoint (point)].store (juce::jlimit (-1.0f, 1.0f, value),
                                                                                relaxed);
}

float ModulationMatrix::evaluateEnvelopeCurve (int index, float position) const noexcept
{
    const auto& curve = envelopeCurves[(size_t) clampSource (index)];
    const auto x = std::isfinite (position) ? juce::jlimit (0.0f, 1.0f, position) : 0.0f;
    const auto p = x * (float) lastPoint;
    const auto i = juce::jlimit (0, lastPoint, (int) std::floor (p));
    const auto i2 = std::min (i + 1, lastPoint); // the curve holds its last point
    return smoothInterpolate (curve[(size_t) i].load (relaxed), curve[(size_t) i2].load (relaxed), p - (float) i);
}

float ModulationMatrix::evaluateLfoCurve (int index, float phase) const noexcept
{
    const auto& curve = lfoCurves[(size_t) clampSource (index)];
    const auto p = wrapPhase (phase) * (float) lastPoint;
    const auto i = juce::jlimit (0, lastPoint, (int) std::floor (p));
    const auto i2 = (i + 1) % numCurvePoints; // point 31 ends the cycle, point 0 begins the next
    return smoothInterpolate (curve[(size_t) i].load (relaxed), curve[(size_t) i2].load (relaxed), p - (float) i);
}

} // namespace tarnwell
