#include "engine/effects/FxRack.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "engine/dsp/Tempo.h"
#include "engine/effects/DelayLineRead.h"

namespace tarnwell
{
namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    /** -300 dB: far below anything audible, far above the subnormal range (below about
        1.2e-38), where x86 arithmetic without flush-to-zero runs a hundred times slower. */
    constexpr float tinyLevel = 1.0e-15f;

    /** x, or 0 when x is NaN, infinite or quieter than tinyLevel. Applied to the input and
        to every value a slot stores, so that neither non-finite values nor decaying tails
        in the subnormal range ever settle in its state. */
    inline float cleanSample (float x) noexcept
    {
        const float magnitude = std::abs (x);
        return (magnitude >= tinyLevel && magnitude <= std::numeric_limits<float>::max()) ? x : 0.0f;
    }

    /** +120 dB: a slot holds louder input there. No real signal comes near it, and below it
        no program's arithmetic can overflow, so the output is finite for any input. */
    constexpr float inputLimit = 1.0e6f;

    /** An input sample as a slot takes it: cleaned (see cleanSample) and held within
        +-inputLimit. */
    inline float cleanInput (float x) noexcept { return juce::jlimit (-inputLimit, inputLimit, cleanSample (x)); }

    /** Clamps a knob to 0..1; NaN gives 0. */
    inline float clampUnit (float x) noexcept { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

    /** Moves the slot's LFO on by one sample at hz; the phase stays in 0..1. */
    inline void advanceLfo (FxSlot& state, float hz, double sampleRate) noexcept
    {
        state.lfoPhase += static_cast<float> (hz / sampleRate);
        if (state.lfoPhase >= 1.0f)
            state.lfoPhase -= 1.0f;
    }

    /** Rate of the Echo category's tape wow in Hz: 0.3 Hz for "Tape Short" rising by 0.06 Hz
        per variant to 0.84 Hz for "Dirty". Slow on purpose: the wow depth of the delay-time
        formula, (3 D + 0.15)(0.1 v + 0.5) ms, grows with the variant too, so the pitch drift
        stays between a few cents (variant 0, D = 0.5) and about 40 cents (variant 9, D = 1),
        a worn tape rather than a vibrato. */
    inline float echoWowHz (int variant) noexcept { return 0.3f + 0.06f * static_cast<float> (variant); }
} // namespace

double fxTempoFromHost (double hostBpm) noexcept { return sanitiseTempo (hostBpm, 40.0, 300.0); }

//==============================================================================
void FxRack::prepare (double newSampleRate)
{
    sampleRate =
        (std::isfinite (newSampleRate) && newSampleRate > minimumSampleRateHz) ? newSampleRate : minimumSampleRateHz;

    // 4 seconds at the rack rate plus spare samples; positions are int, so a line must fit one.
    const double lengthSamples = std::ceil (maxDelaySeconds * sampleRate) + delayPaddingSamples;
    bool allocated = lengthSamples <= static_cast<double> (std::numeric_limits<int>::max());

    if (allocated)
    {
        try
        {
            const auto length = static_cast<size_t> (lengthSamples);
            for (auto& slot : slots)
            {
                slot.delayLeft.assign (length, 0.0f);
                slot.delayRight.assign (length, 0.0f);
            }
        }
        catch (const std::exception&) // std::bad_alloc: out of memory
        {
            allocated = false;
        }
    }

    if (! allocated)
    {
        // Give back whatever was had before the failure: an empty line is a line that is
        // neither read nor written, and the delay-line programs then pass audio through.
        for (auto& slot : slots)
        {
            std::vector<float>().swap (slot.delayLeft);
            std::vector<float>().swap (slot.delayRight);
        }
    }

    reset();
}

void FxRack::reset() noexcept
{
    for (auto& slot : slots)
        slot.clear();
}

//==============================================================================
void FxRack::process (float& left, float& right, const std::array<FxSlotSettings, numSlots>& settings,
                      double bpm) noexcept
{
    for (size_t i = 0; i < settings.size(); ++i)
    {
        const auto& slotSettings = settings[i];
        if (! slotSettings.on || ! (slotSettings.mix > silentMix))
            continue;

        const float mix = std::min (slotSettings.mix, 1.0f);
        left = cleanInput (left);
        right = cleanInput (right);

        float wetLeft = left, wetRight = right;
        processSlot (slots[i], slotSettings, wetLeft, wetRight, bpm);
        left += (wetLeft - left) * mix;
        right += (wetRight - right) * mix;
    }
}

void FxRack::process (float& left, float& right, const std::array<FxSlotSettings, numSlots>& settings,
                      const std::array<float, numSlots>& mixes, double bpm) noexcept
{
    for (size_t i = 0; i < settings.size(); ++i)
    {
        if (! settings[i].on || ! (mixes[i] > silentMix))
            continue;

        const float mix = std::min (mixes[i], 1.0f);
        left = cleanInput (left);
        right = cleanInput (right);

        float wetLeft = left, wetRight = right;
        processSlot (slots[i], settings[i], wetLeft, wetRight, bpm);
        left += (wetLeft - left) * mix;
        right += (wetRight - right) * mix;
    }
}

void FxRack::processSlot (FxSlot& state, const FxSlotSettings& settings, float& left, float& right,
                          double bpm) const noexcept
{
    left = cleanInput (left);
    right = cleanInput (right);

    const int program = juce::jlimit (0, numPrograms - 1, settings.program);
    const auto category = static_cast<FxCategory> (program / 10);
    const int variant = program % 10;
    const float a = clampUnit (settings.paramA);
    const float b = clampUnit (settings.paramB);
    const float c = clampUnit (settings.paramC);
    const float d = clampUnit (settings.paramD);

    switch (category)
    {
        case FxCategory::phaser:
            processPhaser (state, variant, a, b, c, d, left, right);
            break;
        case FxCategory::mod:
            processMod (state, variant, a, b, c, left, right);
            break;
        case FxCategory::filter:
            processFilter (state, variant, a, b, c, left, right);
            break;
        case FxCategory::loFi:
            processLoFi (state, variant, a, b, c, d, left, right);
            break;
        case FxCategory::delay:
        case FxCategory::echo:
        case FxCategory::reverb:
        case FxCategory::chorus:
        case FxCategory::flanger:
        case FxCategory::space:
        case FxCategory::count:
            processDelayLine (state, category, variant, a, b, c, d, left, right, bpm);
            break;
    }
}

//==============================================================================
namespace
{
    /** A delay-line program's numbers for one sample. */
    struct DelayTiming
    {
        double timeMs = 0.0; // double: the Delay category reaches 8.1 s
        float feedback = 0.0f;
        float stereoOffset = 0.0f; // the right side's time over the left's, as a fraction either way
    };

    /** The delay time and feedback of a delay-line program from its knobs, its LFO (before
        this sample's advance) and the tempo; moves the LFO of the categories that have one
        on by a sample. */
    [[gnu::always_inline]] inline DelayTiming delayTiming (FxSlot& state, FxCategory category, int variant, float a,
                                                           float b, float c, float d, double bpm,
                                                           double sampleRate) noexcept
    {
        const float u = std::sin (twoPi * state.lfoPhase); // the LFO before this sample's advance
        const auto v = static_cast<float> (variant);
        DelayTiming timing;
        timing.stereoOffset = (d - 0.5f) * 0.08f;

        switch (category)
        {
            case FxCategory::delay:
                timing.timeMs =
                    60000.0 / fxTempoFromHost (bpm) * delayProgramBeats[(size_t) variant] * (0.65 + 0.7 * a);
                timing.feedback = variant == 9 ? 0.94f : 0.18f + 0.7f * b; // "Freeze" holds its loop whatever B is
                timing.stereoOffset = (d - 0.5f) * 0.18f;
                break;
            case FxCategory::echo:
                // Tape wow on top of the echo time: D sets its depth, the rate is echoWowHz.
                timing.timeMs = (3.0f * d + 0.15f) * (0.1f * v + 0.5f) * u + (0.045f * v + 0.8f) * (620.0f * a + 45.0f);
                timing.feedback = 0.24f + 0.62f * b;
                advanceLfo (state, echoWowHz (variant), sampleRate);
                break;
            case FxCategory::reverb:
                timing.timeMs = (0.065f * v + 0.75f) * (130.0f * a + 22.0f);
                timing.feedback = juce::jlimit (0.25f, 0.965f, 0.48f + 0.46f * b + (variant == 8 ? 0.08f : 0.0f));
                break;
            case FxCategory::chorus:
                advanceLfo (state, 5.5f * a * a + 0.08f + 0.03f * v, sampleRate);
                timing.timeMs = (6.0f * b + 0.5f) * u + 13.0f * (b + 0.25f) + 5.0f;
                timing.feedback = 0.03f + 0.18f * c;
                break;
            case FxCategory::flanger:
                advanceLfo (state, 3.0f * a * a + 0.03f, sampleRate);
                timing.timeMs = (5.0f * b + 0.4f) * u + 7.0f * (b + 0.2f) + 0.7f;
                timing.feedback = (0.2f + 0.72f * c) * (variant == 5 ? -1.0f : 1.0f); // "Negative" inverts the loop
                break;
            case FxCategory::space:
            case FxCategory::phaser: // the other categories never reach this function
            case FxCategory::mod:
            case FxCategory::filter:
            case FxCategory::loFi:
            case FxCategory::count:
                advanceLfo (state, 1.5f * d * d + 0.04f, sampleRate);
                timing.timeMs = variant <= 6 ? 38.0f * b + 2.0f : 7.0f * u * d + 38.0f * b + 2.0f;
                timing.feedback = variant == 4 ? 0.28f : 0.0f; // only "Ambience" recirculates
                break;
        }
        return timing;
    }

    /** The one-pole tone on the delayed pair (C opens it), then C's blend from mostly
        filtered to raw; Echo keeps the dark tape tone alone. */
    [[gnu::always_inline]] inline void toneDelayed (FxSlot& state, FxCategory category, float c, float wetLeft,
                                                    float wetRight, float& toneLeft, float& toneRight) noexcept
    {
        const float toneCoef = 0.45f * c * c + 0.01f;
        state.toneLeft = cleanSample (state.toneLeft + (wetLeft - state.toneLeft) * toneCoef);
        state.toneRight = cleanSample (state.toneRight + (wetRight - state.toneRight) * toneCoef);
        toneLeft = state.toneLeft;
        toneRight = state.toneRight;

        if (category != FxCategory::echo)
        {
            toneLeft = (0.35f + 0.65f * c) * wetLeft + (0.65f - 0.65f * c) * toneLeft;
            toneRight = (0.35f + 0.65f * c) * wetRight + (0.65f - 0.65f * c) * toneRight;
        }
    }

    /** Writes the input plus the fed-back toned pair into the lines and moves the write
        position on. */
    [[gnu::always_inline]] inline void writeDelay (FxSlot& state, float cross, float feedback, float toneLeft,
                                                   float toneRight, float left, float right, int length) noexcept
    {
        const float sendLeft = ((1.0f - cross) * toneLeft + cross * toneRight) * feedback + left;
        const float sendRight = ((1.0f - cross) * toneRight + cross * toneLeft) * feedback + right;

        // x / (|x| + 1) saturates the write softly and keeps every stored sample inside (-1, 1),
        // so even "Freeze" and "Infinite" cannot run away.
        const auto writeIndex = static_cast<size_t> (state.writeIndex);
        state.delayLeft[writeIndex] = cleanSample (sendLeft / (std::abs (sendLeft) + 1.0f));
        state.delayRight[writeIndex] = cleanSample (sendRight / (std::abs (sendRight) + 1.0f));
        state.writeIndex = state.writeIndex + 1 == length ? 0 : state.writeIndex + 1;
    }

    /** The slot's output: Reverb's two further taps, Space's dry mid under the delays, or
        the toned pair alone. */
    [[gnu::always_inline]] inline void delayOutput (const FxSlot& state, FxCategory category, float a,
                                                    double delaySamples, float wetLeft, float wetRight, float toneLeft,
                                                    float toneRight, float& left, float& right) noexcept
    {
        if (category == FxCategory::reverb)
        {
            // Two further taps, read after the write, thicken the single loop into a diffuse tail.
            const float earlyLeft = readDelayInterpolated (state.delayLeft, state.writeIndex, 0.71 * delaySamples);
            const float earlyRight = readDelayInterpolated (state.delayRight, state.writeIndex, 0.53 * delaySamples);
            left = 0.3f * earlyLeft + 0.52f * toneLeft + 0.18f * earlyRight;
            right = 0.3f * earlyRight + 0.52f * toneRight + 0.18f * earlyLeft;
        }
        else if (category == FxCategory::space)
        {
            // The dry mid, narrowed by A, with the slightly offset delays on top of it.
            const float mid = (1.0f - (1.8f * a + 0.2f) * 0.25f) * (left + right) * 0.5f;
            left = mid + wetLeft;
            right = mid + wetRight;
        }
        else
        {
            left = toneLeft;
            right = toneRight;
        }
    }
} // namespace

void FxRack::processDelayLine (FxSlot& state, FxCategory category, int variant, float a, float b, float c, float d,
                               float& left, float& right, double bpm) const noexcept
{
    // Without lines (never prepared, or out of memory) there is nothing to read or write:
    // the pair passes through as it came, and the state stays as it is.
    if (state.delayLeft.empty() || state.delayLeft.size() != state.delayRight.size())
        return;

    const auto length = static_cast<int> (state.delayLeft.size());
    if (static_cast<unsigned> (state.writeIndex) >= static_cast<unsigned> (length))
        state.writeIndex = 0;

    const auto timing = delayTiming (state, category, variant, a, b, c, d, bpm, sampleRate);
    const double delaySamples = timing.timeMs * 0.001 * sampleRate;
    const float wetLeft =
        readDelayInterpolated (state.delayLeft, state.writeIndex, (1.0 - timing.stereoOffset) * delaySamples);
    const float wetRight =
        readDelayInterpolated (state.delayRight, state.writeIndex, (1.0 + timing.stereoOffset) * delaySamples);

    float toneLeft, toneRight;
    toneDelayed (state, category, c, wetLeft, wetRight, toneLeft, toneRight);

    // Ping-pong cross feedback for the Delay variants from "Dotted 1-8" on.
    const float cross = (category == FxCategory::delay && variant >= 3) ? 0.45f : 0.0f;
    writeDelay (state, cross, timing.feedback, toneLeft, toneRight, left, right, length);
    delayOutput (state, category, a, delaySamples, wetLeft, wetRight, toneLeft, toneRight, left, right);
}

void FxRack::processPhaser (FxSlot& state, int variant, float a, float b, float c, float d, float& left,
                            float& right) const noexcept
{
    const float u = std::sin (twoPi * state.lfoPhase);
    const float uu = 0.5f * u + 0.5f;
    const float stereoOffset = (d - 0.5f) * 0.08f;
    advanceLfo (state, 5.0f * a * a + 0.03f, sampleRate);

    // 2 to 6 stages: variants 0 and 5 run 2, 1 and 6 run 3, ... 4 and 9 run 6.
    const int stages = variant % 5 + 2;
    const float coefLeft = juce::jlimit (0.05f, 0.92f, 0.72f * uu * (b + 0.3f) + 0.12f);
    const float shifted = coefLeft + stereoOffset;
    const float coefRight = shifted < 0.05f ? 0.05f : std::min (shifted, 0.95f);

    // First-order all-pass per stage, H(z) = (-h + z^-1) / (1 - h z^-1), stable for |h| < 1.
    float x = left, y = right;
    for (size_t k = 0; k < (size_t) stages; ++k)
    {
        const float outLeft = state.allpassLeft[k] - coefLeft * x;
        state.allpassLeft[k] = cleanSample (coefLeft * outLeft + x);
        x = outLeft;

        const float outRight = state.allpassRight[k] - coefRight * y;
        state.allpassRight[k] = cleanSample (coefRight * outRight + y);
        y = outRight;
    }

    // Wet only: the notches appear where the slot mix adds the dry signal back.
    const float gain = 0.65f + 0.35f * c;
    left = gain * x;
    right = gain * y;
}

void FxRack::processMod (FxSlot& state, int variant, float a, float b, float c, float& left,
                         float& right) const noexcept
{
    const float u = std::sin (twoPi * state.lfoPhase);
    float uu = 0.5f * u + 0.5f;
    advanceLfo (state, 18.0f * a * a + 0.08f + 0.1f * static_cast<float> (variant), sampleRate);
    const float phase = state.lfoPhase; // the new phase drives the ring carriers

    // "Pulse", "Chopper" and "Stereo Pulse" square the LFO into a gate; C sets its width.
    if (variant == 4 || variant == 5 || variant == 8)
        uu = u >= 1.6f * c - 0.8f ? 1.0f : 1.0f - b;

    switch (variant)
    {
        case 1: // "Auto Pan"
        case 8: // "Stereo Pulse"
        {
            // Constant-power pan: the two gains squared always sum to 1.
            const float position = (2.0f * uu - 1.0f) * b;
            left *= std::sqrt (std::max (0.0f, (1.0f - position) * 0.5f));
            right *= std::sqrt (std::max (0.0f, (1.0f + position) * 0.5f));
            break;
        }
        case 2: // "Ring Soft": carrier at three times the LFO
        case 3: // "Ring Hard": carrier at seven times the LFO
        {
            const float harmonic = variant == 2 ? 3.0f : 7.0f;
            const float gain = std::sin (twoPi * phase * harmonic) * b + 1.0f - b;
            left *= gain;
            right *= gain;
            break;
        }
        default: // tremolo, pulse, chopper and AM: B is the depth
        {
            const float gain = b * uu + 1.0f - b;
            left *= gain;
            right *= gain;
            break;
        }
    }
}

void FxRack::processFilter (FxSlot& state, int variant, float a, float b, float c, float& left,
                            float& right) const noexcept
{
    const float u = std::sin (twoPi * state.lfoPhase);
    const float uu = 0.5f * u + 0.5f;
    advanceLfo (state, 6.0f * b * b + 0.02f, sampleRate);

    // A sets the one-pole coefficient, the LFO sweeps it (down for "Sweep Down", up otherwise).
    const float sweep = variant == 4 ? 1.0f : -0.5f;
    const float coef = juce::jlimit (0.001f, 0.45f, 0.42f * a * a * ((1.0f - uu * b * sweep) * 0.75f + 0.25f) + 0.002f);
    state.toneLeft = cleanSample (state.toneLeft + (left - state.toneLeft) * coef);
    state.toneRight = cleanSample (state.toneRight + (right - state.toneRight) * coef);

    // The filtered signal z is the low-pass state, or the input minus it for the high-pass
    // programs; C drives it into the soft clipper g z / (|g z| + 1).
    const bool highPass = variant == 1 || variant == 7 || variant == 8;
    const float filteredLeft = highPass ? left - state.toneLeft : state.toneLeft;
    const float filteredRight = highPass ? right - state.toneRight : state.toneRight;
    const float drive = 3.0f * c + 1.0f;
    left = drive * filteredLeft / (std::abs (drive * filteredLeft) + 1.0f);
    right = drive * filteredRight / (std::abs (drive * filteredRight) + 1.0f);
}

void FxRack::processLoFi (FxSlot& state, int variant, float a, float b, float c, float d, float& left,
                          float& right) noexcept
{
    // Bit depth: A takes up to 12 bits off, the variant up to 3 more; at least 2 bits.
    const auto wordBits = static_cast<int> (16.0f - 12.0f * a - static_cast<float> (variant % 4));
    const int bits = wordBits < 3 ? 2 : std::min (std::min (wordBits, 16) - 1, 15);
    const auto steps = static_cast<float> (1 << bits);

    if (state.holdCounter <= 0)
    {
        // D offsets the two channels against each other before rounding; std::round takes
        // halves away from zero.
        const float offset = (d - 0.5f) * 0.04f * static_cast<float> (variant + 1);
        state.heldLeft = cleanSample (std::round ((left + offset) * steps) / steps);
        state.heldRight = cleanSample (std::round ((right - offset) * steps) / steps);
        // A new pair every 1 + floor ((2 v + 12) B^2) samples: 1 at B = 0, 31 for variant 9 at B = 1.
        state.holdCounter = static_cast<int> ((2.0f * static_cast<float> (variant) + 12.0f) * b * b) + 1;
    }
    state.holdCounter -= 1;

    const float smoothing = 0.48f * c + 0.02f;
    state.toneLeft = cleanSample (state.toneLeft + (state.heldLeft - state.toneLeft) * smoothing);
    state.toneRight = cleanSample (state.toneRight + (state.heldRight - state.toneRight) * smoothing);
    left = state.toneLeft;
    right = state.toneRight;
}

} // namespace tarnwell
