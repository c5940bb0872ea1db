/*
 * Checks the pure layout arithmetic of the editor's 1180 px design canvas: where a knob row
 * starts, the window scale, the resize corner, the page and selector buttons, and each page's
 * panels. Every function takes plain numbers, so no editor is built.
 */
#include <gtest/gtest.h>

#include "editor/EditorLayout.h"

using namespace tarnwell::layout;

TEST (EditorLayout, KnobRowsAreCentredInTheirSpan)
{
    struct Case
    {
        int count, spanX, spanWidth, gap, firstX;
    };
    // (span width - 82 n - gap (n - 1)) / 2, truncated toward zero.
    const Case cases[] = { { 6, 20, 1140, 58, 199 }, { 10, 20, 1140, 24, 72 }, { 4, 40, 500, 28, 84 },
                           { 5, 585, 575, 12, 643 }, { 5, 20, 555, 12, 68 },   { 1, 0, 83, 0, 0 },
                           { 3, 10, 100, 10, -73 } }; // wider than its span: starts left of it
    // The first X is spanX plus the halved leftover. For six knobs with gap 58 in 1140 px, 1140 -
    // 492 - 290 = 358, half is 179, and 20 is added to give 199. One knob in 83 px leaves 1, which
    // halves to 0.
    for (const auto& c : cases)
        EXPECT_EQ (knobRowFirstX (c.count, c.spanX, c.spanWidth, c.gap), c.firstX) << c.count << " in " << c.spanWidth;
}

TEST (EditorLayout, ScaleIsTheSmallerRatio)
{
    // 885 / 1180 = 0.75. The 2360 x 820 case still expects 1.0, so the smaller ratio wins there.
    EXPECT_FLOAT_EQ (scaleForWindow (885, 615), 885.0f / 1180.0f);
    EXPECT_FLOAT_EQ (scaleForWindow (1770, 1230), 1770.0f / 1180.0f);
    EXPECT_FLOAT_EQ (scaleForWindow (1180, 900), 1.0f);
    EXPECT_FLOAT_EQ (scaleForWindow (2360, 820), 1.0f);
}

TEST (EditorLayout, ResizerSitsInTheCornerInWindowPixels)
{
    // The corner is 18 px square at width - 18, height - 18 (885 - 18 = 867), pinned to 0 when the
    // window is smaller.
    EXPECT_EQ (resizerBounds (885, 615), juce::Rectangle<int> (867, 597, 18, 18));
    EXPECT_EQ (resizerBounds (10, 5), juce::Rectangle<int> (0, 0, 18, 18));
}

TEST (EditorLayout, PageButtonsAndSelectorsDoNotOverlap)
{
    for (int page = 0; page < 11; ++page)
        EXPECT_LT (pageButtonBounds (page).getRight(), pageButtonBounds (page + 1).getX()) << page;
    EXPECT_EQ (pageButtonBounds (-1), pageButtonBounds (0));
    EXPECT_EQ (pageButtonBounds (11), juce::Rectangle<int> (955, 62, 100, 32));
    EXPECT_EQ (selectorButtonBounds (0), juce::Rectangle<int> (296, 145, 108, 30));
    // The fifth selector ends 296 px from the canvas's right edge, mirroring the first one's left
    // margin.
    EXPECT_EQ (selectorButtonBounds (4).getRight(), 1180 - 296);
}

TEST (EditorLayout, EveryPageHasPanelsInsideTheCanvas)
{
    for (int page = 0; page < 12; ++page)
    {
        const auto panels = panelsForPage (page);
        EXPECT_FALSE (panels.empty()) << page;
        for (const auto& p : panels)
        {
            EXPECT_GE (p.x, 20.0f);
            EXPECT_LE (p.x + p.width, 1160.0f) << p.title;
            EXPECT_LE (p.y + p.height, 780.0f) << p.title;
        }
    }
    EXPECT_STREQ (panelsForPage (4)[0].title, "DADORAR 2 // LIVE SAMPLE + GRANULAR MANIPULATION");
    EXPECT_EQ (panelsForPage (3)[2].accent, 0xffbb7cffu);
}
