/*
 * Checks PitchGlide's two ways of reaching a note. A start without glide lands on the note at
 * once. A start with glide closes a set share of the remaining distance on each advance, a quarter
 * here for 0.25, and snaps onto the note once it is within 0.002.
 */
#include "engine/voice/PitchGlide.h"

#include <cmath>

#include <gtest/gtest.h>

namespace tarnwell
{
TEST (PitchGlide, JumpsOrGlidesByOnePoleAndSnapsAtTheEnd)
{
    PitchGlide glide;
    glide.reset();
    EXPECT_EQ (glide.advance(), 36.0f) << "rests on note 36";

    glide.start (48.0f, 0.25f, false);
    EXPECT_EQ (glide.getPitch(), 48.0f) << "a jump lands at once";

    glide.start (60.0f, 0.25f, true);
    double distance = 12.0;
    int samples = 0;
    while (glide.getPitch() != 60.0f && samples < 1000)
    {
        const float before = glide.getPitch();
        const float after = glide.advance();
        ++samples;
        distance *= 0.75; // each sample covers a quarter of what is left
        if (after != 60.0f)
            EXPECT_NEAR (60.0 - after, distance, 1e-3) << "sample " << samples;
        else
            EXPECT_LT (60.0f - (before + (60.0f - before) * 0.25f), 0.002f) << "snaps once within 0.002";
    }
    // 12 x 0.75^n < 0.002 first at n = ceil(ln(0.002 / 12) / ln(0.75)) = 31.
    EXPECT_EQ (samples, (int) std::ceil (std::log (0.002 / 12.0) / std::log (0.75)));
    // Once it has snapped, advance stays exactly on 60.
    EXPECT_EQ (glide.advance(), 60.0f);
}

} // namespace tarnwell
