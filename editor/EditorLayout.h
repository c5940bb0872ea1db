#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <span>
#include <vector>

/** Geometry and painting of the editor's design canvas, as plain functions.
    Every rectangle is in design pixels of the 1180 x 820 canvas; the editor
    scales the result to the window with one transform. */
namespace tarnwell::layout
{
static constexpr int designWidth = 1180;
static constexpr int designHeight = 820;
static constexpr int knobWidth = 82;
static constexpr int knobHeight = 92;
static constexpr int captionHeight = 18;
static constexpr int resizerSize = 18;

/** Window scale: min (width / 1180, height / 820), in single precision. */
float scaleForWindow (int width, int height) noexcept;

/** x of the first knob of a centred row of n knobs 82 wide with the given gap:
    spanX + (spanWidth - 82 n - gap (n - 1)) / 2, truncated toward zero. */
int knobRowFirstX (int count, int spanX, int spanWidth, int gap) noexcept;

/** A knob and the caption label above it. */
struct KnobPair
{
    juce::Component* knob;
    juce::Component* caption;
};

/** Places the pairs in one centred row: caption (x, y - 18, 82, 18), knob (x, y, 82, 92). */
void layoutKnobRow (const std::vector<KnobPair>& pairs, int spanX, int spanWidth, int knobY, int gap);

/** One knob with its caption: caption (x, y - 18, 82, 18), knob (x, y, 82, 92). */
void layoutKnob (juce::Component& knob, juce::Component& caption, int x, int y);

/** Select button i (0..4) of the ENVELOPES and LFOs pages: (296 + 120 i, 145, 108, 30). */
juce::Rectangle<int> selectorButtonBounds (int index) noexcept;

/** Page button of a page 0..11 (clamped) in the row at y 62. */
juce::Rectangle<int> pageButtonBounds (int page) noexcept;

/** The corner resizer in window pixels: the bottom-right 18 x 18, never left of or above 0. */
juce::Rectangle<int> resizerBounds (int windowWidth, int windowHeight) noexcept;

//==============================================================================
namespace colours
{
    static constexpr juce::uint32 orange = 0xffff983d;
    static constexpr juce::uint32 blue = 0xff55c8ff;
    static constexpr juce::uint32 violet = 0xff9b7cff;
    static constexpr juce::uint32 green = 0xff5be0a8;
    static constexpr juce::uint32 dadorar1 = 0xffbb7cff;
    static constexpr juce::uint32 dadorar2 = 0xff6ee7d8;
    static constexpr juce::uint32 panelFill = 0xff151b22;
    static constexpr juce::uint32 panelOutline = 0xff29323d;
    static constexpr juce::uint32 backgroundTop = 0xff080b0f;
    static constexpr juce::uint32 backgroundBottom = 0xff171c23;
    static constexpr juce::uint32 caption = 0xffadb5bf;
} // namespace colours

/** One titled panel of a page. */
struct PanelSpec
{
    float x, y, width, height;
    const char* title;
    juce::uint32 accent;
};

/** The panels of a page (clamped to 0..11), in painting order. */
std::span<const PanelSpec> panelsForPage (int page) noexcept;

/** A rounded panel (radius 10) with its outline and its title centred at the top. */
void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title, juce::Colour accent);

/** Background gradient, the page's panels and its explanatory text, in design pixels. */
void paintPage (juce::Graphics& g, int page);
} // namespace tarnwell::layout
