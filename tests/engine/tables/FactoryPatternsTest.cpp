/*
 * Checks the factory pattern tables, where each factoryPatterns entry names one run of
 * factoryPatternEvents through firstEvent and numEvents. The first test shows the runs lie back to
 * back in pattern order and cover the event table exactly. The other tests check each event's
 * step, note, length, velocity and accent against fixed sets, ranges and sample rows.
 */
#include "engine/tables/FactoryPatterns.h"

#include <set>

#include <gtest/gtest.h>

namespace tarnwell
{
TEST (FactoryPatterns, IndexCoversTheEventTableInOrder)
{
    // Each first event is the sum of the counts before it: 0 + 64 = 64, then 64 + 50 = 114. The
    // last run ends at 1016 + 64 = 1080, the size of the event table.
    const int firstEvents[] = { 0,   64,  114, 162, 200, 264, 308, 372, 436, 492,
                                556, 620, 672, 728, 780, 812, 856, 920, 972, 1016 };
    const int counts[] = { 64, 50, 48, 38, 64, 44, 64, 64, 56, 64, 64, 52, 56, 52, 32, 44, 64, 52, 44, 64 };

    int next = 0;
    for (int p = 0; p < numFactoryPatterns; ++p)
    {
        EXPECT_EQ (factoryPatterns[p].firstEvent, firstEvents[p]) << p;
        EXPECT_EQ (factoryPatterns[p].numEvents, counts[p]) << p;
        EXPECT_EQ (factoryPatterns[p].firstEvent, next) << "pattern " << p << " follows the previous one";
        next = factoryPatterns[p].firstEvent + factoryPatterns[p].numEvents;
    }
    EXPECT_EQ (next, numFactoryPatternEvents);
    EXPECT_EQ (numFactoryPatternEvents, 1080);
}

TEST (FactoryPatterns, EventsKeepTheSetsRanges)
{
    // Event lengths may only take these fourteen values, and the final comparison requires each
    // one to appear somewhere.
    const std::set<int> allowedLengths{ 50, 54, 67, 75, 79, 92, 100, 150, 154, 167, 175, 179, 192, 267 };
    std::set<int> usedLengths;
    // Starting lowest at 127 and highest at 0 lets the first event set both.
    int lowest = 127, highest = 0;

    for (int p = 0; p < numFactoryPatterns; ++p)
    {
        const auto& entry = factoryPatterns[p];
        // previousStep restarts at -1 for each pattern. Steps must rise strictly within a pattern,
        // which also rules out two events on one step, but may start over in the next pattern.
        int previousStep = -1, accents = 0;
        for (int e = entry.firstEvent; e < entry.firstEvent + entry.numEvents; ++e)
        {
            const auto& event = factoryPatternEvents[e];
            EXPECT_LE (event.step, 63) << "event " << e;
            EXPECT_GT ((int) event.step, previousStep) << "event " << e << " is sorted by step";
            previousStep = event.step;

            EXPECT_TRUE (event.note >= 40 && event.note <= 77) << "event " << e << " note " << (int) event.note;
            EXPECT_EQ (allowedLengths.count (event.length), 1u) << "event " << e << " length " << event.length;
            EXPECT_TRUE (event.velocity == 100 || event.velocity == 96) << "event " << e;
            accents += event.accent != 0 ? 1 : 0;

            usedLengths.insert (event.length);
            lowest = std::min (lowest, (int) event.note);
            highest = std::max (highest, (int) event.note);
        }
        EXPECT_EQ (accents, p == 3 ? 22 : 0) << "only pattern 3 is accented, on 22 of its 38 events";
    }

    EXPECT_EQ (usedLengths, allowedLengths) << "every length of the set is used";
    EXPECT_EQ (lowest, 40);
    EXPECT_EQ (highest, 77);
}

TEST (FactoryPatterns, TellingRowsMatch)
{
    struct Row
    {
        int pattern, index, step, note, length, accent;
    };
    const Row rows[] = {
        { 0, 0, 0, 58, 75, 0 },   { 0, 1, 1, 58, 75, 0 },   { 0, 2, 2, 70, 75, 0 },   { 0, 3, 3, 70, 75, 0 },
        { 3, 0, 0, 53, 267, 1 },  { 3, 1, 3, 65, 167, 1 },  { 3, 2, 5, 53, 67, 0 },   { 3, 3, 6, 53, 267, 1 },
        { 14, 0, 0, 50, 192, 0 }, { 14, 1, 2, 62, 192, 0 }, { 14, 2, 4, 50, 192, 0 }, { 14, 3, 6, 48, 192, 0 },
    };
    for (const auto& r : rows)
    {
        // Rows address events by pattern and index within it, through the pattern's firstEvent.
        const auto& event = factoryPatternEvents[factoryPatterns[r.pattern].firstEvent + r.index];
        EXPECT_EQ (event.step, r.step) << r.pattern << "/" << r.index;
        EXPECT_EQ (event.note, r.note) << r.pattern << "/" << r.index;
        EXPECT_EQ (event.length, r.length) << r.pattern << "/" << r.index;
        EXPECT_EQ (event.accent, r.accent) << r.pattern << "/" << r.index;
    }

    // Pattern 0 starts at event 0 and has 64 events, so events 0 to 63 are its own, one per step.
    for (int e = 0; e < 64; ++e)
    {
        EXPECT_EQ (factoryPatternEvents[e].step, e) << "pattern 0 has one event per step";
        EXPECT_EQ (factoryPatternEvents[e].length, 75) << e;
    }
}

} // namespace tarnwell
