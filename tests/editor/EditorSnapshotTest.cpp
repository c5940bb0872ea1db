// Writes a picture of every page into <build>/snapshots for a person to look at:
// all twelve pages at the design size, and PERFORMANCE at the smallest and the
// largest window.

#include <gtest/gtest.h>

#include "editor/EditorControlCatalog.h"
#include "editor/EditorTestAccess.h"
#include "editor/TarnwellAudioProcessorEditor.h"
#include "support/ViewTestSupport.h"

namespace
{
void snapshot (TarnwellAudioProcessorEditor& editor, const juce::String& name)
{
    const auto image = tarnwell::testing::paintToImage (editor);
    EXPECT_EQ (image.getWidth(), editor.getWidth());
    EXPECT_TRUE (tarnwell::testing::writeSnapshot (image, name)) << name;
}
} // namespace

TEST (EditorSnapshots, EveryPageAtDesignSizeAndPerformanceAtTheLimits)
{
    TarnwellAudioProcessor processor;
    auto editor = std::make_unique<TarnwellAudioProcessorEditor> (processor);
    TarnwellEditorTestAccess::dismissSplash (*editor);
    for (int page = 0; page < tarnwell::catalog::numPages; ++page)
    {
        editor->setPage (page);
        snapshot (*editor, "editor_page" + juce::String (page).paddedLeft ('0', 2) + "_"
                               + juce::String (tarnwell::catalog::pageButtonTexts[page])
                                     .replaceCharacters (" /-", "___")
                                     .removeCharacters ("_")
                                     .toLowerCase());
    }

    editor->setPage (0);
    editor->setSize (885, 615);
    snapshot (*editor, "editor_performance_885x615");
    editor->setSize (1770, 1230);
    snapshot (*editor, "editor_performance_1770x1230");
}
