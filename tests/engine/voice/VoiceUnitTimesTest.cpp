// The times and corners the voice units work out from their settings,
// measured on the units' own output.
#include <cmath>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/voice/AccentSweep.h"
#include "engine/voice/BodyFilter.h"
#include "engine/voice/CutoffFollowers.h"
#include "engine/voice/FilterMotion.h"

namespace tarnwell
{
namespace
{
    constexpr double rate = 48000.0;

    /** Seconds a one-pole stepping from `from` towards `to` takes to cover
        1 - 1/e of the way; step() runs one sample and returns the value. */
    double timeConstant (float from, float to, const std::function<float()>& step)
    {
        // This is the 1 - 1/e mark, about 63.2 % of the way: from 200 to 2000 it lies at 200 +
        // 1800 x 0.632, about 1338.
        const double mark = from + (to - from) * (1.0 - std::exp (-1.0));
        // Counts whole samples for up to one second and returns -1 if the mark is never reached,
        // which fails any case.
        for (int n = 1; n < (int) rate; ++n)
        {
            const float y = step();
            // A rise must cross the mark upwards and a fall must cross it downwards.
            if ((to > from && y >= mark) || (to < from && y <= mark))
                return n / rate;
        }
        return -1.0;
    }
} // namespace

TEST (VoiceUnitTimes, OnePolesReachTheirMarkInTheirTime)
{
    struct Case
    {
        const char* name;
        double seconds;
        std::function<double()> measure;
    };
    const auto sweep = [] (float resonance, float from, float to)
    {
        return [=]
        {
            AccentSweep unit;
            unit.prepare (rate);
            unit.setResonance (resonance);
            for (int n = 0; n < 10 * (int) rate; ++n) // ten seconds: settled on from
                unit.advance (from);
            // The measurement starts from the value the sweep settled on, not from the requested
            // from.
            return timeConstant (unit.getValue(), to, [&] { return unit.advance (to); });
        };
    };
    const auto follower = [] (bool second, float from, float to)
    {
        return [=]
        {
            CutoffFollowers unit;
            unit.prepare (rate);
            (void) (second ? unit.follow2 (from) : unit.follow1 (from)); // starts on its target
            return timeConstant (from, to, [&] { return second ? unit.follow2 (to) : unit.follow1 (to); });
        };
    };
    // The sweep rises in 3.5 ms and falls in 110 ms at resonance 0, and resonance 1 lengthens
    // both. Cutoff 1 rises in 1.4 ms and falls in 0.65 ms, while cutoff 2 takes 1 ms either way.
    const Case cases[] = {
        { "sweep rises, resonance 0", 0.0035, sweep (0.0f, 0.0f, 1.0f) },
        { "sweep rises, resonance 1", 0.0555, sweep (1.0f, 0.0f, 1.0f) },
        { "sweep falls, resonance 0", 0.11, sweep (0.0f, 1.0f, 0.0f) },
        { "sweep falls, resonance 1", 0.23, sweep (1.0f, 1.0f, 0.0f) },
        { "cutoff 1 rises", 0.0014, follower (false, 200.0f, 2000.0f) },
        { "cutoff 1 falls", 0.00065, follower (false, 2000.0f, 200.0f) },
        { "cutoff 2 rises", 0.001, follower (true, 200.0f, 2000.0f) },
        { "cutoff 2 falls", 0.001, follower (true, 2000.0f, 200.0f) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.measure(), c.seconds, 1.5 / rate) << c.name;
}

TEST (VoiceUnitTimes, BodyCornerFollowsTheBodyControl)
{
    // A one-pole low-pass is 3 dB down at its corner: 105 Hz at body 0, 220 Hz at 1.
    const auto gainAt = [] (float bodyControl, double hz)
    {
        BodyFilter body;
        body.prepare (rate);
        body.setBody (bodyControl);
        double peak = 0.0;
        for (int n = 0; n < (int) rate; ++n)
        {
            const float x = (float) std::sin (2.0 * std::numbers::pi * hz * n / rate);
            float l = 0.0f, r = 0.0f;
            body.process (&x, &x, &l, &r, 1);
            // The peak is read only in the second half-second, once the filter has settled.
            if (n > (int) rate / 2)
                peak = std::max (peak, (double) std::abs (l));
        }
        return peak;
    };
    const double halfPower = std::sqrt (0.5);
    EXPECT_NEAR (gainAt (0.0f, 105.0), halfPower, 0.01);
    EXPECT_NEAR (gainAt (1.0f, 220.0), halfPower, 0.01);
    // At body 1 the corner is 220 Hz, so 105 Hz sits at about 0.477 of it. A one-pole there passes
    // 1 / sqrt (1 + 0.477^2), about 0.90.
    EXPECT_GT (gainAt (1.0f, 105.0), 0.85) << "a wider body passes 105 Hz";
}

TEST (VoiceUnitTimes, MotionCyclesAtItsNoteLengthOfTheTempo)
{
    struct Case
    {
        double bpm;
        int rateChoice;
        double cycleSeconds;
    };
    // At 120 BPM a beat lasts 0.5 s; the choices' periods are 8, 4, 2, 1, 1.5 and 0.5 beats.
    const Case cases[] = { { 120.0, 0, 4.0 },  { 120.0, 1, 2.0 }, { 120.0, 3, 0.5 },
                           { 120.0, 4, 0.75 }, { 60.0, 5, 0.5 },  { 240.0, 2, 0.5 } };
    // The period is beats x 60 / BPM. Choice 4 at 120 BPM gives 1.5 x 0.5 = 0.75 s, choice 5 at 60
    // BPM gives 0.5 x 1 = 0.5 s, and choice 2 at 240 BPM gives 2 x 0.25 = 0.5 s.
    for (const auto& c : cases)
    {
        FilterMotion motion;
        motion.prepare (rate);
        motion.set (c.bpm, c.rateChoice, 0.5f, 0.0f, MotionShape::sawUp, MotionTarget::filter1);
        // A quarter of the cycle in samples: for choice 0 at 120 BPM that is 4 s x 48000 / 4 =
        // 48000 steps, after which the phase should stand at 0.25.
        const int quarter = (int) std::lround (c.cycleSeconds * rate / 4.0);
        for (int n = 0; n < quarter; ++n)
            motion.advancePhase();
        EXPECT_NEAR (motion.getPhase(), 0.25, 1e-3) << c.bpm << " BPM, choice " << c.rateChoice;
    }
}

} // namespace tarnwell
