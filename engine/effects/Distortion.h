#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/dsp/FastMath.h"
#include "engine/dsp/FastTanhLanes.h"
#include "engine/dsp/Lanes.h"
#include "engine/dsp/RestTolerance.h"

namespace tarnwell
{
/** The stereo drive stage after the filters: one of ten memoryless waveshapers,
    then per channel a DC blocker, a one-pole tone low-pass, a dry/wet mix and an
    output level.

    The stage is a true bypass when it is off, when its type is "Clean" or when
    its drive is below 1e-4: the input then comes back unchanged (the level too
    belongs to the stage and is not applied) and the channel states rest.

    Settings are written once per block; processSample() runs per sample on the
    audio thread, left then right (or processStereo() for both), and never
    allocates. */
class Distortion
{
public:
    /** The characters, in the order of the distortion type choice list. */
    enum class Type
    {
        clean,
        warm,
        tube,
        diode,
        acidClip,
        fold,
        fuzz,
        transistor,
        rectifier,
        hardClip,
        count
    };

    static constexpr int numTypes = (int) Type::count;
    static constexpr float minActiveDrive = 1.0e-4f;

    Distortion() = default;

    //==============================================================================
    /** Sets the engine rate in Hz (below 1 taken as 1) and resets. Not while
        rendering. */
    void prepare (double newSampleRate) noexcept;

    /** Sets the engine rate in Hz (below 1 taken as 1), read by toneCoefficient(). */
    void setSampleRate (double newSampleRate) noexcept { sampleRate = std::max (newSampleRate, 1.0); }
    double getSampleRate() const noexcept { return sampleRate; }

    /** Zeroes the tone and DC blocker states of both channels; settings stay. */
    void reset() noexcept;

    /** The channel states (tone, DC blocker in and out, left and right), to
        compare with later. */
    using RestPoint = std::array<float, 6>;
    void markRestPoint (RestPoint& point) const noexcept { point = channelStates(); }
    /** Whether the channel states are still those of point (see
        rest::sameState()): running on would then change nothing. */
    bool standsStill (const RestPoint& point) const noexcept { return rest::sameStates (channelStates(), point); }

    //==============================================================================
    /** Stage on or off (off is a bypass). */
    void setOn (bool shouldBeOn) noexcept { on = shouldBeOn; }
    /** Drive 0..1 (clamped): the shaper's input gain is 1 + 20 drive. */
    void setDrive (float newDrive) noexcept
    {
        drive = std::isnan (newDrive) ? 0.0f : std::clamp (newDrive, 0.0f, 1.0f);
    }
    /** Wet share 0..1 (clamped). */
    void setMix (float newMix) noexcept { mix = std::isnan (newMix) ? 0.0f : std::clamp (newMix, 0.0f, 1.0f); }
    /** Linear output gain of dry and wet alike; see levelFromDecibels(). */
    void setLevel (float newLevel) noexcept { level = newLevel; }
    /** Linear gain of the wet signal after shaping; see makeupFor(). */
    void setMakeup (float newMakeup) noexcept { makeup = newMakeup; }
    /** One-pole coefficient of the tone low-pass; see toneCoefficient(). */
    void setToneCoef (float newToneCoef) noexcept { toneCoef = newToneCoef; }
    /** Character 0..9 (the Type order); 0 is a bypass, any value above 9 (or
        below 0) leaves the driven input unshaped. */
    void setType (int newType) noexcept { type = newType; }

    bool isOn() const noexcept { return on; }
    float getDrive() const noexcept { return drive; }
    float getMix() const noexcept { return mix; }
    float getLevel() const noexcept { return level; }
    float getMakeup() const noexcept { return makeup; }
    float getToneCoef() const noexcept { return toneCoef; }
    int getType() const noexcept { return type; }

    //==============================================================================
    /** Wet gain after shaping for a type and drive: g / (1 + 0.78 drive), with g
        0.72 for "Fold", "Fuzz" and "Hard Clip", 0.8 for "Acid Clip" and
        "Rectifier", 0.88 for the others. Evens out the loudness of the types. */
    static float makeupFor (int type, float drive) noexcept;

    /** Tone low-pass coefficient for a tone 0..1 (clamped): a one-pole from
        650 Hz (0) to 19.5 kHz (1), 650 x 30^tone Hz, at the given rate. */
    static float toneCoefficient (float tone, double sampleRate) noexcept;

    /** Linear level of a decibel value; -100 dB or lower gives 0. */
    static float levelFromDecibels (float decibels) noexcept;

    /** The waveshaper of a type on the driven input d = (1 + 20 drive) x; drive
        0..1 is also read by "Transistor" and "Rectifier". Type 0 and values
        outside 1..9 return d. Pure. */
    static float shape (int type, float d, float drive) noexcept
    {
        switch (type)
        {
            case (int) Type::warm:
                return shapeOf<(int) Type::warm> (d, drive);
            case (int) Type::tube:
                return shapeOf<(int) Type::tube> (d, drive);
            case (int) Type::diode:
                return shapeOf<(int) Type::diode> (d, drive);
            case (int) Type::acidClip:
                return shapeOf<(int) Type::acidClip> (d, drive);
            case (int) Type::fold:
                return shapeOf<(int) Type::fold> (d, drive);
            case (int) Type::fuzz:
                return shapeOf<(int) Type::fuzz> (d, drive);
            case (int) Type::transistor:
                return shapeOf<(int) Type::transistor> (d, drive);
            case (int) Type::rectifier:
                return shapeOf<(int) Type::rectifier> (d, drive);
            case (int) Type::hardClip:
                return shapeOf<(int) Type::hardClip> (d, drive);
            default:
                return d;
        }
    }

    /** shape() of a type known at compile time (any other value returns d). */
    template <int type>
    static float shapeOf (float d, float drive) noexcept
    {
        if constexpr (type == (int) Type::warm)
            return fastTanh (0.92f * d);
        else if constexpr (type == (int) Type::tube)
            // A small even-order share from the offset first tanh.
            return 0.18f * fastTanh (0.58f * d - 0.1f) + 0.82f * fastTanh (0.92f * d + 0.14f);
        else if constexpr (type == (int) Type::diode)
            // Exponential knees, the negative side a little softer and lower.
            return (1.0f - std::exp (-1.15f * std::max (d, 0.0f)))
                   - 0.92f * (1.0f - std::exp (0.82f * std::min (d, 0.0f)));
        else if constexpr (type == (int) Type::acidClip)
            return fastTanh (1.62f * std::clamp (d, -1.18f, 1.08f));
        else if constexpr (type == (int) Type::fold)
            return fold (d);
        else if constexpr (type == (int) Type::fuzz)
            return 0.9f * fastTanh (2.25f * d);
        else if constexpr (type == (int) Type::transistor)
            return 0.78f * fastTanh (1.35f * (d + 0.1f + 0.12f * drive)) + 0.22f * fastTanh (0.55f * d);
        else if constexpr (type == (int) Type::rectifier)
            return fastTanh (1.25f * d * (0.58f + 0.72f * (0.62f + 0.38f * drive)));
        else if constexpr (type == (int) Type::hardClip)
            return std::clamp (1.18f * d, -0.92f, 0.92f);
        else
            return d;
    }

    /** The "Fold" shaper: a triangle of period 4 through the origin, |r - 2| - 1
        with r = (d + 3) modulo 4 floored into 0..4. Linear from -1 to 1, folding
        back at every odd d, odd-symmetric and always within -1..1 (a non-finite d
        gives 0). */
    static float fold (float d) noexcept
    {
        if (! std::isfinite (d))
            return 0.0f;

        // fmod() keeps the sign of the dividend; lifting a negative remainder by
        // one period floors it, so negative inputs fold like positive ones.
        auto r = std::fmod (d + 3.0f, 4.0f);
        if (r < 0.0f)
            r += 4.0f;
        return std::abs (r - 2.0f) - 1.0f;
    }

    //==============================================================================
    /** One sample of one channel (0 left, 1 right; clamped). A NaN or infinite
        input is taken as 0. Audio thread. */
    float processSample (float x, int channel) noexcept
    {
        if (! std::isfinite (x))
            x = 0.0f;

        if (isBypassed())
            return x;

        const auto ch = (size_t) std::clamp (channel, 0, 1);
        return finishSample (x, shape (type, (1.0f + 20.0f * drive) * x, drive), ch);
    }

    /** processSample (left, 0) then processSample (right, 1), in place, with the
        same result bit for bit. While both inputs are equal (a mono signal) the
        waveshaper, a pure function, is worked out once for both. Audio thread. */
    void processStereo (float& left, float& right) noexcept
    {
        const auto l = std::isfinite (left) ? left : 0.0f;
        const auto r = std::isfinite (right) ? right : 0.0f;

        if (isBypassed())
        {
            left = l;
            right = r;
            return;
        }

        const auto shapedLeft = shape (type, (1.0f + 20.0f * drive) * l, drive);
        const auto shapedRight = std::bit_cast<std::uint32_t> (l) == std::bit_cast<std::uint32_t> (r)
                                     ? shapedLeft
                                     : shape (type, (1.0f + 20.0f * drive) * r, drive);
        left = finishSample (l, shapedLeft, 0);
        right = finishSample (r, shapedRight, 1);
    }

    /** processStereo() on each of numSamples samples of left and right (two
        buffers apart), in place, with the same result bit for bit; the
        waveshaper is chosen once for the run instead of on every sample. Audio
        thread. */
    void processBlock (float* left, float* right, int numSamples) noexcept
    {
        if (isBypassed())
        {
            for (int i = 0; i < numSamples; ++i)
            {
                left[i] = std::isfinite (left[i]) ? left[i] : 0.0f;
                right[i] = std::isfinite (right[i]) ? right[i] : 0.0f;
            }
            return;
        }

        processAnyShape<false> (left, right, numSamples, nullptr);
    }

    /** processBlock() with the mix and the level of every sample given (runs of
        numSamples values, already within their ranges) in place of the stage's
        own: a block in which they moved glides from the old values to the new
        ones. Audio thread. */
    void processBlock (float* left, float* right, int numSamples, const float* mixes, const float* levels) noexcept
    {
        if (isBypassed())
            processBlock (left, right, numSamples);
        else
            processRamped (left, right, numSamples, mixes, levels);
    }

private:
    /** The longest run processShaped() shapes in one go, in buffers on the stack. */
    static constexpr int shapeRunLength = 64;

    /** The ramped run: the per-sample mix and level in place of the stage's own. */
    void processRamped (float* left, float* right, int numSamples, const float* mixes, const float* levels) noexcept
    {
        const Ramp ramp{ mixes, levels };
        processAnyShape<true> (left, right, numSamples, &ramp);
    }

    struct Ramp;

    /** Chooses the waveshaper once for the run. */
    template <bool ramped>
    void processAnyShape (float* left, float* right, int numSamples, const Ramp* ramp) noexcept
    {
        switch (type)
        {
            case (int) Type::warm:
                return processShaped<(int) Type::warm, ramped> (left, right, numSamples, ramp);
            case (int) Type::tube:
                return processShaped<(int) Type::tube, ramped> (left, right, numSamples, ramp);
            case (int) Type::diode:
                return processShaped<(int) Type::diode, ramped> (left, right, numSamples, ramp);
            case (int) Type::acidClip:
                return processShaped<(int) Type::acidClip, ramped> (left, right, numSamples, ramp);
            case (int) Type::fold:
                return processShaped<(int) Type::fold, ramped> (left, right, numSamples, ramp);
            case (int) Type::fuzz:
                return processShaped<(int) Type::fuzz, ramped> (left, right, numSamples, ramp);
            case (int) Type::transistor:
                return processShaped<(int) Type::transistor, ramped> (left, right, numSamples, ramp);
            case (int) Type::rectifier:
                return processShaped<(int) Type::rectifier, ramped> (left, right, numSamples, ramp);
            case (int) Type::hardClip:
                return processShaped<(int) Type::hardClip, ramped> (left, right, numSamples, ramp);
            default:
                return processShaped<-1, ramped> (left, right, numSamples, ramp);
        }
    }

    /** Per-sample mix and level of a ramped run. */
    struct Ramp
    {
        const float *mixes, *levels;
    };

    template <int shapeType, bool ramped = false>
    void processShaped (float* left, float* right, int numSamples, const Ramp* ramp = nullptr) noexcept
    {
        // The channel states as locals, which the stores to left and right
        // cannot alias.
        auto dcIn = dcInput, dcOut = dcOutput, tone = toneState;
        const FinishSettings settings{ toneCoef, makeup, mix, level };
        const auto runDrive = drive;
        const auto gain = 1.0f + 20.0f * runDrive;
        for (int start = 0; start < numSamples; start += shapeRunLength)
        {
            const auto length = (size_t) std::min (shapeRunLength, numSamples - start);
            float* l = left + start;
            float* r = right + start;
            for (size_t i = 0; i < length; ++i)
            {
                l[i] = std::isfinite (l[i]) ? l[i] : 0.0f;
                r[i] = std::isfinite (r[i]) ? r[i] : 0.0f;
            }

            // The shaper is a pure function of its sample, so the run is shaped
            // before the channels' recursions go through it, and a mono run
            // (both channels equal throughout) is shaped once for both.
            std::array<float, shapeRunLength> shapedLeft, shapedRight;
            shapeRun<shapeType> (l, shapedLeft.data(), length, gain, runDrive);
            const bool mono = std::memcmp (l, r, length * sizeof (float)) == 0;
            if (! mono)
                shapeRun<shapeType> (r, shapedRight.data(), length, gain, runDrive);
            const float* sr = mono ? shapedLeft.data() : shapedRight.data();

            if constexpr (ramped)
            {
                for (size_t i = 0; i < length; ++i)
                {
                    auto moved = settings;
                    moved.mix = ramp->mixes[(size_t) start + i];
                    moved.level = ramp->levels[(size_t) start + i];
                    l[i] = finishSample (l[i], shapedLeft[i], dcIn[0], dcOut[0], tone[0], moved);
                    r[i] = finishSample (r[i], sr[i], dcIn[1], dcOut[1], tone[1], moved);
                }
                continue;
            }

            for (size_t i = 0; i < length; ++i)
            {
                l[i] = finishSample (l[i], shapedLeft[i], dcIn[0], dcOut[0], tone[0], settings);
                r[i] = finishSample (r[i], sr[i], dcIn[1], dcOut[1], tone[1], settings);
            }
        }
        dcInput = dcIn;
        dcOutput = dcOut;
        toneState = tone;
    }

    /** shapeOf() of the driven samples gain x in[i] into out[i]; the types built
        on tanh four samples at a time, each lane the scalar result to the bit. */
    template <int shapeType>
    static void shapeRun (const float* in, float* out, size_t length, float gain, float runDrive) noexcept
    {
        size_t i = 0;
#if TARNWELL_HAS_SSE2
        if constexpr (shapesOnLanes (shapeType))
            for (; i + 4 <= length; i += 4)
                lanes4::store (out + i, shapeLanes<shapeType> (gain * lanes4::load (in + i), runDrive));
#endif
        for (; i < length; ++i)
            out[i] = shapeOf<shapeType> (gain * in[i], runDrive);
    }

    static constexpr bool shapesOnLanes (int type) noexcept
    {
        return type == (int) Type::warm || type == (int) Type::tube || type == (int) Type::acidClip
               || type == (int) Type::fuzz || type == (int) Type::transistor || type == (int) Type::rectifier;
    }

#if TARNWELL_HAS_SSE2
    /** shapeOf() on four lanes for the types shapesOnLanes() names: the same
        operations in the same order. */
    template <int type>
    static approx::Float4 shapeLanes (approx::Float4 d, float drive) noexcept
    {
        using approx::Float4;
        const auto tanh = [] (Float4 x) { return Float4 (fastTanh4 (x)); };
        if constexpr (type == (int) Type::warm)
            return tanh (0.92f * d);
        else if constexpr (type == (int) Type::tube)
            return 0.18f * tanh (0.58f * d - 0.1f) + 0.82f * tanh (0.92f * d + 0.14f);
        else if constexpr (type == (int) Type::acidClip)
            // std::clamp's selections; d is never NaN here (the input is finite).
            return tanh (1.62f * lanes4::min (lanes4::max (d, lanes4::broadcast (-1.18f)), lanes4::broadcast (1.08f)));
        else if constexpr (type == (int) Type::fuzz)
            return 0.9f * tanh (2.25f * d);
        else if constexpr (type == (int) Type::transistor)
            return 0.78f * tanh (1.35f * (d + 0.1f + 0.12f * drive)) + 0.22f * tanh (0.55f * d);
        else
            return tanh (1.25f * d * (0.58f + 0.72f * (0.62f + 0.38f * drive)));
    }
#endif

    bool isBypassed() const noexcept { return ! on || type == (int) Type::clean || drive < minActiveDrive; }

    /** After the shaper: the DC blocker, the tone low-pass, the mix and the level
        of one channel, from its finite input x and the shaped value s. */
    float finishSample (float x, float s, size_t ch) noexcept
    {
        return finishSample (x, s, dcInput[ch], dcOutput[ch], toneState[ch], { toneCoef, makeup, mix, level });
    }

    struct FinishSettings
    {
        float toneCoef, makeup, mix, level;
    };

    /** finishSample() on the given channel state and settings. */
    static float finishSample (float x, float s, float& dcIn, float& dcOut, float& tone,
                               const FinishSettings& settings) noexcept
    {
        const auto [toneCoef, makeup, mix, level] = settings;
        // DC blocker (pole 0.997, about 21 Hz at 44.1 kHz): the asymmetric types
        // leave an offset.
        const auto y = s - dcIn + 0.997f * dcOut;
        dcIn = s;
        dcOut = y;

        tone += (y - tone) * toneCoef;
        const auto w = tone;

        // The dry path is the unscaled input; the level scales dry and wet alike.
        return ((w * makeup - x) * mix + x) * level;
    }

    RestPoint channelStates() const noexcept
    {
        return { toneState[0], toneState[1], dcInput[0], dcInput[1], dcOutput[0], dcOutput[1] };
    }

    double sampleRate = 44100.0;
    bool on = true;
    float drive = 0.15f;
    float mix = 0.35f;
    float level = 1.0f;
    float makeup = 0.82f;
    float toneCoef = 0.2f;
    int type = (int) Type::warm;
    std::array<float, 2> toneState{};
    std::array<float, 2> dcInput{};
    std::array<float, 2> dcOutput{};
};

} // namespace tarnwell
