// The gain ramps on their own: which values glide, and where each sample of a
// block stands however the block is cut into pieces.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "engine/BlockSettings.h"
#include "engine/voice/GainRamps.h"

namespace tarnwell
{
namespace
{
    // A fixed block of values that every case starts from. level[2] and fxMix[1] are zero, so a
    // case can glide a value away from zero or onto it.
    GainRamps::Values someValues()
    {
        GainRamps::Values v;
        v.level = { 1.0f, 0.5f, 0.0f, 0.25f };
        v.norm = 0.6f;
        v.finalGain = 0.84f;
        v.distortionMix = 0.3f;
        v.distortionLevel = 1.0f;
        v.dadorarLevel = { 0.7f, 0.2f };
        v.fxMix = { 0.5f, 0.0f, 0.1f, 0.9f };
        return v;
    }

    /** The positions of a block of total samples rendered in pieces of the given lengths. */
    std::vector<float> positions (GainRamps& ramps, int total, const std::vector<int>& pieces)
    {
        std::vector<float> all;
        // The pieces are placed in order on one ramps object, so each piece continues where the
        // last one stopped.
        for (const int length : pieces)
        {
            // -1 marks any sample that place leaves unwritten, so such a sample fails the
            // comparison.
            std::vector<float> ramp ((size_t) length, -1.0f);
            EXPECT_TRUE (ramps.place (ramp.data(), length));
            all.insert (all.end(), ramp.begin(), ramp.end());
        }
        EXPECT_EQ ((int) all.size(), total);
        return all;
    }
} // namespace

// With no previous block, start has nothing to glide from: from() holds the new values and no
// group moves. reset brings that state back, so a norm change from 0.6 to 0.1 across it still
// moves nothing.
TEST (GainRamps, FirstBlockAfterResetStartsAtItsOwnValues)
{
    GainRamps ramps;
    ramps.prepare (48000.0);
    auto target = someValues();
    ramps.start (target, 64);
    EXPECT_FALSE (ramps.moves().any());
    EXPECT_EQ (ramps.from().norm, 0.6f);

    target.norm = 0.1f;
    ramps.reset();
    ramps.start (target, 64);
    EXPECT_FALSE (ramps.moves().any()) << "a reset forgets the last block's values";
    float ramp[8];
    EXPECT_FALSE (ramps.place (ramp, 8));
}

TEST (GainRamps, OnlyTheGroupThatMovedGlides)
{
    struct Case
    {
        const char* name;
        void (*change) (GainRamps::Values&);
        GainRamps::Moves expected;
    };
    // Each case changes one field between two starts. Norm falls in the level group, and
    // distortion mix and distortion level share one group. The minus-zero case expects a change
    // from 0 to -0 to count as a move, which a float == would miss because it holds 0.0f == -0.0f.
    const Case cases[] = {
        { "level", [] (GainRamps::Values& v) { v.level[2] = 0.4f; }, { true, false, false, false, {} } },
        { "norm", [] (GainRamps::Values& v) { v.norm = 0.5f; }, { true, false, false, false, {} } },
        { "output", [] (GainRamps::Values& v) { v.finalGain = 0.5f; }, { false, true, false, false, {} } },
        { "distortion mix", [] (GainRamps::Values& v) { v.distortionMix = 1.0f; }, { false, false, true, false, {} } },
        { "distortion level",
          [] (GainRamps::Values& v) { v.distortionLevel = 2.0f; },
          { false, false, true, false, {} } },
        { "fx mix", [] (GainRamps::Values& v) { v.fxMix[3] = 0.0f; }, { false, false, false, true, {} } },
        { "layer 2",
          [] (GainRamps::Values& v) { v.dadorarLevel[1] = 0.0f; },
          { false, false, false, false, { false, true } } },
        { "minus zero", [] (GainRamps::Values& v) { v.level[2] = -0.0f; }, { true, false, false, false, {} } },
    };
    for (const auto& c : cases)
    {
        GainRamps ramps;
        ramps.start (someValues(), 32);
        auto next = someValues();
        c.change (next);
        ramps.start (next, 32);
        const auto& m = ramps.moves();
        EXPECT_EQ (m.levels, c.expected.levels) << c.name;
        EXPECT_EQ (m.output, c.expected.output) << c.name;
        EXPECT_EQ (m.distortion, c.expected.distortion) << c.name;
        EXPECT_EQ (m.fx, c.expected.fx) << c.name;
        EXPECT_EQ (m.dadorar, c.expected.dadorar) << c.name;
        EXPECT_TRUE (m.any()) << c.name;
    }
}

TEST (GainRamps, PositionsRunOverTheWholeBlockHoweverItIsCut)
{
    GainRamps ramps;
    auto values = someValues();
    ramps.start (values, 8);
    values.finalGain = 0.0f;
    ramps.start (values, 8);

    // Sample j of an 8-sample block stands at (j + 1) / 8, so the first sample is already at 0.125
    // and the last lands exactly on 1.
    const std::vector<float> expected = { 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f };
    EXPECT_EQ (positions (ramps, 8, { 8 }), expected);

    ramps.start (values, 8); // stands still now: nothing glides
    float ramp[8];
    EXPECT_FALSE (ramps.place (ramp, 8));

    values.finalGain = 1.0f;
    ramps.start (values, 8);
    // Cut into 3, 1 and 4 samples, the pieces still give the same eight positions.
    EXPECT_EQ (positions (ramps, 8, { 3, 1, 4 }), expected);
}

TEST (GainRamps, GlidesFromWhereTheLastBlockEnded)
{
    GainRamps ramps;
    auto values = someValues();
    ramps.start (values, 4);
    values.finalGain = 0.0f;
    values.fxMix[1] = 1.0f;
    ramps.start (values, 4);
    // The gain runs from the last block's 0.84 to 0: at 0.5 that is 0.84 + (0 - 0.84) x 0.5 =
    // 0.42, and at 1 it is exactly 0.
    EXPECT_FLOAT_EQ (ramps.finalGain (0.0f), 0.84f);
    EXPECT_FLOAT_EQ (ramps.finalGain (0.5f), 0.42f);
    EXPECT_EQ (ramps.finalGain (1.0f), 0.0f);
    EXPECT_FLOAT_EQ (ramps.fxMix (1, 0.25f), 0.25f);
    EXPECT_EQ (ramps.level (1, 0.5f), 0.5f) << "a level that stands still keeps its value";

    values.finalGain = 1.0f;
    ramps.start (values, 4);
    // from() now holds the second block's 0, not the first block's 0.84.
    EXPECT_EQ (ramps.from().finalGain, 0.0f) << "the next block starts where this one ended";
}

TEST (GainRamps, ValuesOnTheirWayFromZeroAreHeardForTheWholeBlock)
{
    BlockSettings s;
    // All four slots are on. Slot index 2 is routed to 0 and the others to 1, and only slot index
    // 3 is a post slot.
    for (size_t n = 0; n < 4; ++n)
    {
        s.fx[n].on = true;
        s.fxRoute[n] = n == 2 ? 0 : 1;
        s.postFx[n].on = n == 3;
    }
    GainRamps ramps;
    ramps.start (someValues(), 16); // levels 1, 0.5, 0, 0.25; mixes 0.5, 0, 0.1, 0.9
    auto silent = someValues();
    silent.level = {};
    silent.fxMix = {};
    ramps.start (silent, 16);

    std::array<bool, 4> heard{}, slots{};
    bool post = false;
    // heard is set for the levels 1, 0.5 and 0.25, which glide down from nonzero, but not for the
    // level that was already 0. slots is set for the mixes starting at 0.5 and 0.9. The 0.1 mix
    // also starts nonzero, but its slot is routed to 0.
    ramps.widen (heard, slots, post, s);
    EXPECT_EQ (heard, (std::array<bool, 4>{ true, true, false, true }));
    EXPECT_EQ (slots, (std::array<bool, 4>{ true, false, false, true })) << "slot 3 is routed nowhere";
    EXPECT_TRUE (post) << "post slot 4 starts mixed in";

    heard = { false, false, true, false };
    // From silent to silent nothing glides, so widen keeps what heard already holds and sets no
    // slot and no post.
    ramps.start (silent, 16);
    slots = {};
    post = false;
    ramps.widen (heard, slots, post, s);
    EXPECT_EQ (heard, (std::array<bool, 4>{ false, false, true, false })) << "what the settings hear stays heard";
    EXPECT_FALSE (post);
}

} // namespace tarnwell
