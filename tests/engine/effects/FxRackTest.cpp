/*
 * Tests the effects rack: host tempo clamping, delay-line sizing and pass-through when the lines
 * are empty, program clamping, reset, the post chain's per-slot mix, and the behaviour of each
 * program family (delay, echo, reverb, phaser, modulation, filter, lo-fi), closing with a fuzz run
 * and a subnormal check. Each test builds its own FxRack and calls prepare before any audio,
 * because line lengths and timings come from the rate. The helpers feed one sample at a time
 * through processSlot or process. A slot's state carries over between calls, so two runs on one
 * rack continue the same tail unless reset is called in between. forEachStoredValue reads back
 * every float a slot keeps, so tests can check that state is cleared or has no subnormal values.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/effects/FxRack.h"

#if JUCE_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace tarnwell;

namespace
{
// Used as out-of-range knob, mix, tempo and input values, to show they never leave a non-finite
// result.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Returns a slot that is switched on and fully wet (mix 1). The tests' comments call paramA to
// paramD "A" to "D".
FxSlotSettings makeSettings (int program, float a = 0.5f, float b = 0.35f, float c = 0.55f, float d = 0.5f,
                             float mix = 1.0f)
{
    FxSlotSettings s;
    s.on = true;
    s.program = program;
    s.paramA = a;
    s.paramB = b;
    s.paramC = c;
    s.paramD = d;
    s.mix = mix;
    return s;
}

// juce::Random::nextFloat gives values in [0, 1), so 2x - 1 spans [-amplitude, amplitude). A fixed
// seed gives the same vector on every run, which lets two racks be compared sample for sample.
std::vector<float> noise (int count, int seed, float amplitude = 1.0f)
{
    juce::Random random (seed);
    std::vector<float> v ((size_t) count);
    for (auto& x : v)
        x = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return v;
}

// Two output channels, each the length of the left input.
struct Stereo
{
    std::vector<float> left, right;
};

/** Runs a mono or stereo input through one slot of a rack, returning the wet pairs. */
Stereo runSlot (FxRack& rack, const FxSlotSettings& settings, const std::vector<float>& inLeft,
                const std::vector<float>& inRight, double bpm = 120.0, int slot = 0)
{
    // The left input sets the length, so inRight must be at least as long. Each pair is processed
    // in place and the outputs are recorded. The slot is not reset here, so a second call
    // continues from the tail the first one left.
    Stereo out;
    out.left.resize (inLeft.size());
    out.right.resize (inLeft.size());
    for (size_t i = 0; i < inLeft.size(); ++i)
    {
        float l = inLeft[i], r = inRight[i];
        rack.processSlot (rack.getSlot (slot), settings, l, r, bpm);
        out.left[i] = l;
        out.right[i] = r;
    }
    return out;
}

// Mono form: the same samples go to both channels.
Stereo runSlot (FxRack& rack, const FxSlotSettings& settings, const std::vector<float>& in, double bpm = 120.0)
{
    return runSlot (rack, settings, in, in, bpm);
}

// count must be at least 1 because sample 0 is written unconditionally.
std::vector<float> impulse (int count, float amplitude)
{
    std::vector<float> v ((size_t) count, 0.0f);
    v[0] = amplitude;
    return v;
}

// Returns the index of the largest magnitude in [from, min (to, size)). A tie keeps the earlier
// index, and an empty range returns from itself.
size_t peakIndex (const std::vector<float>& v, size_t from, size_t to)
{
    size_t best = from;
    for (size_t i = from; i < std::min (to, v.size()); ++i)
        if (std::abs (v[i]) > std::abs (v[best]))
            best = i;
    return best;
}

// Categories are program / 10. The tests treat categories 0 to 4 and 9 as delay-line users, whose
// output must equal their input when the lines are empty.
bool isDelayLineCategory (int category) { return category <= 4 || category == 9; }

// Visits both delay lines, both all-pass buffers and the scalar states of every slot. Write index
// and hold counter are ints and are checked separately.
template <typename Fn>
void forEachStoredValue (const FxRack& rack, Fn&& fn)
{
    for (int s = 0; s < FxRack::numSlots; ++s)
    {
        const auto& slot = rack.getSlot (s);
        for (float x : slot.delayLeft)
            fn (x);
        for (float x : slot.delayRight)
            fn (x);
        for (float x : slot.allpassLeft)
            fn (x);
        for (float x : slot.allpassRight)
            fn (x);
        for (float x : { slot.toneLeft, slot.toneRight, slot.heldLeft, slot.heldRight, slot.lfoPhase })
            fn (x);
    }
}
} // namespace

//==============================================================================
TEST (FxTempo, FollowsTheHostClampedWith120ForNoTempo)
{
    struct Case
    {
        double host, expected;
        const char* what;
    };
    // A host value of 1 or less, or NaN, means "no tempo" and gives 120. Anything else is clamped
    // to 40..300, so 1.5 gives 40, not 120.
    const Case cases[] = {
        { 128.0, 128.0, "inside the range" },
        { 0.0, 120.0, "host reports no tempo" },
        { 1.0, 120.0, "1 counts as no tempo" },
        { -90.0, 120.0, "negative" },
        { std::numeric_limits<double>::quiet_NaN(), 120.0, "NaN" },
        { 1.5, 40.0, "just above 1 clamps to 40" },
        { 20.0, 40.0, "slow host" },
        { 1000.0, 300.0, "fast host" },
        { std::numeric_limits<double>::infinity(), 300.0, "infinite" },
    };
    // Exact comparison: every expected value is either a constant or the host value itself.
    for (const auto& c : cases)
        EXPECT_EQ (fxTempoFromHost (c.host), c.expected) << c.what;
}

//==============================================================================
TEST (FxRack, PrepareSizesTheDelayLinesFromTheRate)
{
    struct Case
    {
        double rate, expectedRate;
        size_t expectedLength;
        const char* what;
    };
    // Length is 4 seconds at the effective rate plus 16 samples. For example, 48000 x 4 + 16 =
    // 192016 and 8000 x 4 + 16 = 32016. Rates of 1 or below, and NaN, fall back to 8 kHz.
    const Case cases[] = {
        { 48000.0, 48000.0, 192016, "48 kHz" },
        { 44100.0, 44100.0, 176416, "44.1 kHz" },
        { 0.0, 8000.0, 32016, "rate 0 runs at 8 kHz" },
        { 1.0, 8000.0, 32016, "rate 1 runs at 8 kHz" },
        { std::numeric_limits<double>::quiet_NaN(), 8000.0, 32016, "NaN rate runs at 8 kHz" },
    };
    for (const auto& c : cases)
    {
        // Before prepare, the rack reports 44.1 kHz and holds no lines.
        auto rack = std::make_unique<FxRack>();
        EXPECT_EQ (rack->getSampleRate(), 44100.0);
        EXPECT_FALSE (rack->hasDelayLines()) << "no lines before prepare";
        rack->prepare (c.rate);
        EXPECT_EQ (rack->getSampleRate(), c.expectedRate) << c.what;
        for (int s = 0; s < FxRack::numSlots; ++s)
        {
            EXPECT_EQ (rack->getSlot (s).delayLeft.size(), c.expectedLength) << c.what;
            EXPECT_EQ (rack->getSlot (s).delayRight.size(), c.expectedLength) << c.what;
        }
    }
}

TEST (FxRack, LinesThatCannotBeHadPassAudioThrough)
{
    // Different left and right noise, so a swapped or mixed channel would show.
    const auto input = noise (512, 7), inputRight = noise (512, 8);

    // Never prepared; a rate whose 4-second line cannot be indexed: both leave the lines empty.
    FxRack unprepared;
    // Prepared first at 8 kHz so it really has lines. The oversized prepare must then leave it
    // with none, rather than keeping the old ones.
    FxRack tooLarge;
    tooLarge.prepare (8000.0);
    tooLarge.prepare (1.0e12);
    EXPECT_FALSE (tooLarge.hasDelayLines());

    for (auto* rack : { &unprepared, &tooLarge })
    {
        // Every program runs on empty lines, but only the delay-line categories have their output
        // compared.
        for (int program = 0; program < FxRack::numPrograms; ++program)
        {
            const auto settings = makeSettings (program, 0.7f, 0.9f, 0.3f, 0.8f);
            const auto out = runSlot (*rack, settings, input, inputRight);
            if (! isDelayLineCategory (program / 10))
                continue;
            EXPECT_EQ (out.left, input) << "program " << program << " passes its left input through";
            EXPECT_EQ (out.right, inputRight) << "program " << program << " passes its right input through";
        }

        // Through the post chain at full mix too.
        std::array<FxSlotSettings, 4> chain{ makeSettings (0), makeSettings (23), makeSettings (30),
                                             makeSettings (90) };
        // l and r carry opposite signs so each channel is checked on its own; the equality is
        // exact.
        for (float x : input)
        {
            float l = x, r = -x;
            rack->process (l, r, chain, 120.0);
            ASSERT_EQ (l, x);
            ASSERT_EQ (r, -x);
        }
    }
}

#if JUCE_LINUX
namespace
{
/** Caps the address space a little above what the process uses, so that the rack's 16 MB lines (a 1 MHz
    rate) run out of memory part-way through prepare. Returns 0 when the lines are left empty and the rack
    passes audio through, 1 otherwise; skips (0, with the reason on stderr) where no cap can be set. */
int outOfMemoryInPrepare()
{
    // The first field of /proc/self/statm is the process's total size in pages.
    long pages = 0;
    std::ifstream ("/proc/self/statm") >> pages;
    rlimit original{};
    // The comma expression prints the reason and then returns 0, so an environment that cannot be
    // measured counts as a pass.
    if (pages <= 0 || getrlimit (RLIMIT_AS, &original) != 0)
        return std::fprintf (stderr, "skipped: cannot read the address-space size\n"), 0;

    // Lines are allocated first, so the failing prepare below must also drop lines that already
    // exist.
    FxRack rack;
    rack.prepare (8000.0);
    if (! rack.hasDelayLines())
        return std::fprintf (stderr, "no delay lines at 8 kHz\n"), 1;

    // Address space in use, in bytes, plus 40 MB of headroom. That is less than the 1 MHz lines
    // together need, so allocation fails part-way.
    const auto used = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE);
    rlimit limited = original;
    limited.rlim_cur = used + (rlim_t) 40 * 1024 * 1024;
    // A soft limit that is already below the new cap must not be raised, so the test skips
    // instead.
    if (original.rlim_cur != RLIM_INFINITY && original.rlim_cur < limited.rlim_cur)
        return std::fprintf (stderr, "skipped: address space already limited\n"), 0;
    if (setrlimit (RLIMIT_AS, &limited) != 0)
        return std::fprintf (stderr, "skipped: cannot limit the address space\n"), 0;
    // The original limit is restored straight after prepare, so the checks below and the process
    // exit run with normal memory.
    rack.prepare (1.0e6);
    setrlimit (RLIMIT_AS, &original);

    // fprintf returns the number of characters written, which is positive, so each message adds
    // exactly 1 failure.
    int failures = 0;
    for (int s = 0; s < FxRack::numSlots; ++s)
        if (! rack.getSlot (s).delayLeft.empty() || ! rack.getSlot (s).delayRight.empty())
            failures += std::fprintf (stderr, "slot %d kept a line\n", s) > 0;

    const auto input = noise (256, 3);
    // A delay-line program at full knobs must hand back its input unchanged.
    if (runSlot (rack, makeSettings (25, 1.0f, 1.0f, 1.0f, 1.0f), input).left != input)
        failures += std::fprintf (stderr, "the empty rack does not pass audio through\n") > 0;

    // With the limit lifted, a new prepare must allocate again; the earlier failure must not
    // stick.
    rack.prepare (8000.0); // memory back: lines again
    if (! rack.hasDelayLines())
        failures += std::fprintf (stderr, "no delay lines after the memory came back\n") > 0;
    return failures == 0 ? 0 : 1;
}
} // namespace

TEST (FxRack, OutOfMemoryInPrepareLeavesTheLinesEmpty)
{
    // In a fresh process: whether the lines fit depends on how much free heap earlier tests left behind.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // EXPECT_EXIT runs the function in a child process. The "threadsafe" style re-executes the
    // test binary, so the child starts with a fresh heap. Its return value becomes the exit code,
    // which must be 0.
    EXPECT_EXIT (std::exit (outOfMemoryInPrepare()), ::testing::ExitedWithCode (0), "");
}
#endif

TEST (FxRack, ProgramIndexIsClamped)
{
    const auto input = noise (3000, 11);
    // A fresh rack per call, so the output depends only on the program number.
    const auto render = [&] (int program)
    {
        FxRack rack;
        rack.prepare (8000.0);
        return runSlot (rack, makeSettings (program, 0.6f, 0.7f, 0.4f, 0.9f), input).left;
    };

    // Out-of-range programs clamp to the nearest end. The two inequality checks show neighbouring
    // programs really differ, so the equalities are not trivially true.
    EXPECT_EQ (render (140), render (99)) << "140 plays \"Space / Acid Dimension\"";
    EXPECT_EQ (render (-3), render (0)) << "-3 plays \"Delay / Clean 1-8\"";
    EXPECT_NE (render (140), render (95)) << "the comparison tells programs apart";
    EXPECT_NE (render (-3), render (1)) << "the comparison tells programs apart";
}

TEST (FxRack, ResetClearsEveryTail)
{
    FxRack rack;
    rack.prepare (8000.0);
    // "Freeze", "Reverb / Infinite", "Phaser / Fast" and "LoFi / Sample Hold": every kind of state.
    const int programs[] = { 9, 28, 54, 84 };
    for (int s = 0; s < FxRack::numSlots; ++s)
        runSlot (rack, makeSettings (programs[s], 1.0f, 1.0f, 1.0f, 1.0f), noise (4000, s), noise (4000, s + 1), 120.0,
                 s);

    // After reset every stored value, write index and hold counter must be zero, while the lines
    // keep their prepared length.
    rack.reset();
    forEachStoredValue (rack, [] (float x) { ASSERT_EQ (x, 0.0f); });
    for (int s = 0; s < FxRack::numSlots; ++s)
    {
        EXPECT_EQ (rack.getSlot (s).writeIndex, 0);
        EXPECT_EQ (rack.getSlot (s).holdCounter, 0);
        EXPECT_EQ (rack.getSlot (s).delayLeft.size(), 32016u) << "reset keeps the lines";
    }
    // From here on the rack plays exactly like a fresh one.
    FxRack fresh;
    fresh.prepare (8000.0);
    const auto input = noise (2000, 99);
    for (int s = 0; s < FxRack::numSlots; ++s)
    {
        const auto settings = makeSettings (programs[s], 1.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_EQ (runSlot (rack, settings, input, input, 120.0, s).left,
                   runSlot (fresh, settings, input, input, 120.0, s).left)
            << "program " << programs[s] << " after reset";
    }
}

//==============================================================================
TEST (FxRack, PostChainBlendsEachSlotByItsMix)
{
    const auto input = noise (2000, 21);
    // Four distinct programs, so each slot's contribution to the chain differs.
    const std::array<FxSlotSettings, 4> programs{ makeSettings (83, 1.0f, 0.2f, 0.7f), makeSettings (60, 0.8f, 0.9f),
                                                  makeSettings (33, 0.4f, 0.6f, 0.5f, 0.7f),
                                                  makeSettings (53, 0.5f, 0.5f, 0.5f, 0.2f) };

    struct Case
    {
        std::array<float, 4> mix;
        std::array<bool, 4> on;
        const char* what;
    };
    // Mix is clamped above at 1. A slot runs only when mix is strictly above 1e-4, so exactly
    // 1e-4, 0, negative and NaN all skip it, since the comparison with NaN is false.
    const Case cases[] = {
        { { 1.0f, 1.0f, 1.0f, 1.0f }, { true, true, true, true }, "mix 1: each slot's output replaces the signal" },
        { { 0.5f, 0.5f, 0.5f, 0.5f }, { true, true, true, true }, "mix 0.5: average of dry and wet" },
        { { 0.3f, 0.0f, 0.8f, 1.0e-4f }, { true, true, true, true }, "mix 0 and 1e-4 skip a slot" },
        { { 1.0f, 0.7f, 0.6f, 0.25f }, { false, true, false, true }, "slots that are off are skipped" },
        { { 7.0f, notANumber, -1.0f, 0.4f },
          { true, true, true, true },
          "mix above 1 acts as 1; NaN and negative skip" },
    };

    for (const auto& c : cases)
    {
        // process runs on one rack and a hand-built chain of processSlot calls on another. Their
        // states stay apart, so each is compared from the same start.
        FxRack chain, reference;
        chain.prepare (8000.0);
        reference.prepare (8000.0);

        auto settings = programs;
        for (size_t s = 0; s < 4; ++s)
        {
            settings[s].mix = c.mix[s];
            settings[s].on = c.on[s];
        }

        for (float x : input)
        {
            // The right channel is half the left so the two stay distinguishable.
            float l = x, r = 0.5f * x;
            chain.process (l, r, settings, 120.0);

            // The same by hand: slot by slot, dry + (wet - dry) x clamp (mix, 0, 1).
            float el = x, er = 0.5f * x;
            for (size_t s = 0; s < 4; ++s)
            {
                // Skipped slots are never called here, matching a chain that leaves their state
                // untouched.
                if (! c.on[s] || ! (c.mix[s] > 1.0e-4f))
                    continue;
                const float m = std::min (c.mix[s], 1.0f);
                float wl = el, wr = er;
                reference.processSlot (reference.getSlot ((int) s), settings[s], wl, wr, 120.0);
                // Dry plus mix times the difference. For example, dry 0.2, wet 0.6 and mix 0.5
                // give 0.2 + 0.4 x 0.5 = 0.4.
                el += (wl - el) * m;
                er += (wr - er) * m;
            }
            ASSERT_NEAR (l, el, 1.0e-6f) << c.what;
            ASSERT_NEAR (r, er, 1.0e-6f) << c.what;
        }

        for (size_t s = 0; s < 4; ++s)
        {
            // Only lfoPhase is checked: it stays at its starting 0 if the slot never ran.
            const bool runs = c.on[s] && c.mix[s] > 1.0e-4f;
            if (! runs)
            {
                EXPECT_EQ (chain.getSlot ((int) s).lfoPhase, 0.0f) << c.what << ": a skipped slot keeps its state";
            }
        }
    }

    // A NaN on the way in never leaves a running slot.
    FxRack rack;
    rack.prepare (8000.0);
    auto settings = programs;
    for (int i = 0; i < 100; ++i)
    {
        // A NaN enters on the left at sample 10 and minus infinity on the right at sample 20. With
        // all four slots running, no output may be non-finite.
        float l = i == 10 ? notANumber : 0.1f, r = i == 20 ? -inf : 0.1f;
        rack.process (l, r, settings, 120.0);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << "sample " << i;
    }
}

//==============================================================================
TEST (FxRackDelay, EchoesAnImpulseAtTheSyncedTime)
{
    struct Case
    {
        int program;
        double bpm;
        float a;
        double rate, expectedMs;
        const char* what;
    };
    // The case labels show A scaling the synced time from 0.65 at A 0 to 1.35 at A 1, with 1 at A
    // 0.5. The tempo goes through the same clamping as fxTempoFromHost.
    const Case cases[] = {
        { 1, 120.0, 0.5f, 48000.0, 500.0, "Clean 1-4 at 120 BPM, A 0.5: one beat" },
        { 0, 120.0, 0.5f, 44100.0, 250.0, "Clean 1-8 at 120 BPM: half a beat" },
        { 2, 150.0, 1.0f, 8000.0, 135.0, "Clean 1-16 at 150 BPM, A 1: 0.25 x 400 ms x 1.35" },
        { 5, 100.0, 0.0f, 8000.0, 130.0, "Triplet at 100 BPM, A 0: 600 ms / 3 x 0.65" },
        { 3, 120.0, 0.5f, 8000.0, 375.0, "Dotted 1-8 (ping-pong) at 120 BPM" },
        { 1, 0.0, 0.5f, 8000.0, 500.0, "host tempo 0 plays at 120" },
        { 1, std::numeric_limits<double>::quiet_NaN(), 0.5f, 8000.0, 500.0, "NaN tempo plays at 120" },
        { 1, 1000.0, 0.5f, 8000.0, 200.0, "1000 BPM clamps to 300" },
        { 1, 20.0, 0.5f, 8000.0, 1500.0, "20 BPM clamps to 40" },
        // 4 beats at 40 BPM x 1.35 = 8.1 s: longer than the line, read length - 3 samples back.
        { 9, 40.0, 1.0f, 8000.0, (32016.0 - 3.0) / 8.0, "Freeze at 40 BPM is clamped to the line" },
    };

    for (const auto& c : cases)
    {
        FxRack rack;
        rack.prepare (c.rate);
        // Expected echo position in samples, for example 500 ms x 48000 = 24000.
        const auto expected = c.expectedMs * 0.001 * c.rate;
        // 40 % more than the expected time, plus 64 samples, leaves room for the echo and its
        // surroundings.
        const auto length = (int) (expected * 1.4) + 64;
        // C = 1 reads the line raw; D = 0.5 puts both channels at the same time; B = 0 for low feedback.
        const auto out = runSlot (rack, makeSettings (c.program, c.a, 0.0f, 1.0f, 0.5f), impulse (length, 0.5f), c.bpm);
        for (const auto* channel : { &out.left, &out.right })
        {
            // The search starts at sample 1, skipping sample 0 where the impulse enters.
            const auto peak = peakIndex (*channel, 1, channel->size());
            EXPECT_NEAR ((double) peak, expected, 1.0) << c.what;
            // An echo of more than 0.3 from a 0.5 impulse shows a real repeat, not a small leak.
            EXPECT_GT (std::abs ((*channel)[peak]), 0.3f) << c.what << ": the echo is there";
        }
    }
}

TEST (FxRackDelay, FreezeFeedbackIgnoresB)
{
    // Ratio of the second echo to the first of a small impulse (the soft saturation is
    // nearly linear there); C = 1 reads the line raw, so the ratio is the loop gain.
    struct Case
    {
        int program;
        float b, expectedGain;
        const char* what;
    };
    const Case cases[] = {
        { 9, 0.0f, 0.94f, "Freeze, B 0" },
        { 9, 1.0f, 0.94f, "Freeze, B 1" },
        { 1, 0.0f, 0.18f, "Clean 1-4, B 0" },
        { 1, 1.0f, 0.88f, "Clean 1-4, B 1" },
    };
    for (const auto& c : cases)
    {
        FxRack rack;
        rack.prepare (8000.0);
        // 120 BPM, A 0.5: Freeze repeats every 2 s (16000 samples), Clean 1-4 every 0.5 s.
        const size_t period = c.program == 9 ? 16000 : 4000;
        const auto out =
            runSlot (rack, makeSettings (c.program, 0.5f, c.b, 1.0f, 0.5f), impulse ((int) (2 * period + 10), 0.001f));
        // Each echo is searched for within a few samples of its expected position.
        const float first = out.left[peakIndex (out.left, period - 2, period + 3)];
        const float second = out.left[peakIndex (out.left, 2 * period - 2, 2 * period + 3)];
        // For Freeze the loop gain stays at 0.94 whatever B is. For Clean 1-4, B moves it from
        // 0.18 to 0.88.
        EXPECT_NEAR (second / first, c.expectedGain, 0.005f) << c.what;
    }
}

TEST (FxRackEcho, WowMovesTheEchoTimeByD)
{
    // Impulses every 0.5 s into "Tape Short" (A 0.5: about 284 ms); the centre of each echo is
    // found in its own window. D sets the wow depth, about +-1.6 ms (+-12.6 samples) at D = 1.
    constexpr double rate = 8000.0;
    // Nine impulses 0.5 s apart, each followed by a window long enough to find its echo.
    constexpr int spacing = 4000, count = 9;
    std::vector<float> input ((size_t) (spacing * count), 0.0f);
    for (int k = 0; k < count; ++k)
        input[(size_t) (k * spacing)] = 0.5f;

    const auto echoTimeRange = [&] (float d)
    {
        FxRack rack;
        rack.prepare (rate);
        const auto out = runSlot (rack, makeSettings (10, 0.5f, 0.0f, 1.0f, d), input);
        double lowest = 1.0e9, highest = -1.0e9;
        for (int k = 0; k < count; ++k)
        {
            double weighted = 0.0, total = 0.0;
            // The window runs 2000 to 3000 samples after each impulse, around the roughly 284 ms
            // (about 2272 samples) echo.
            for (int i = k * spacing + 2000; i < k * spacing + 3000; ++i)
            {
                weighted += (double) (i - k * spacing) * std::abs (out.left[(size_t) i]);
                total += std::abs (out.left[(size_t) i]);
            }
            // Centre of mass of the echo magnitude, in samples after its impulse. It moves with
            // the wow even when the peak sample does not.
            const double centre = weighted / total;
            lowest = std::min (lowest, centre);
            highest = std::max (highest, centre);
        }
        return highest - lowest;
    };

    // The spread of the nine centres must exceed 12 samples at D 1 and stay under 2 at D 0.
    EXPECT_GT (echoTimeRange (1.0f), 12.0) << "full wow swings the echo time";
    EXPECT_LT (echoTimeRange (0.0f), 2.0) << "no wow leaves it almost still";
}

//==============================================================================
TEST (FxRackReverb, TailDecaysAndStaysBoundedAtMaximumSettings)
{
    constexpr int rate = 8000;
    // Reverb variants are programs 20 to 29, each at every knob 1.
    for (int variant = 0; variant < 10; ++variant)
    {
        FxRack rack;
        rack.prepare (rate);
        // Half a second of noise, then silence up to 6 s.
        auto input = noise (rate / 2, 100 + variant, 0.9f);
        input.resize ((size_t) rate * 6, 0.0f);
        const auto out = runSlot (rack, makeSettings (20 + variant, 1.0f, 1.0f, 1.0f, 1.0f), input);

        float peak = 0.0f;
        for (size_t i = 0; i < out.left.size(); ++i)
            peak = std::max ({ peak, std::abs (out.left[i]), std::abs (out.right[i]) });
        // Even at maximum settings the tail never reaches 1.5 from a 0.9 input.
        EXPECT_LT (peak, 1.5f) << "variant " << variant;

        // Energy in one-second windows after the input stops: falling from window to window.
        std::vector<double> energy;
        // One-second windows starting at 1 s, the first beginning half a second after the input
        // stops.
        for (int w = 1; w < 6; ++w)
        {
            double e = 0.0;
            for (int i = w * rate; i < (w + 1) * rate; ++i)
                e += (double) out.left[(size_t) i] * out.left[(size_t) i];
            energy.push_back (e);
        }
        EXPECT_GT (energy[0], 1.0e-3) << "variant " << variant << " has a tail";
        for (size_t w = 1; w < energy.size(); ++w)
            EXPECT_LT (energy[w], energy[w - 1]) << "variant " << variant << ", second " << w + 1;
        // The tail must fall steadily and end below half its first second's energy. The first
        // window must hold enough energy to show there is a tail at all.
        EXPECT_LT (energy.back(), 0.5 * energy.front()) << "variant " << variant;
    }
}

//==============================================================================
TEST (FxRackPhaser, RunsTheStatedNumberOfAllPassStages)
{
    // The DC group delay of a chain of first-order all-passes is n (1 + h) / (1 - h) samples.
    // A 0 keeps the LFO at its start (u = 0, so h = 0.72 x 0.5 x (0.7 + 0.3) + 0.12 = 0.48),
    // C 1 gives unity gain, D 0.5 the same coefficient on both sides.
    constexpr double h = 0.48;
    struct Case
    {
        int variant, stages;
        const char* what;
    };
    const Case cases[] = {
        { 0, 2, "2 Stage" }, { 1, 3, "4 Stage" }, { 2, 4, "6 Stage" }, { 3, 5, "Slow" },
        { 4, 6, "Fast" },    { 5, 2, "Deep" },    { 9, 6, "Acid" },
    };
    for (const auto& c : cases)
    {
        FxRack rack;
        rack.prepare (48000.0);
        // The phaser programs are 50 + variant. The stage counts come from the case table, not
        // from the variant number.
        const auto out = runSlot (rack, makeSettings (50 + c.variant, 0.0f, 0.7f, 1.0f, 0.5f), impulse (600, 1.0f));
        double sum = 0.0, moment = 0.0;
        for (size_t t = 0; t < out.left.size(); ++t)
        {
            sum += out.left[t];
            moment += (double) t * out.left[t];
        }
        EXPECT_NEAR (sum, 1.0, 1.0e-3) << c.what << ": all-passes keep unity gain at DC";
        // Centre of mass of the impulse response equals the DC group delay. For 2 stages that is 2
        // x 1.48 / 0.52, about 5.69 samples.
        EXPECT_NEAR (moment / sum, c.stages * (1.0 + h) / (1.0 - h), 0.05) << c.what;
        // D 0.5 gives both sides the same coefficient, so the channels match exactly.
        EXPECT_EQ (out.left, out.right) << c.what;
    }
}

TEST (FxRackMod, AutoPanKeepsPowerAndDepthZeroIsUnity)
{
    FxRack rack;
    rack.prepare (8000.0);
    const std::vector<float> input (8000, 0.5f);

    // Auto-pan with full depth on a constant 0.5 input.
    const auto pan = runSlot (rack, makeSettings (61, 1.0f, 1.0f), input);
    float lowest = 1.0f, highest = 0.0f;
    for (size_t i = 0; i < input.size(); ++i)
    {
        // l² + r² equals 0.5², so the pan keeps power constant at every position.
        ASSERT_NEAR (pan.left[i] * pan.left[i] + pan.right[i] * pan.right[i], 0.25f, 1.0e-5f) << "sample " << i;
        lowest = std::min (lowest, pan.left[i]);
        highest = std::max (highest, pan.left[i]);
    }
    EXPECT_LT (lowest, 0.05f) << "full depth pans hard right";
    EXPECT_GT (highest, 0.45f) << "and hard left";

    // With depth B 0 these modulation variants hand back the input exactly, even on a rack that
    // has already run.
    for (int variant : { 0, 2, 3, 4, 5, 9 })
        EXPECT_EQ (runSlot (rack, makeSettings (60 + variant, 0.7f, 0.0f, 0.3f), input).left, input)
            << "variant " << variant << " at depth B = 0";
}

TEST (FxRackFilter, HighPassProgramsRemoveDcAndLowPassProgramsKeepIt)
{
    // The soft clipper works on the filtered signal: the low-pass state for the low-pass
    // programs, the input minus that state for "High Pass", "Resonant HP" and "Telephone".
    // DC 0.2 with C = 0 (drive 1): low-pass gives 0.2 / 1.2, high-pass gives 0.
    struct Case
    {
        int variant;
        float expectedDc;
        bool highPass;
    };
    const Case cases[] = { { 0, 0.2f / 1.2f, false }, { 1, 0.0f, true },        { 2, 0.2f / 1.2f, false },
                           { 6, 0.2f / 1.2f, false }, { 7, 0.0f, true },        { 8, 0.0f, true },
                           { 4, 0.2f / 1.2f, false }, { 9, 0.2f / 1.2f, false } };
    for (const auto& c : cases)
    {
        FxRack rack;
        rack.prepare (8000.0);
        // DC 0.2 through the filter programs 70 + variant; B 0.5, C 0.
        const auto dc =
            runSlot (rack, makeSettings (70 + c.variant, 1.0f, 0.5f, 0.0f), std::vector<float> (2000, 0.2f));
        EXPECT_NEAR (dc.left.back(), c.expectedDc, 1.0e-4f) << "variant " << c.variant;

        // Alternating +-0.2 (the Nyquist frequency): the one-pole state follows it at k / (2 - k)
        // = 0.27 (k = 0.422 at A 1), so a low-pass gives about 0.05 and a high-pass about 0.13.
        rack.reset();
        std::vector<float> nyquist (2000);
        for (size_t i = 0; i < nyquist.size(); ++i)
            nyquist[i] = (i % 2 == 0) ? 0.2f : -0.2f;
        // The thresholds sit either side of the expected levels: under 0.06 for a low-pass, above
        // 0.1 for a high-pass.
        const auto hf = runSlot (rack, makeSettings (70 + c.variant, 1.0f, 0.0f, 0.0f), nyquist);
        if (c.highPass)
        {
            EXPECT_GT (std::abs (hf.left.back()), 0.1f) << "variant " << c.variant;
        }
        else
        {
            EXPECT_LT (std::abs (hf.left.back()), 0.06f) << "variant " << c.variant;
        }
    }
}

//==============================================================================
TEST (FxRackLoFi, QuantisesToTheStatedBitDepth)
{
    // Constant input with B 0 (a new pair every sample), C 1 (fastest smoothing), D 0.5 (no offset):
    // the output settles on the quantised value.
    struct Case
    {
        int program;
        float a, input, expected;
        const char* what;
    };
    // At 2 bits, 0.3 rounds to 0.25 and 0.4 to 0.5, and a half step goes away from zero. At 15
    // bits, 0.3 x 32768 = 9830.4 rounds to 9830.
    const Case cases[] = {
        { 83, 1.0f, 0.3f, 0.25f, "6 Bit, A 1: 2 bits, steps of 1/4" },
        { 83, 1.0f, 0.4f, 0.5f, "2 bits: 0.4 rounds up" },
        { 83, 1.0f, 0.125f, 0.25f, "2 bits: a half step rounds away from zero" },
        { 83, 1.0f, -0.125f, -0.25f, "2 bits: a negative half step rounds away from zero" },
        { 80, 0.0f, 0.3f, 9830.0f / 32768.0f, "12 Bit, A 0: 15 bits, 0.3 x 32768 = 9830.4" },
        { 80, 0.0f, -0.3f, -9830.0f / 32768.0f, "15 bits, negative" },
    };
    for (const auto& c : cases)
    {
        FxRack rack;
        rack.prepare (8000.0);
        // 200 samples give the smoothing time to settle before the last sample is checked.
        const auto out =
            runSlot (rack, makeSettings (c.program, c.a, 0.0f, 1.0f, 0.5f), std::vector<float> (200, c.input));
        EXPECT_NEAR (out.left.back(), c.expected, 1.0e-7f) << c.what;
        EXPECT_NEAR (out.right.back(), c.expected, 1.0e-7f) << c.what;
    }
}

TEST (FxRackLoFi, TakesANewHeldPairEveryHoldInterval)
{
    struct Case
    {
        int variant;
        float b;
        int interval;
        const char* what;
    };
    // The labels give the hold rule. For example, B 0.5 on variant 4 gives 1 + floor (20 x 0.25) =
    // 6 samples.
    const Case cases[] = {
        { 0, 0.0f, 1, "B 0: every sample" },
        { 9, 1.0f, 31, "B 1, variant 9: every 31 samples" },
        { 4, 0.5f, 6, "B 0.5, variant 4: 1 + floor (20 x 0.25)" },
    };
    for (const auto& c : cases)
    {
        FxRack rack;
        rack.prepare (8000.0);
        // A reference to the slot, so heldLeft can be read between samples.
        auto& slot = rack.getSlot (0);
        const auto settings = makeSettings (80 + c.variant, 0.0f, c.b, 0.5f, 0.5f);
        std::vector<int> changes;
        float previous = slot.heldLeft;
        for (int i = 0; i < 400; ++i)
        {
            // Every input differs from the one before, so each new take changes heldLeft.
            float l = 0.001f * (float) (i + 1), r = l; // a rising ramp: every new pair differs
            rack.processSlot (slot, settings, l, r, 120.0);
            if (slot.heldLeft != previous)
                changes.push_back (i);
            previous = slot.heldLeft;
        }
        ASSERT_GT (changes.size(), 5u) << c.what;
        EXPECT_EQ (changes.front(), 0) << c.what << ": the first sample takes a pair";
        // Every gap between takes must equal the stated interval exactly.
        for (size_t k = 1; k < changes.size(); ++k)
            EXPECT_EQ (changes[k] - changes[k - 1], c.interval) << c.what;
    }
}

//==============================================================================
TEST (FxRackFuzz, AllProgramsStayFiniteAndBoundedAtExtremeKnobs)
{
    // Every program with every knob at 0, at 1, at random values and out of range (NaN,
    // infinity, negative, above 1), at odd tempi, on +-1 noise with bursts of NaN, infinity
    // and huge values. Nothing may go non-finite, and for ordinary input the output stays
    // within a few times the input level (Space adds a delayed copy to the dry mid, and
    // phaser peaks overshoot, so up to about twice the input is expected).
    juce::Random random (1234);
    struct Knobs
    {
        float a, b, c, d;
    };
    // Extremes, out-of-range values and three random sets.
    std::vector<Knobs> knobSets{ { 0, 0, 0, 0 },
                                 { 1, 1, 1, 1 },
                                 { 1, 0, 1, 0 },
                                 { 0, 1, 0, 1 },
                                 { notANumber, -inf, 5.0f, -3.0f },
                                 { inf, notANumber, -1.0f, 40.0f } };
    for (int i = 0; i < 3; ++i)
        knobSets.push_back ({ random.nextFloat(), random.nextFloat(), random.nextFloat(), random.nextFloat() });
    const double tempi[] = { 120.0, 0.0, std::numeric_limits<double>::quiet_NaN(), 1.0e9, 40.0, 300.0 };

    FxRack rack;
    rack.prepare (8000.0);
    const auto left = noise (3000, 42), right = noise (3000, 43);
    // Five programs past each end exercise the clamp as well.
    for (int program = -5; program < FxRack::numPrograms + 5; ++program)
    {
        for (size_t k = 0; k < knobSets.size(); ++k)
        {
            // Each knob set starts from rest, so a blow-up can be traced to its settings.
            rack.reset();
            const auto& knobs = knobSets[k];
            const auto settings = makeSettings (program, knobs.a, knobs.b, knobs.c, knobs.d);
            // The tempo rotates with program and knob set, so many combinations meet each odd
            // tempo.
            const double bpm = tempi[(size_t) (program + 5 + (int) k) % std::size (tempi)];
            float peak = 0.0f;
            for (size_t i = 0; i < left.size(); ++i)
            {
                float l = left[i], r = right[i];
                // A ten-sample burst cycling through NaN, both infinities and huge values.
                const bool burst = i >= 1000 && i < 1010;
                if (burst)
                {
                    const float wild[] = { notANumber, inf, -inf, 1.0e30f, -3.0e38f };
                    l = wild[i % 5];
                    r = wild[(i + 2) % 5];
                }
                rack.processSlot (rack.getSlot (0), settings, l, r, bpm);
                ASSERT_TRUE (std::isfinite (l) && std::isfinite (r))
                    << "program " << program << ", knobs " << k << ", sample " << i;
                // The peak skips the burst and the following 1000 samples, where the state is
                // still recovering.
                if (i < 1000 || i > 2000) // ordinary input (and long after the burst)
                    peak = std::max ({ peak, std::abs (l), std::abs (r) });
            }
            EXPECT_LT (peak, 4.0f) << "program " << program << ", knobs " << k;
        }
    }
}

TEST (FxRack, LongTailsLeaveNoSubnormalNumbers)
{
    // Decaying one-pole, all-pass and feedback states reach the subnormal range after a few
    // seconds of silence; on x86 without flush-to-zero they then cost a hundred times more.
    volatile float smallest = std::numeric_limits<float>::min();
    // volatile stops the compiler from folding the product; a zero result means the FPU flushes
    // subnormals, so the check would prove nothing.
    volatile float half = 0.5f;
    if (smallest * half == 0.0f)
        GTEST_SKIP() << "the FPU flushes subnormal numbers here";

    FxRack rack;
    rack.prepare (8000.0);
    for (int program = 0; program < FxRack::numPrograms; ++program)
    {
        rack.reset();
        const auto settings = makeSettings (program, 0.3f, 0.9f, 0.8f, 0.7f);
        // Excites the slot, then 80000 zero samples (10 s at 8 kHz) continue from that state,
        // because runSlot does not reset.
        runSlot (rack, settings, noise (2000, program));                              // excite
        const auto tail = runSlot (rack, settings, std::vector<float> (80000, 0.0f)); // 10 s of silence
        for (float x : tail.left)
            ASSERT_NE (std::fpclassify (x), FP_SUBNORMAL) << "program " << program << " output";
        // Stored state is checked too, since subnormals can sit in the buffers while the output
        // rounds to zero.
        forEachStoredValue (rack,
                            [&] (float x) { ASSERT_NE (std::fpclassify (x), FP_SUBNORMAL) << "program " << program; });
    }
}
