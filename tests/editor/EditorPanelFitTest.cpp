// Every control of a page sits inside one of the page's panels, clear of the
// panel's outline, so that no control straddles two panels or hangs over an edge.

#include <gtest/gtest.h>

#include <memory>

#include "editor/EditorControlCatalog.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTestAccess.h"
#include "support/ProcessorHarness.h"

using namespace tarnwell::catalog;
using Access = TarnwellEditorTestAccess;

namespace
{
/** The panel's inside: its outline is a 1 px line centred on the panel's edge, so a control that
    keeps a pixel from each edge does not cover it. */
juce::Rectangle<int> insideOf (const tarnwell::layout::PanelSpec& panel)
{
    return juce::Rectangle<float> (panel.x, panel.y, panel.width, panel.height).toNearestInt().reduced (1);
}

class EditorPanelFit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = std::make_unique<TarnwellAudioProcessorEditor> (*h.processor);
        Access::dismissSplash (*editor);
    }

    /** The page's own controls and views: what is shown below the top bar and the page buttons. */
    std::vector<juce::Component*> pageControls()
    {
        std::vector<juce::Component*> shown;
        for (auto* c : editor->getChildren())
            if (c->isVisible() && c->getY() >= 100 && c != Access::resizer (*editor)
                && c != &Access::tooltipWindow (*editor))
                shown.push_back (c);
        return shown;
    }

    tarnwell::test::ProcessorHarness h;
    std::unique_ptr<TarnwellAudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorPanelFit, EveryControlLiesInsideOneOfItsPagesPanels)
{
    for (int page = 0; page < numPages; ++page)
    {
        editor->setPage (page);
        const auto controls = pageControls();
        EXPECT_FALSE (controls.empty()) << pageButtonTexts[page];

        for (auto* c : controls)
        {
            bool inside = false;
            for (const auto& panel : tarnwell::layout::panelsForPage (page))
                inside = inside || insideOf (panel).contains (c->getBounds());

            EXPECT_TRUE (inside) << pageButtonTexts[page] << ": " << c->getName() << " " << c->getBounds().toString();
        }
    }
}

TEST_F (EditorPanelFit, ControlsMovedOffThePanelEdges)
{
    // The smallest shifts that clear the outlines: the two inner lane buttons sideways off the border
    // between the upper panels, SEQ ON and PLAY MODE up from the panels' bottom edge (y 286), the
    // DADORAR button row up from its panel's bottom edge (y 394).
    struct Case
    {
        int page;
        juce::Component* control;
        juce::Rectangle<int> bounds;
    };
    auto& e = *editor;
    const Case cases[] = {
        { sequencerPage, &Access::seqOscButton (e, 0), { 272, 136, 150, 28 } },
        { sequencerPage, &Access::seqOscButton (e, 1), { 429, 136, 150, 28 } },
        { sequencerPage, &Access::seqOscButton (e, 2), { 601, 136, 150, 28 } },
        { sequencerPage, &Access::seqOscButton (e, 3), { 758, 136, 150, 28 } },
        { sequencerPage, &Access::toggle (e, seqOnToggle), { 834, 257, 92, 28 } },
        { sequencerPage, &Access::box (e, playModeBox), { 344, 257, 86, 28 } },
        { dadorar1Page, &Access::dadorarLayer (e, 0).loadButton, { 162, 365, 104, 28 } },
        { dadorar1Page, &Access::dadorarLayer (e, 0).toggles[6], { 918, 365, 100, 28 } },
        { dadorar2Page, &Access::dadorarLayer (e, 1).toggles[0], { 278, 365, 108, 28 } },
    };
    for (const auto& c : cases)
    {
        editor->setPage (c.page);
        EXPECT_EQ (c.control->getBounds(), c.bounds) << pageButtonTexts[c.page];
    }
}
