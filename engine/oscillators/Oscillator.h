#pragma once

#include "engine/oscillators/LoneVoice.h"
#include "engine/oscillators/ShapedUnison.h"
#include "engine/oscillators/UnisonIncrements.h"
#include "engine/oscillators/WavetableUnison.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tarnwell
{
/** One of the voice's four oscillators: up to 13 unison voices of a shaped
    ("analog") saw or square (ShapedVoice.h), or a morph across three
    neighbouring tables of the wavetable catalog. The shaped path keeps a slew
    and a DC blocker per voice; the wavetable path keeps no voice state (only,
    where the processor has AVX, its tables laid out for reading eight voices
    at once). Unison voices sit on a curved spread of positions (exponent 0.78
    pushes the outer voices out), detuned symmetrically in cents and panned
    equal-power.

    This class holds the settings and the voices and picks the kernel for each
    sample: a shaped voice heard alone (LoneVoice.h), shaped unison
    (ShapedUnison.h) or the wavetable voices (WavetableUnison.h), on four
    lanes or, where the processor has AVX, eight.

    Use: prepare() with the engine rate; the setters once per block (shape,
    unison) and setFrequency() whenever the pitch moves; then renderStereo() (or
    advancePhases() while nobody hears it) once per sample; reset() restarts the
    voices. Audio thread only; nothing here allocates or locks. */
class Oscillator
{
public:
    static constexpr int maxUnisonVoices = oscillator::maxVoices;
    /** The per-voice state arrays hold 13 voices padded to whole groups of
        eight, which the kernels work on side by side. */
    static constexpr int numLanes = oscillator::numLanes;

    /** The state one voice of the shaped path carries from sample to sample. */
    struct VoiceState
    {
        float shapeSlew, squareSlew, dcInput, dcOutput;
    };

    /** Settings at their defaults, every voice's phase and state at 0, the
        unison tables computed for one voice. */
    Oscillator() noexcept;

    //==============================================================================
    /** Sets the engine rate in Hz (below 1 taken as 1) and resets the voices. Not
        while rendering. */
    void prepare (double newSampleRate) noexcept;

    /** Sets the engine rate in Hz (below 1 taken as 1) and nothing else: the
        voices run on at their phases. */
    void setSampleRate (double newSampleRate) noexcept
    {
        sampleRate = std::max (newSampleRate, 1.0);
        loneCurrent = false;
    }

    /** Spreads the voices' start phases (voice i at the fractional part of
        i x 0.173, voice 0 at 0) and zeroes every voice's slews and DC blocker. */
    void reset() noexcept;

    /** 0 saw, 1 square (the shaped path), 2 wavetable. */
    void setWaveform (int newWaveform) noexcept
    {
        waveform = newWaveform;
        analog = newWaveform < 2;
        loneVoice = analog && unisonVoices == 1;
        loneCurrent = false;
    }

    /** Catalog entry 0..1024 of the wavetable path (clamped when the tables are looked up). */
    void setWavetable (int newIndex) noexcept { wavetableIndex = newIndex; }

    /** Wavetable morph 0..1 across the selected table and the next two of its bank. */
    void setMorph (float newMorph) noexcept { morph = newMorph; }

    /** Amount of analog character 0..1 of the shaped path. */
    void setCondition (float newCondition) noexcept
    {
        condition = newCondition;
        loneCurrent = false;
    }

    /** Fundamental in Hz; the engine sets it whenever the pitch moves. */
    void setFrequency (float hz) noexcept
    {
        frequency = hz;
        loneFrequencyCurrent = false;
    }

    /** Sets the unison from the block's parameters: voicesParameter counts the
        extra voices (0..12; the engine passes 0 with unison off), so the voice
        count is voicesParameter + 1 clamped to 1..13; detune in cents is clamped
        to 0..80, spread to 0..1. Then recomputes the unison tables, unless they
        were last worked out from these very values. Audio thread, once per block. */
    void setUnison (int voicesParameter, float detune, float newSpread) noexcept;

    //==============================================================================
    double getSampleRate() const noexcept { return sampleRate; }
    float getFrequency() const noexcept { return frequency; }
    int getWaveform() const noexcept { return waveform; }
    int getWavetable() const noexcept { return wavetableIndex; }
    float getMorph() const noexcept { return morph; }
    bool isShaped() const noexcept { return analog; }
    int getUnisonVoices() const noexcept { return unisonVoices; }
    float getDetuneCents() const noexcept { return detuneCents; }
    float getSpread() const noexcept { return spread; }

    /** Voice v's (0..15, clamped) phase, 0 <= phase < 1. */
    double getVoicePhase (int v) const noexcept { return voices.phase[lane (v)]; }
    /** Moves voice v's phase (wrapped into 0..1): for a caller that steps the
        voices itself through renderSample(). */
    void setVoicePhase (int v, double phase) noexcept { voices.phase[lane (v)] = phase - std::floor (phase); }
    /** Frequency ratio and left/right gains of voice v (from the unison tables). */
    float getVoiceRatio (int v) const noexcept { return voices.ratio[lane (v)]; }
    float getVoicePanLeft (int v) const noexcept { return voices.panLeft[lane (v)]; }
    float getVoicePanRight (int v) const noexcept { return voices.panRight[lane (v)]; }
    VoiceState getVoiceState (int v) const noexcept
    {
        const auto i = lane (v);
        return { voices.shapeSlew[i], voices.squareSlew[i], voices.dcInput[i], voices.dcOutput[i] };
    }

    /** Lets unison of five or more voices run eight voices per AVX vector
        where the processor has AVX (the default), or keeps it to four per
        vector. Both widths give the very same bits; a test compares them. */
    void useEightLanes (bool allowed) noexcept
    {
#if TARNWELL_AVX_DISPATCH
        eightLanes = allowed && approx::cpuHasAvx;
        incrementsVoices = 0; // the widths work out different numbers of lanes
#else
        juce::ignoreUnused (allowed);
#endif
    }

    /** Whether unison of five or more voices runs eight voices per vector. */
    bool usesEightLanes() const noexcept
    {
#if TARNWELL_AVX_DISPATCH
        return eightLanes;
#else
        return false;
#endif
    }

    //==============================================================================
    /** One sample of one voice (clamped to 0..12 for its per-voice state) at
        `phase` (0 <= phase < 1) with phase `increment` per sample, advancing that
        voice's slews and DC blocker on the shaped path. Audio thread. */
    float renderSample (int voice, double phase, double increment) noexcept
    {
        const int v = voice < 0 ? 0 : (voice >= maxUnisonVoices ? maxUnisonVoices - 1 : voice);

        if (analog)
        {
            const auto shape = makeShapeSettings();
            oscillator::ShapedVoice shaped{ voices, (size_t) v };
            return waveform == 0 ? shaped.saw (phase, increment, shape) : shaped.square (phase, increment, shape);
        }

        return oscillator::renderWavetable (phase, wavetableMorph());
    }

    /** The PolyBLEP residual at `phase` (0..1) for a step of -2 at the wrap:
        2t - t^2 - 1 with t = phase / increment just after the wrap, t^2 + 2t + 1
        with t = (phase - 1) / increment just before it, 0 elsewhere and for
        increment <= 0. */
    static double polyBlep (double phase, double increment) noexcept { return oscillator::polyBlep (phase, increment); }

    /** One stereo sample of the oscillator: every voice rendered at its phase and
        panned, phases advanced, the sum scaled by 1/sqrt(voices) and by 0.82 on
        the shaped path or 0.72 for a wavetable. Overwrites left and right.
        Audio thread, once per sample. */
    forcedinline void renderStereo (float& left, float& right) noexcept
    {
        if (loneVoice)
        {
            if (! (loneCurrent && loneFrequencyCurrent))
                refreshLoneVoice();
            const float y = renderLoneVoice();
            left = (0.0f + y * lone.panLeft) * lone.gain;
            right = (0.0f + y * lone.panRight) * lone.gain;
            return;
        }

        renderVoices (left, right);
    }

    /** Advances every voice's phase by one sample without rendering: for an
        oscillator nobody hears this block, whose phases still run on. Audio thread. */
    void advancePhases() noexcept
    {
        const int numVoices = unisonVoices < 1 ? 1 : (unisonVoices > maxUnisonVoices ? maxUnisonVoices : unisonVoices);
        refreshIncrements (numVoices);
        for (int v = 0; v < numVoices; ++v)
            voices.advancePhase (v);
    }

    /** renderStereo() numSamples times over at one frequency, the output dropped:
        for an oscillator that runs on while nothing is heard. A lone shaped voice
        takes each sample's very steps without the per-sample set-up. Audio thread. */
    void renderSilently (int numSamples) noexcept
    {
        if (! loneVoice)
        {
            for (int j = 0; j < numSamples; ++j)
            {
                float left = 0.0f, right = 0.0f;
                renderVoices (left, right);
            }
            return;
        }

        renderLoneRun (nullptr, numSamples);
    }

    /** renderStereo()'s lone shaped voice numSamples times over at one
        frequency, each sample's voice output (before pan and gain) into out, or
        dropped where out is nullptr: the very bits of renderLoneVoice() sample
        after sample, four samples' curves at a time on vector lanes. Only while
        a lone shaped voice renders (isLoneShapedVoice()). Audio thread. */
    void renderLoneRun (float* out, int numSamples) noexcept
    {
        if (! (loneCurrent && loneFrequencyCurrent))
            refreshLoneVoice();
        auto st = loneState();
        if (lone.saw)
            oscillator::lone::run<true> (lone, st, out, numSamples);
        else
            oscillator::lone::run<false> (lone, st, out, numSamples);
        keepLoneState (st);
    }

    /** Whether renderStereo() takes the lone shaped voice (one voice of saw or square). */
    bool isLoneShapedVoice() const noexcept { return loneVoice; }

    /** advancePhases() numSamples times over at one frequency: each voice's phase
        ends on the very bits of numSamples single steps, most of them taken
        at once (runPhase()). Audio thread. */
    void advancePhases (int numSamples) noexcept
    {
        const int numVoices = unisonVoices < 1 ? 1 : (unisonVoices > maxUnisonVoices ? maxUnisonVoices : unisonVoices);
        refreshIncrements (numVoices);
        for (int v = 0; v < numVoices; ++v)
            voices.phase[(size_t) v] = runPhase (voices.phase[(size_t) v], voices.increments[(size_t) v], numSamples);
    }

    /** setFrequency (hz[j * stride]) and advancePhases() for each sample j of
        numSamples in turn, the steps bit for bit the same: for an oscillator
        nobody hears while its pitch moves. One voice works out its increment
        only where the frequency changes and keeps its phase in a register.
        Leaves the last sample's frequency set. Audio thread. */
    void advancePhasesAlong (const float* hz, int stride, int numSamples) noexcept
    {
        if (numSamples <= 0)
            return;
        if (unisonVoices > 1)
        {
            for (int j = 0; j < numSamples;)
            {
                const float f = hz[j * stride];
                int run = 1;
                while (j + run < numSamples && sameFrequency (hz[(j + run) * stride], f))
                    ++run;
                setFrequency (f);
                advancePhases (run);
                j += run;
            }
            return;
        }

        const float first = hz[0];
        setFrequency (first);
        double phase = voices.phase[0], increment = voiceIncrement (0);
        float f = first;
        for (int j = 0; j < numSamples; ++j)
        {
            if (! sameFrequency (hz[j * stride], f))
            {
                f = hz[j * stride];
                increment = incrementAt (0, f);
            }
            phase += increment;
            if (phase >= 1.0) // as advancePhase()
                phase -= 1.0;
        }
        voices.phase[0] = phase;
        frequency = f;
    }

    /** advancePhasesAlong() for four oscillators of one voice each, oscillator i
        along hz[j * 4 + i] (a null entry skips its column): the same steps, with
        the four phase chains side by side in one loop, where the processor
        overlaps them instead of running one after another. */
    static void advancePhasesAlongTogether (const std::array<Oscillator*, 4>& oscillators, const float* hz,
                                            int numSamples) noexcept
    {
        const auto* any = oscillators[0] != nullptr   ? oscillators[0]
                          : oscillators[1] != nullptr ? oscillators[1]
                          : oscillators[2] != nullptr ? oscillators[2]
                                                      : oscillators[3];
        if (numSamples <= 0 || any == nullptr)
            return;

        // An empty column steps along with any oscillator's numbers, unwritten.
        std::array<const Oscillator*, 4> o{};
        std::array<double, 4> phase{}, increment{};
        std::array<float, 4> f{};
        for (size_t i = 0; i < 4; ++i)
        {
            f[i] = hz[i];
            o[i] = oscillators[i] != nullptr ? oscillators[i] : any;
            phase[i] = o[i]->voices.phase[0];
            increment[i] = o[i]->incrementAt (0, f[i]);
        }
        for (size_t j = 0; j < (size_t) numSamples; ++j)
        {
            for (size_t i = 0; i < 4; ++i)
            {
                const float next = hz[j * 4 + i];
                if (! sameFrequency (next, f[i]))
                {
                    f[i] = next;
                    increment[i] = o[i]->incrementAt (0, next);
                }
                phase[i] += increment[i];
                if (phase[i] >= 1.0) // as advancePhase()
                    phase[i] -= 1.0;
            }
        }
        for (size_t i = 0; i < 4; ++i)
        {
            if (oscillators[i] == nullptr)
                continue;
            oscillators[i]->voices.phase[0] = phase[i];
            oscillators[i]->setFrequency (f[i]);
        }
    }

private:
    using ShapeSettings = oscillator::ShapeSettings;
    using MorphSettings = oscillator::MorphSettings;

    static bool sameFrequency (float a, float b) noexcept
    {
        return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
    }

    static size_t lane (int v) noexcept { return (size_t) std::clamp (v, 0, numLanes - 1); }

    /** renderStereo() for every path but the lone shaped voice. */
    void renderVoices (float& left, float& right) noexcept
    {
        const int numVoices = unisonVoices < 1 ? 1 : (unisonVoices > maxUnisonVoices ? maxUnisonVoices : unisonVoices);
        float sumLeft = 0.0f, sumRight = 0.0f;

        // The settings that do not change between voices are worked out once per sample.
#if TARNWELL_AVX_DISPATCH
        if (numVoices > 4 && eightLanes)
            renderVoicesOnEightLanes (numVoices, sumLeft, sumRight);
        else
#endif
        {
            refreshIncrements (numVoices);
            if (analog)
                renderShapedVoices (numVoices, makeShapeSettings(), sumLeft, sumRight);
            else
                renderWavetableVoices (numVoices, wavetableMorph(), sumLeft, sumRight);
        }

        // 1/sqrt(N) keeps the unison's loudness about constant for uncorrelated
        // voices; worked out again only when the voice count or the path changes.
        if (numVoices != gainVoices || analog != gainAnalog)
        {
            gainVoices = numVoices;
            gainAnalog = analog;
            outputGain =
                (analog ? oscillator::shaped::outputLevel : oscillator::wavetableLevel) / std::sqrt ((float) numVoices);
        }
        left = sumLeft * outputGain;
        right = sumRight * outputGain;
    }

    /** Recomputes the voices' ratios and left and right gains (all 13) from
        unisonVoices, detuneCents and spread. */
    void updateUnisonSpread() noexcept;

    /** Phase increment of voice v at the present frequency. */
    double voiceIncrement (int v) const noexcept { return incrementAt (v, frequency); }

    double incrementAt (int v, float hz) const noexcept
    {
        return oscillator::voiceIncrement (voices.ratio[(size_t) v], hz, sampleRate);
    }

    /** Works out the increments of the rendered voices' lanes again (on the
        shaped path with the float copies it reads and the shaped square's
        slew rates), unless the frequency, the rate and the unison tables are
        those they were last worked out from, and the shaped path finds its
        extras: the pitch mostly holds still from sample to sample. */
    void refreshIncrements (int numVoices) noexcept
    {
        const auto frequencyBits = std::bit_cast<std::uint32_t> (frequency);
        if (incrementsCurrent (numVoices, frequencyBits))
            return;

#if TARNWELL_HAS_SSE2
        if (numVoices == 1)
        {
            // one voice is stepped without vectors (a lone shaped voice renders
            // through renderLoneVoice(), with its own numbers): only the increment
            voices.increments[0] = voiceIncrement (0);
            markIncrementsCurrent (1, frequencyBits, true);
            return;
        }

        using Four = lanes::Four;
        const int count = (numVoices + 3) & ~3;
        if (analog)
            oscillator::unisonIncrements<Four, true> (voices, count, frequency, sampleRate);
        else
            oscillator::unisonIncrements<Four, false> (voices, count, frequency, sampleRate);
        markIncrementsCurrent (count, frequencyBits, analog);
#else
        oscillator::unisonIncrementsOneByOne (voices, frequency, sampleRate);
        markIncrementsCurrent (numLanes, frequencyBits, true);
#endif
    }

#if TARNWELL_AVX_DISPATCH
    /** renderVoices() for five or more voices on eight lanes: one call per
        sample into a kernel of its own per waveform, each small enough to
        keep its numbers in registers. Only where approx::cpuHasAvx. */
    forcedinline void renderVoicesOnEightLanes (int numVoices, float& sumLeft, float& sumRight) noexcept
    {
        if (! analog)
            renderWavetableOnEightLanes (numVoices, sumLeft, sumRight);
        else if (waveform == 0)
            renderShapedOnEightLanes<true> (numVoices, sumLeft, sumRight);
        else
            renderShapedOnEightLanes<false> (numVoices, sumLeft, sumRight);
    }

    /** The increments of the lanes eight voices of numVoices take, worked out
        again when they are stale. */
    template <bool shaped>
    [[gnu::always_inline]] TARNWELL_TARGET_AVX void refreshIncrementsOnEightLanes (int numVoices) noexcept
    {
        const int count = numVoices > 8 ? numLanes : 8;
        const auto frequencyBits = std::bit_cast<std::uint32_t> (frequency);
        if (incrementsCurrent (count, frequencyBits))
            return;
        oscillator::unisonIncrements<lanes::Eight, shaped> (voices, count, frequency, sampleRate);
        markIncrementsCurrent (count, frequencyBits, shaped);
    }

    /** The shaped saw (or square) of five or more voices on eight lanes, the
        kernels inlined. */
    template <bool saw>
    TARNWELL_LANE_KERNEL_AVX void renderShapedOnEightLanes (int numVoices, float& sumLeft, float& sumRight) noexcept
    {
        refreshIncrementsOnEightLanes<true> (numVoices);
        const auto shape = makeShapeSettings();
        oscillator::renderShapedUnison<lanes::Eight, saw> (voices, numVoices, shape, sumLeft, sumRight);
    }

    /** The wavetable path of five or more voices on eight lanes, the kernels
        inlined; tables longer than the frames hold take four lanes. */
    TARNWELL_LANE_KERNEL_AVX void renderWavetableOnEightLanes (int numVoices, float& sumLeft, float& sumRight) noexcept
    {
        refreshIncrementsOnEightLanes<false> (numVoices);
        const auto m = wavetableMorph();
        if (m.length <= oscillator::WavetableFrames::maxTableLength)
            oscillator::renderWavetableUnison<lanes::Eight> (voices, numVoices, m, &frames, sumLeft, sumRight);
        else
            renderWavetableVoices (numVoices, m, sumLeft, sumRight);
    }
#endif

    /** Whether the increments of the first `lanes` lanes were worked out from
        the present frequency (given as its bits), rate and unison tables, with
        the shaped path's extras where it is taken. */
    bool incrementsCurrent (int lanes, std::uint32_t frequencyBits) const noexcept
    {
        return lanes <= incrementsVoices && frequencyBits == incrementsFrequencyBits && sampleRate == incrementsRate
               && tablesVersion == incrementsTablesVersion && (incrementsShaped || ! analog);
    }

    void markIncrementsCurrent (int lanes, std::uint32_t frequencyBits, bool shaped) noexcept
    {
        incrementsShaped = shaped;
        incrementsVoices = lanes;
        incrementsFrequencyBits = frequencyBits;
        incrementsRate = sampleRate;
        incrementsTablesVersion = tablesVersion;
    }

    /** The shaped path of two or more voices (a lone voice takes
        renderLoneVoice(); five or more voices where the processor has AVX take
        renderVoicesOnEightLanes()), sums panned. */
    void renderShapedVoices (int numVoices, const ShapeSettings& shape, float& sumLeft, float& sumRight) noexcept
    {
#if TARNWELL_HAS_SSE2
        if (waveform == 0)
            oscillator::renderShapedUnison<lanes::Four, true> (voices, numVoices, shape, sumLeft, sumRight);
        else
            oscillator::renderShapedUnison<lanes::Four, false> (voices, numVoices, shape, sumLeft, sumRight);
#else
        oscillator::renderShapedUnisonOneByOne (voices, waveform == 0, numVoices, shape, sumLeft, sumRight);
#endif
    }

    /** The wavetable path of every voice on four lanes, sums panned; a lone
        voice on its own (five or more voices where the processor has AVX take
        renderVoicesOnEightLanes(), but for tables longer than its frames
        hold). */
    void renderWavetableVoices (int numVoices, const MorphSettings& m, float& sumLeft, float& sumRight) noexcept
    {
#if TARNWELL_HAS_SSE2
        if (numVoices == 1)
        {
            const float s = oscillator::renderLoneWavetable (voices.phase[0], m);
            sumLeft += s * voices.panLeft[0];
            sumRight += s * voices.panRight[0];
            voices.advancePhase (0);
            return;
        }
        renderWavetableUnison (numVoices, m, sumLeft, sumRight);
#else
        oscillator::renderWavetableUnisonOneByOne (voices, numVoices, m, sumLeft, sumRight);
#endif
    }

#if TARNWELL_HAS_SSE2
    /** Two or more wavetable voices on four lanes: a call of its own, so that a
        lone voice does not pay for the registers the kernel saves. */
    [[gnu::noinline]] void renderWavetableUnison (int numVoices, const MorphSettings& m, float& sumLeft,
                                                  float& sumRight) noexcept
    {
        oscillator::renderWavetableUnison<lanes::Four> (voices, numVoices, m, nullptr, sumLeft, sumRight);
    }
#endif

    ShapeSettings makeShapeSettings() const noexcept { return ShapeSettings::make (frequency, condition); }

    //==============================================================================
    void refreshLoneVoice() noexcept
    {
        if (loneCurrent)
        {
            refreshLoneFrequency(); // in a slide, every sample
            return;
        }

        lone.increment = voiceIncrement (0);
        lone.wrapAhead = 1.0 - lone.increment;
        lone.shape = makeShapeSettings();
        lone.squareRate = oscillator::squareSlewRate (lone.increment);
        lone.panLeft = voices.panLeft[0];
        lone.panRight = voices.panRight[0];
        lone.gain = oscillator::shaped::outputLevel / std::sqrt (1.0f);
        lone.saw = waveform == 0;
        loneCurrent = true;
        loneFrequencyCurrent = true;
    }

    /** The numbers of `lone` a new frequency changes; the others depend on
        settings whose setters mark all of `lone` stale. */
    void refreshLoneFrequency() noexcept
    {
        lone.increment = voiceIncrement (0);
        lone.wrapAhead = 1.0 - lone.increment;
        const auto shape = makeShapeSettings(); // inlined: only these three are worked out
        lone.shape.g = shape.g;
        lone.shape.slew = shape.slew;
        lone.shape.squareBias = shape.squareBias;
        lone.squareRate = oscillator::squareSlewRate (lone.increment);
        loneFrequencyCurrent = true;
    }

    oscillator::LoneState loneState() const noexcept
    {
        return { voices.phase[0], voices.shapeSlew[0], voices.squareSlew[0], voices.dcInput[0], voices.dcOutput[0] };
    }

    void keepLoneState (const oscillator::LoneState& st) noexcept
    {
        voices.phase[0] = st.phase;
        voices.shapeSlew[0] = st.shapeSlew;
        voices.squareSlew[0] = st.squareSlew;
        voices.dcInput[0] = st.dcInput;
        voices.dcOutput[0] = st.dcOutput;
    }

    /** One sample of the lone shaped voice, which then moves on. */
    forcedinline float renderLoneVoice() noexcept
    {
        auto st = loneState();
        const float y = oscillator::lone::render (lone, st);
        keepLoneState (st);
        return y;
    }

    //==============================================================================
    /** The morph's tables are looked up again only when wavetableIndex changes. */
    MorphSettings wavetableMorph() noexcept
    {
        if (wavetableIndex != cachedTableIndex)
            lookUpTables();

        return { tableStart[0], tableStart[1], tableStart[2], tableLength,
                 oscillator::clampNanSafe (morph, 0.0f, 1.0f) };
    }

    /** Finds the selected entry e and the next two of its bank, e1 and e2 (wrapping
        inside the bank; the three share one length). */
    void lookUpTables() noexcept;

    //==============================================================================
    double sampleRate = 44100.0;
    float frequency = 110.0f;
    int waveform = 0;         // 0 saw, 1 square, 2 wavetable
    int wavetableIndex = 402; // "Saw" of bank "Primary"
    int unisonVoices = 1;     // 1..13
    float morph = 0.0f;       // 0..1
    float detuneCents = 7.0f; // outermost voices, 0..80
    float spread = 0.55f;     // 0..1
    bool analog = false;      // the shaped path: waveform < 2
    float condition = 0.18f;  // 0..1

    // Every voice's phase, shaped-path state, unison tables and increments.
    oscillator::VoiceLanes voices;

    // The inputs the unison tables were last worked out from, and a count of
    // their updates.
    int tablesVoices = -1;
    std::uint32_t tablesDetuneBits = 0, tablesSpreadBits = 0;
    std::uint32_t tablesVersion = 0;

    // What the voices' increments were worked out from (see refreshIncrements).
    int incrementsVoices = 0;
    bool incrementsShaped = false; // the shaped path's extras were worked out too
    std::uint32_t incrementsFrequencyBits = 0, incrementsTablesVersion = 0;
    double incrementsRate = 0.0;

    // The output gain and what it was worked out from.
    int gainVoices = 0;
    bool gainAnalog = false;
    float outputGain = 0.0f;

    // Whether renderStereo() takes the lone shaped voice's path (one voice of
    // saw or square), and whether `lone` holds its numbers for the present
    // settings: each setter they come from clears loneCurrent, a new frequency
    // only loneFrequencyCurrent.
    bool loneVoice = false;
    bool loneCurrent = false, loneFrequencyCurrent = false;
    oscillator::LoneVoice lone{};

#if TARNWELL_AVX_DISPATCH
    // Whether unison of five or more voices runs eight voices per AVX vector.
    bool eightLanes = approx::cpuHasAvx;

    // The eight-lane wavetable path's tables as frames (32 KB).
    oscillator::WavetableFrames frames;
#endif

    int cachedTableIndex = -1;
    std::array<const int16_t*, 3> tableStart{};
    int tableLength = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Oscillator)
};

} // namespace tarnwell
