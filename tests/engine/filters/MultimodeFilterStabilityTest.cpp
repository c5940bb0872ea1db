#include "engine/SynthEngine.h"
#include "engine/filters/MultimodeFilter.h"

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "support/ReferenceFilter.h"

// The resonance loop reads the stage states of the previous sub-step. Near the
// top of the range that delay once made the loop ring on by itself: a whistle
// from silence, and one that never stopped after a note. These tests hold the
// filter to silence after its input ends, everywhere, and to its old response
// where the loop was already safe.
namespace tarnwell
{
namespace
{
    constexpr double twoPi = 6.283185307179586;
    const float silence = std::pow (10.0f, -90.0f / 20.0f); // -90 dBFS

    /** The filter-1 settings of a patch: the default one unless changed. */
    struct Patch
    {
        double sampleRate = 48000.0;
        int quality = 1;
        float cutoffHz = 1000.0f;
        float resonance = 0.0f;
        float drive = 0.12f;
        float character = 0.5f;
        float condition = 0.18f;
        float preDrive = 0.18f;

        std::string describe() const
        {
            std::ostringstream s;
            s << sampleRate << " Hz, quality " << quality << ", cutoff " << cutoffHz << ", resonance " << resonance
              << ", drive " << drive << ", character " << character;
            return s.str();
        }
    };

    std::unique_ptr<MultimodeFilter> makeFilter (const Patch& p)
    {
        auto f = std::make_unique<MultimodeFilter>();
        f->prepare (p.sampleRate);
        f->setOversampling (MultimodeFilter::oversamplingForQuality (p.quality));
        f->setDrive (p.drive);
        f->setCharacter (p.character);
        f->setCondition (p.condition);
        f->setParameters (p.cutoffHz, p.resonance);
        return f;
    }

    /** Peak output levels of a run that starts from silence: the input is only
        the pre-drive's offset at zero (what reaches the filter with no note),
        then a loud 110 Hz saw for 50 ms (a note), then the offset again. Each
        level is the peak over the last 50 ms before the note, and over the last
        50 ms of the run. */
    struct SilenceCheck
    {
        float beforeNote = 0.0f;
        float afterNote = 0.0f;
    };

    struct Schedule
    {
        double lead = 0.2; // seconds before the note
        double tail = 0.3; // seconds after it
    };

    /** Runs two patches of the same rate side by side (a left/right pair, which
        gives each the result it would have alone). */
    std::array<SilenceCheck, 2> runNoteAndSilence (const std::array<Patch, 2>& patches, Schedule schedule)
    {
        auto left = makeFilter (patches[0]);
        auto right = makeFilter (patches[1]);
        const auto rate = patches[0].sampleRate;
        const auto at = [rate] (double seconds) { return (int) (seconds * rate); };
        const int noteStart = at (schedule.lead), noteEnd = at (schedule.lead + 0.05);
        const int end = noteEnd + at (schedule.tail), window = at (0.05);
        std::array<SilenceCheck, 2> result;
        double phase = 0.0;

        for (int i = 0; i < end; ++i)
        {
            const auto note = i >= noteStart && i < noteEnd;
            const auto saw = (float) (2.0 * phase - 1.0);
            if (note)
            {
                phase += 110.0 / rate;
                phase -= std::floor (phase);
            }

            std::array<float, 2> y;
            for (size_t k = 0; k < 2; ++k)
                y[k] = SynthEngine::preDriveShape (patches[k].preDrive, patches[k].condition, note ? saw : 0.0f);

            left->setParameters (patches[0].cutoffHz, patches[0].resonance);
            right->setParameters (patches[1].cutoffHz, patches[1].resonance);
            MultimodeFilter::processChannels (*left, *right, y[0], y[1]);

            for (size_t k = 0; k < 2; ++k)
            {
                if (i >= noteStart - window && i < noteStart)
                    result[k].beforeNote = std::max (result[k].beforeNote, std::abs (y[k]));
                if (i >= end - window)
                    result[k].afterNote = std::max (result[k].afterNote, std::abs (y[k]));
            }
        }

        return result;
    }

    void expectSilenceAround (const std::array<Patch, 2>& patches, Schedule schedule)
    {
        const auto r = runNoteAndSilence (patches, schedule);
        for (size_t k = 0; k < 2; ++k)
        {
            EXPECT_LT (r[k].beforeNote, silence) << "sound without a note: " << patches[k].describe();
            EXPECT_LT (r[k].afterNote, silence)
                << "sound " << schedule.tail << " s after a note: " << patches[k].describe();
        }
    }

    /** Gain in dB of a small sine (the loop stays linear) once it has settled. */
    double toneGainDb (const Patch& p, double toneHz)
    {
        auto f = makeFilter (p);
        const auto samples = (int) (0.08 * p.sampleRate), from = samples - (int) (0.03 * p.sampleRate);
        double in = 0.0, out = 0.0;

        for (int i = 0; i < samples; ++i)
        {
            const auto x = 0.01f * (float) std::sin (twoPi * toneHz * i / p.sampleRate);
            const auto y = f->processChannel (x);
            if (i >= from)
            {
                in += (double) x * x;
                out += (double) y * y;
            }
        }

        return 10.0 * std::log10 (out / in);
    }

    struct Peak
    {
        double hz = 0.0, gainDb = -1000.0;
    };

    /** The loudest tone from 0.8 to 1.6 times the cutoff, in 1 % steps. */
    Peak resonantPeak (const Patch& p)
    {
        Peak best;
        for (double hz = 0.8 * p.cutoffHz; hz < 1.6 * p.cutoffHz && hz < 0.45 * p.sampleRate; hz *= 1.01)
            if (const auto g = toneGainDb (p, hz); g > best.gainDb)
                best = { hz, g };
        return best;
    }
} // namespace

//==============================================================================
TEST (MultimodeFilterStability, SilentWithoutANoteAndSoonAfterOneOverTheWholeRange)
{
    // The default patch's filter at every rate, quality, cutoff (20 kHz is held at
    // 0.38 x the rate) and resonance (the engine's tops out at 0.985): quiet
    // 0.2 s after it is switched on without a note, and 0.3 s after a note.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto quality : { 0, 1, 2 })
            for (const auto cutoff : { 2000.0f, 5000.0f, 8000.0f, 12000.0f, 16000.0f, 20000.0f })
                for (const auto& [resonanceA, resonanceB] : { std::pair (0.5f, 0.7f), std::pair (0.9f, 1.0f) })
                {
                    const Patch a{
                        .sampleRate = rate, .quality = quality, .cutoffHz = cutoff, .resonance = resonanceA
                    };
                    auto b = a;
                    b.resonance = resonanceB;
                    expectSilenceAround ({ a, b }, {});
                }
}

TEST (MultimodeFilterStability, FullDriveAndCharacterDieAwayAtAnyCutoff)
{
    // The steepest stages, which once rang at every cutoff from about 0.4 drive
    // up. Low cutoffs take longest: their slowest mode still loses 90 dB within
    // about two seconds.
    for (const auto quality : { 0, 1, 2 })
        for (const auto& [cutoffA, cutoffB] : { std::pair (60.0f, 1000.0f), std::pair (5000.0f, 20000.0f) })
        {
            const Patch a{ .sampleRate = 48000.0,
                           .quality = quality,
                           .cutoffHz = cutoffA,
                           .resonance = 1.0f,
                           .drive = 1.0f,
                           .character = 1.0f,
                           .preDrive = 1.0f };
            auto b = a;
            b.cutoffHz = cutoffB;
            expectSilenceAround ({ a, b }, { .lead = 2.5, .tail = 2.5 });
        }
}

TEST (MultimodeFilterStability, StableRangeRunsTheLadderAsBefore)
{
    // Where the loop always decayed, up to about 4 kHz at the default drive, the
    // feedback is not touched: the filter follows the plain ladder.
    struct Case
    {
        double rate;
        int quality;
        float cutoff, resonance;
    };
    const Case cases[] = {
        { 48000.0, 1, 200.0f, 0.985f },  { 48000.0, 1, 1000.0f, 0.985f }, { 48000.0, 1, 2500.0f, 0.985f },
        { 48000.0, 1, 4000.0f, 0.985f }, { 48000.0, 1, 4000.0f, 0.7f },   { 44100.0, 1, 3800.0f, 0.985f },
        { 96000.0, 2, 4800.0f, 0.985f }, { 44100.0, 0, 1000.0f, 0.985f }, { 44100.0, 0, 2500.0f, 0.9f },
    };

    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-0.8f, 0.8f);

    for (const auto& c : cases)
    {
        const Patch p{ .sampleRate = c.rate, .quality = c.quality, .cutoffHz = c.cutoff, .resonance = c.resonance };
        auto f = makeFilter (p);
        // The ladder as it ran before its loop was held back: the feedback
        // straight from the resonance and the cutoff.
        test::ReferenceFilter reference ({ .sampleRate = p.sampleRate,
                                           .oversampling = MultimodeFilter::oversamplingForQuality (p.quality),
                                           .drive = p.drive,
                                           .character = p.character,
                                           .condition = p.condition,
                                           .loop = test::ReferenceFilter::Loop::asSet });
        reference.setParameters (p.cutoffHz, p.resonance);
        EXPECT_EQ (f->getLoopFeedback(), f->getFeedback()) << p.describe();

        double worst = 0.0;
        for (int i = 0; i < 6000; ++i)
        {
            const auto x = noise (rng);
            worst = std::max (worst, std::abs (f->processSample (x) - reference.processSubStep (x)));
        }
        EXPECT_LT (worst, 1.0e-4) << p.describe();
    }
}

TEST (MultimodeFilterStability, LoopIsHeldBackOnlyWhereItWouldRing)
{
    // Normal quality at 48 kHz rang from about 4.8 kHz at full resonance and the
    // default drive. Above that the loop runs with less feedback than asked for,
    // and more so the higher the cutoff; a lower resonance needs less holding.
    auto f = makeFilter ({ .sampleRate = 48000.0, .quality = 1 });

    f->setParameters (3000.0f, 0.985f);
    EXPECT_EQ (f->getLoopFeedback(), f->getFeedback());

    f->setParameters (8000.0f, 0.985f);
    const auto at8k = f->getLoopFeedback();
    EXPECT_LT (at8k, 0.95f * f->getFeedback());

    f->setParameters (16000.0f, 0.985f);
    EXPECT_LT (f->getLoopFeedback(), at8k);

    f->setParameters (8000.0f, 0.3f);
    EXPECT_EQ (f->getLoopFeedback(), f->getFeedback());

    // More drive steepens the stages, so it needs holding lower down; the drive
    // takes effect on a repeat of the last setParameters() too.
    f->setParameters (1000.0f, 0.985f);
    EXPECT_EQ (f->getLoopFeedback(), f->getFeedback());
    f->setDrive (1.0f);
    f->setParameters (1000.0f, 0.985f);
    EXPECT_LT (f->getLoopFeedback(), f->getFeedback());
}

TEST (MultimodeFilterStability, ResonantPeakTracksTheCutoff)
{
    // The loop's phase turns through a half cycle a little above the corner of
    // stages 2-4 (stage 1 sits higher), so the peak lies at or a little above the
    // cutoff, and moves with it; also where the loop is held back (8 kHz).
    for (const auto resonance : { 0.9f, 0.985f })
    {
        const auto low = resonantPeak ({ .cutoffHz = 1000.0f, .resonance = resonance });
        const auto mid = resonantPeak ({ .cutoffHz = 4000.0f, .resonance = resonance });

        EXPECT_GE (low.hz, 1000.0) << resonance;
        EXPECT_LE (low.hz, 1300.0) << resonance;
        EXPECT_GE (mid.hz, 4000.0) << resonance;
        EXPECT_LE (mid.hz, 5200.0) << resonance;
        EXPECT_NEAR (mid.hz / low.hz, 4.0, 0.4) << resonance;
    }

    const Patch high{ .cutoffHz = 8000.0f, .resonance = 0.985f };
    const auto peak = resonantPeak (high);
    EXPECT_GE (peak.hz, 7200.0);
    EXPECT_LE (peak.hz, 10400.0);
    // Still a resonant peak, well above the pass band.
    EXPECT_GT (peak.gainDb - toneGainDb (high, 2000.0), 15.0);
}

} // namespace tarnwell
