// Layout and painting of the 1180 x 820 design canvas: first the plain
// geometry and painting functions, then the window's own scale, paint and
// layout of each page, which place its controls with them.

#include "editor/EditorLayout.h"

#include "editor/TarnwellAudioProcessorEditor.h"

namespace tarnwell::layout
{
// Taking the smaller ratio keeps the whole canvas inside the window. For example, 1770 x 820 gives
// min (1.5, 1.0) = 1.0, leaving a band on the right, and 590 x 820 gives 0.5. A zero width or
// height gives a scale of 0.
float scaleForWindow (int width, int height) noexcept
{
    return juce::jmin ((float) width / (float) designWidth, (float) height / (float) designHeight);
}

// Worked example: six knobs with a 58 gap in the span 20..1160 take 6 * 82 + 5 * 58 = 782 px, so
// the first x is 20 + (1140 - 782) / 2 = 199.
int knobRowFirstX (int count, int spanX, int spanWidth, int gap) noexcept
{
    // C++ integer division truncates toward zero, also for a row wider than its span.
    return spanX + (spanWidth - knobWidth * count - gap * (count - 1)) / 2;
}

// Each pair's pointers are dereferenced, so both must point at live components. Knobs step right
// by knobWidth + gap from the first x.
void layoutKnobRow (const std::vector<KnobPair>& pairs, int spanX, int spanWidth, int knobY, int gap)
{
    // With count 0 the formula would still return a position, so an empty row returns before it
    // and places nothing.
    if (pairs.empty())
        return;
    int x = knobRowFirstX ((int) pairs.size(), spanX, spanWidth, gap);
    for (const auto& pair : pairs)
    {
        layoutKnob (*pair.knob, *pair.caption, x, knobY);
        // With the 58 gap, the knobs of the example row start at 199, 339, 479 and so on, 140
        // apart.
        x += knobWidth + gap;
    }
}

// y is both the knob's top and the caption's bottom, so the caption touches the knob. A y below 18
// puts the caption above the canvas top.
void layoutKnob (juce::Component& knob, juce::Component& caption, int x, int y)
{
    caption.setBounds (x, y - captionHeight, knobWidth, captionHeight);
    knob.setBounds (x, y, knobWidth, knobHeight);
}

// The index is not clamped, so values outside 0..4 give rectangles outside the centred row.
juce::Rectangle<int> selectorButtonBounds (int index) noexcept
{
    // Five 108-wide buttons 120 apart, centred: (1180 - 588) / 2 = 296.
    return { 296 + 120 * index, 145, 108, 30 };
}

// xs and widths are parallel tables indexed by the clamped page. Any page below 0 gets the first
// button and any page above 11 gets the last.
juce::Rectangle<int> pageButtonBounds (int page) noexcept
{
    // For example, page 0 spans x 124..208 and page 11 spans x 955..1055.
    static constexpr int xs[12] = { 124, 211, 282, 353, 438, 523, 588, 669, 748, 799, 884, 955 };
    static constexpr int widths[12] = { 84, 68, 68, 82, 82, 62, 78, 76, 48, 82, 68, 100 };
    const int p = juce::jlimit (0, 11, page);
    return { xs[p], 62, widths[p], 32 };
}

// These bounds are used with no scale transform. For a window narrower or shorter than 18, jmax
// pins the corner at 0 rather than at a negative position.
juce::Rectangle<int> resizerBounds (int windowWidth, int windowHeight) noexcept
{
    return { juce::jmax (windowWidth - resizerSize, 0), juce::jmax (windowHeight - resizerSize, 0), resizerSize,
             resizerSize };
}

//==============================================================================
namespace
{
    using namespace colours;

    // clang-format off
    constexpr PanelSpec performancePanels[] = {
        { 20, 112, 1140, 322, "PERFORMANCE // PRIMARY SOUND SHAPING", orange },
        { 20, 446, 1140, 334, "CIRCUIT CALIBRATION + PERFORMANCE MACROS", orange } };
    // Every page's panel set is kept inside x 20..1160 and y 112..780, which leaves a 20 px margin
    // at the sides and 40 px at the bottom of the 1180 x 820 canvas. The layout functions below
    // place their controls inside these same rectangles.
    constexpr PanelSpec osc12Panels[] = {
        { 20, 112, 1140, 220, "OSCILLATOR A / WAVETABLE", orange },
        { 20, 344, 1140, 220, "OSCILLATOR B / WAVETABLE", blue },
        { 20, 576, 555, 204, "OSC 1 TUNING / UNISON 0-12 / MIDI GLIDE", orange },
        { 585, 576, 575, 204, "OSC 2 TUNING / UNISON 0-12 / MIDI GLIDE", blue } };
    // The two lower panels span x 20..575 and 585..1160, leaving a 10 px gap. layoutOscillatorPage
    // uses these spans for its tuning rows.
    constexpr PanelSpec osc34Panels[] = {
        { 20, 112, 1140, 220, "OSCILLATOR C / WAVETABLE", violet },
        { 20, 344, 1140, 220, "OSCILLATOR D / WAVETABLE", green },
        { 20, 576, 555, 204, "OSC 3 TUNING / UNISON 0-12 / MIDI GLIDE", violet },
        { 585, 576, 575, 204, "OSC 4 TUNING / UNISON 0-12 / MIDI GLIDE", green } };
    // The upper panel ends at y 394 and the middle one covers 406..580. layoutDadorarPage places
    // its button row and knob rows against these edges.
    constexpr PanelSpec dadorar1Panels[] = {
        { 20, 112, 1140, 282, "DADORAR 1 // LIVE SAMPLE + GRANULAR MANIPULATION", dadorar1 },
        { 20, 406, 1140, 174, "PLAYBACK / PITCH / POSITION / ENVELOPE", dadorar1 },
        { 20, 592, 1140, 188, "GRANULAR CLOUD // SIZE / DENSITY / SPRAY / PITCH / STEREO", dadorar1 } };
    constexpr PanelSpec dadorar2Panels[] = {
        { 20, 112, 1140, 282, "DADORAR 2 // LIVE SAMPLE + GRANULAR MANIPULATION", dadorar2 },
        { 20, 406, 1140, 174, "PLAYBACK / PITCH / POSITION / ENVELOPE", dadorar2 },
        { 20, 592, 1140, 188, "GRANULAR CLOUD // SIZE / DENSITY / SPRAY / PITCH / STEREO", dadorar2 } };
    constexpr PanelSpec filterPanels[] = {
        { 20, 112, 1140, 304, "FILTER 1 // TONE / DRIVE / BODY", orange },
        { 20, 428, 1140, 352, "FILTER 2 // SERIAL OR PARALLEL PERFORMANCE FILTER", blue } };
    constexpr PanelSpec filterModPanels[] = {
        { 20, 112, 1140, 250, "FILTER MOTION // TEMPO-SYNCED MODULATION", blue },
        { 20, 374, 1140, 406, "ACCENT ROUTING // FILTER 2 ENVELOPE // POST FILTER SATURATION", orange } };
    constexpr PanelSpec envelopePanels[] = {
        { 20, 112, 1140, 668, "ENVELOPES 1-5 // ADSR OR DRAW MATRIX + PRECISION CONTROLS + 4 ROUTES", orange } };
    constexpr PanelSpec lfoPanels[] = {
        { 20, 112, 1140, 668, "LFO 1-5 // LIVE DRAW MATRIX + FREE/HOST-SYNC + 4 ROUTES", blue } };
    // The upper two panels split the width as 20..580 and 600..1160. layoutSequencerPage nudges
    // its lane buttons to fit this split.
    constexpr PanelSpec sequencerPanels[] = {
        { 20, 112, 560, 174, "CLOCK / HOST SYNC / PLAY MODE", orange },
        { 600, 112, 560, 174, "64 MEMORIES = 8 PATTERNS x 8 VARIATIONS", orange },
        { 20, 298, 1140, 482, "4/8/16/32/64 STEP KELSTRON SEQUENCER", orange } };
    constexpr PanelSpec multiFxPanels[] = {
        { 20, 112, 1140, 668, "4-SLOT MULTI FX RACK // 100 SELECTABLE EFFECT PROGRAMS", blue } };
    // Distortion covers x 20..760 and master covers 780..1160. layoutDistMasterPage centres its
    // knobs in these spans.
    constexpr PanelSpec distMasterPanels[] = {
        { 20, 112, 740, 300, "DISTORTION / SATURATION", orange },
        { 780, 112, 380, 300, "MASTER OUTPUT / SAFETY", orange },
        { 20, 424, 1140, 356, "SIGNAL FLOW", orange } };
    // clang-format on

    void paintPageText (juce::Graphics& g, int page)
    {
        // Only pages 0, 7, 8 and 11 have text. Every other page draws nothing here.
        if (page == 0)
        {
            g.setColour (juce::Colour (0xff97a4b0));
            g.setFont (juce::Font (13.0f, juce::Font::plain));
            // The text is fitted into at most two lines of a 1068 x 40 box at y 724, inside the
            // lower performance panel (y 446..780).
            g.drawFittedText ("FOUR OSCILLATORS feed the KELSTRON engine with independent ON/OFF, tuning, unison and "
                              "MIDI glide. MULTI FX slots can target individual oscillators, pairs or ALL.",
                              { 54, 724, 1068, 40 }, juce::Justification::centred, 2);
        }
        else if (page == 7 || page == 8)
        {
            g.setColour (juce::Colour (0xff97a4b0));
            g.setFont (juce::Font (12.0f, juce::Font::plain));
            // The last argument lets drawText end the single line with an ellipsis if it is too
            // long for the 940 px box.
            g.drawText (page == 7 ? "ADSR mode: drag handles. DRAW MODE: paint a custom envelope directly in the "
                                    "matrix. Routing follows the drawn curve."
                                  : "Choose DRAW and paint the LFO directly. RATE Hz / host division changes the live "
                                    "visual cycle density in real time.",
                        juce::Rectangle<int> (120, 748, 940, 22), juce::Justification::centred, true);
        }
        else if (page == 11)
        {
            g.setColour (juce::Colour (0xffaeb7c1));
            g.setFont (juce::Font (15.0f, juce::Font::plain));
            // The text is fitted to one line, so a longer flow shrinks rather than wraps. It sits
            // at y 500..534 inside the signal-flow panel (y 424..780).
            g.drawFittedText ("OSC A + B + C + D + DADORAR 1 + 2  >  PRE DRIVE  >  FILTER 1 / FILTER 2  >  VCA + "
                              "ACCENT  >  DISTORTION  >  FX 1-4  >  LIMITER  >  OUTPUT",
                              { 52, 500, 1076, 34 }, juce::Justification::centred, 1);
        }
    }
} // namespace

// The returned span views one of the namespace-level arrays above, so it stays valid for the whole
// run of the program.
std::span<const PanelSpec> panelsForPage (int page) noexcept
{
    // After the clamp, page -3 shows the performance panels and page 20 shows the
    // distortion/master panels. The default branch is reached only by 11.
    switch (juce::jlimit (0, 11, page))
    {
        case 0:
            return performancePanels;
        case 1:
            return osc12Panels;
        case 2:
            return osc34Panels;
        case 3:
            return dadorar1Panels;
        case 4:
            return dadorar2Panels;
        case 5:
            return filterPanels;
        case 6:
            return filterModPanels;
        case 7:
            return envelopePanels;
        case 8:
            return lfoPanels;
        case 9:
            return sequencerPanels;
        case 10:
            return multiFxPanels;
        default:
            return distMasterPanels;
    }
}

// Worked example: the 1140 x 322 panel at (20, 112) gets its title in (32, 116, 1116, 18). The
// jmax calls keep the title box from getting a negative size on very small panels.
void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title, juce::Colour accent)
{
    g.setColour (juce::Colour (panelFill));
    g.fillRoundedRectangle (r, 10.0f);
    g.setColour (juce::Colour (panelOutline));
    g.drawRoundedRectangle (r, 10.0f, 1.0f);

    g.setColour (accent);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    // drawText here takes an integer rectangle, so the float panel is rounded once and the title
    // is inset from that result.
    const auto ri = r.toNearestInt();
    g.drawText (title,
                juce::Rectangle<int> (ri.getX() + 12, ri.getY() + 4, juce::jmax (ri.getWidth() - 24, 0),
                                      juce::jmin (juce::jmax (ri.getHeight() - 8, 0), 18)),
                juce::Justification::centred, true);
}

// Everything is drawn in design pixels, and the caller's transform scales it. The gradient runs
// over exactly 0..820, so the top and bottom colours sit at the canvas edges. The background is
// drawn first, then the panels, then the text, and each later layer covers the earlier ones.
void paintPage (juce::Graphics& g, int page)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (backgroundTop), 0.0f, 0.0f, juce::Colour (backgroundBottom),
                                             0.0f, (float) designHeight, false));
    g.fillRect (juce::Rectangle<int> (0, 0, designWidth, designHeight));

    for (const auto& panel : panelsForPage (page))
        drawPanel (g, { panel.x, panel.y, panel.width, panel.height }, panel.title, juce::Colour (panel.accent));

    paintPageText (g, page);
}
} // namespace tarnwell::layout

//==============================================================================
// The window

using namespace tarnwell::catalog;
using tarnwell::layout::KnobPair;
using tarnwell::layout::layoutKnob;
using tarnwell::layout::layoutKnobRow;

//==============================================================================
void TarnwellAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The transform is applied before any drawing. It is the same scale that applyScale gives the
    // child components, so the painted panels and the placed controls line up at every window
    // size.
    g.addTransform (juce::AffineTransform::scale (tarnwell::layout::scaleForWindow (getWidth(), getHeight())));
    tarnwell::layout::paintPage (g, currentPage);
}

// The top bar is placed on every call, but only the current page's controls get new bounds here.
// Controls of other pages keep whatever bounds they last had.
void TarnwellAudioProcessorEditor::resized()
{
    layoutTopBar();
    switch (currentPage)
    {
        case performancePage:
            layoutPerformancePage();
            break;
        case osc12Page:
            layoutOscillatorPage (0);
            break;
        case osc34Page:
            layoutOscillatorPage (2);
            break;
        case dadorar1Page:
            layoutDadorarPage (0);
            break;
        case dadorar2Page:
            layoutDadorarPage (1);
            break;
        case filtersPage:
            layoutFiltersPage();
            break;
        case filterModPage:
            layoutFilterModPage();
            break;
        case envelopesPage:
            layoutEnvelopesPage();
            break;
        case lfosPage:
            layoutLfosPage();
            break;
        case sequencerPage:
            layoutSequencerPage();
            break;
        case multiFxPage:
            layoutMultiFxPage();
            break;
        case distMasterPage:
            layoutDistMasterPage();
            break;
        // If currentPage holds a value outside these cases, only the top bar is placed.
        default:
            break;
    }
    // Layout has to come first. Every bounds above is in design pixels and only becomes window
    // pixels through the transforms set here.
    applyScale();
}

// Each child other than the splash, the resizer and the tooltip window gets the window scale, so
// its design-pixel bounds map onto the window. Those three are kept in window pixels.
void TarnwellAudioProcessorEditor::applyScale()
{
    const auto scale = juce::AffineTransform::scale (tarnwell::layout::scaleForWindow (getWidth(), getHeight()));
    for (auto* child : getChildren())
    {
        // The splash is skipped here and handled after the loop, so it is never given the scale.
        if (child == splash.get())
            continue;
        // The resizer works in window pixels, and the tooltip window places itself
        // in window pixels: a scale on either would put it in the wrong place.
        if (child == resizableCorner.get())
        {
            // The transform is cleared before setting the bounds, so the 18 x 18 corner is
            // measured in window pixels.
            child->setTransform ({});
            child->setBounds (tarnwell::layout::resizerBounds (getWidth(), getHeight()));
        }
        else if (child == &tooltipWindow)
            child->setTransform ({});
        else
            child->setTransform (scale);
    }

    // The splash may be null, so it is checked before use.
    if (splash != nullptr)
    {
        splash->setTransform ({});
        splash->setBounds (getLocalBounds());
        // toFront (false) keeps the visible splash above the scaled children without taking
        // keyboard focus.
        if (splash->isVisible())
            splash->toFront (false);
    }
}

//==============================================================================
void TarnwellAudioProcessorEditor::layoutTopBar()
{
    // These are design pixels. The top bar ends at y 47, above the page-button row at y 62.
    titleLabel.setBounds (143, 8, 290, 25);
    subtitleLabel.setBounds (143, 33, 290, 14);
    presetBox.setBounds (449, 9, 200, 28);
    saveButton.setBounds (657, 9, 68, 28);
    loadButton.setBounds (733, 9, 68, 28);
    clockLabel.setBounds (819, 9, 128, 28);
    versionLabel.setBounds (965, 9, 72, 28);
    // pageButtonBounds has table entries for 12 pages, from 0 to 11.
    for (int k = 0; k < numPages; ++k)
        pageButtons[(size_t) k].setBounds (tarnwell::layout::pageButtonBounds (k));
}

// Knobs 0..5 form the upper row and the rest form the lower row. Upper knobs sit at y 232 inside
// the upper panel (y 112..434), starting at x 199. Lower knobs sit at y 548 inside the lower panel
// (y 446..780).
void TarnwellAudioProcessorEditor::layoutPerformancePage()
{
    std::vector<KnobPair> upper, lower;
    for (int i = 0; i < 6; ++i)
        upper.push_back ({ &fixedKnob (i), &fixedKnobCaption (i) });
    for (int i = 6; i < numPerformanceKnobs; ++i)
        lower.push_back ({ &fixedKnob (i), &fixedKnobCaption (i) });
    layoutKnobRow (upper, 20, 1140, 232, 58);
    layoutKnobRow (lower, 20, 1140, 548, 24);
}

// Places oscillators firstOscillator and firstOscillator + 1 in two rows 232 apart, which matches
// the panel offset 344 - 112. resized passes 0 or 2.
void TarnwellAudioProcessorEditor::layoutOscillatorPage (int firstOscillator)
{
    // displays is indexed by osc, so firstOscillator must be 0..2.
    juce::Component* displays[4] = { &wavetableDisplayA, &wavetableDisplayB, &wavetableDisplayC, &wavetableDisplayD };

    for (int row = 0; row < 2; ++row)
    {
        const int osc = firstOscillator + row;
        const int dy = row * 232; // the lower oscillator sits 232 below the upper one
        toggles[(size_t) (oscOnToggleA + osc)].setBounds (41, 148 + dy, 92, 28);
        comboBoxes[(size_t) (sourceBoxA + osc)].setBounds (141, 148 + dy, 94, 28);
        comboBoxes[(size_t) (bankBoxA + osc)].setBounds (243, 148 + dy, 128, 28);
        comboBoxes[(size_t) (tableBoxA + osc)].setBounds (379, 148 + dy, 160, 28);
        displays[osc]->setBounds (576, 142 + dy, 558, 164);

        std::vector<KnobPair> row4;
        for (int k = 0; k < 4; ++k)
        {
            // Each oscillator owns four consecutive knobs. Oscillator 2, for example, uses
            // firstOscillatorKnob + 8 .. + 11.
            const int i = firstOscillatorKnob + 4 * osc + k;
            row4.push_back ({ &fixedKnob (i), &fixedKnobCaption (i) });
        }
        // The four knobs with a 28 gap take 412 px of the 500 px span, so the first x is 40 + 44 =
        // 84.
        layoutKnobRow (row4, 40, 500, 208 + dy, 28);

        // Tuning of this oscillator: left half for the first, right half for the second.
        const int spanX = row == 0 ? 20 : 585;
        // These spans match the two lower panels. Five tuning knobs with a 12 gap take 458 px, so
        // the rows start at 20 + 48 = 68 and 585 + 58 = 643.
        const int spanWidth = row == 0 ? 555 : 575;
        std::vector<KnobPair> tuning;
        for (int k = 0; k < 5; ++k)
        {
            const int i = firstTuningKnob + 5 * osc + k;
            tuning.push_back ({ &fixedKnob (i), &fixedKnobCaption (i) });
        }
        layoutKnobRow (tuning, spanX, spanWidth, 656, 12);
        // The two start positions are 575 apart, the same offset as between the lower panels. The
        // three toggles step 98 apart, for example 156, 254, 352.
        const int toggleX = row == 0 ? 156 : 731;
        for (int t = 0; t < 3; ++t)
            toggles[(size_t) (firstTuningToggle + 3 * osc + t)].setBounds (toggleX + 98 * t, 602, 86, 28);
    }
}

// dadorar is indexed by layer without a clamp, so resized passes only 0 or 1.
void TarnwellAudioProcessorEditor::layoutDadorarPage (int layer)
{
    auto& d = dadorar[(size_t) layer];
    (layer == 0 ? dadorarDisplay1 : dadorarDisplay2).setBounds (48, 142, 1084, 220);

    // The button row ends a pixel above the upper panel's outline (its bottom edge is y 394).
    constexpr int buttonRowY = 365;
    d.loadButton.setBounds (162, buttonRowY, 104, 28);
    static constexpr int toggleXs[7] = { 278, 398, 490, 594, 706, 798, 918 };
    static constexpr int toggleWidths[7] = { 108, 80, 92, 100, 80, 108, 100 };
    // toggleXs and toggleWidths are parallel tables, one entry for each of the seven toggles.
    for (size_t t = 0; t < 7; ++t)
        d.toggles[t].setBounds (toggleXs[t], buttonRowY, toggleWidths[t], 28);

    // These knobs are 70 wide, not knobWidth, so they are placed here rather than through
    // layoutKnobRow. The last one starts at 48 + 78 * 13 = 1062 and ends at 1132, the display's
    // right edge. Knobs cover y 448..530 inside the middle panel (y 406..580).
    for (size_t k = 0; k < 14; ++k)
    {
        const int x = 48 + 78 * (int) k;
        d.captions[k].setBounds (x, 430, 70, 18);
        d.knobs[k].setBounds (x, 448, 70, 82);
    }
    for (size_t k = 0; k < 5; ++k)
    {
        // Knobs 14..18 are 92 wide on a 118 pitch: x 308, 426, ... 780, ending at 872, and y
        // 644..736 inside the lower panel (y 592..780).
        const int x = 308 + 118 * (int) k;
        d.captions[14 + k].setBounds (x, 626, 92, 18);
        d.knobs[14 + k].setBounds (x, 644, 92, 92);
    }
}

void TarnwellAudioProcessorEditor::layoutFiltersPage()
{
    // Maps a filter-local index onto the shared knob numbering.
    auto pair = [this] (int filterKnob) -> KnobPair {
        return { &fixedKnob (firstFilterKnob + filterKnob), &fixedKnobCaption (firstFilterKnob + filterKnob) };
    };

    boxCaption (filterModelBox).setBounds (480, 150, 220, 18);
    comboBoxes[filterModelBox].setBounds (480, 172, 220, 30);
    // CUTOFF, RESONANCE, ENV MOD, DECAY, ACCENT, FILTER DRIVE, PRE DRIVE, LOW BODY, KEY TRACK, CHARACTER
    layoutKnobRow (
        { pair (0), pair (1), pair (2), pair (3), pair (4), pair (5), pair (8), pair (9), pair (6), pair (7) }, 20,
        1140, 252, 24);

    toggles[filter2OnToggle].setBounds (331, 480, 122, 30);
    boxCaption (filter2ModelBox).setBounds (471, 458, 220, 18);
    comboBoxes[filter2ModelBox].setBounds (471, 480, 220, 30);
    boxCaption (routingBox).setBounds (709, 458, 140, 18);
    comboBoxes[routingBox].setBounds (709, 480, 140, 30);
    // Four knobs with a 72 gap take 544 px, so the first starts at 20 + 298 = 318.
    layoutKnobRow ({ pair (10), pair (11), pair (12), pair (13) }, 20, 1140, 606, 72);
}

void TarnwellAudioProcessorEditor::layoutFilterModPage()
{
    static constexpr int boxes[3] = { motionRateBox, motionShapeBox, motionTargetBox };
    for (int b = 0; b < 3; ++b)
    {
        // The three boxes start at x 307, 505 and 703.
        const int x = 307 + 198 * b;
        boxCaption (boxes[b]).setBounds (x, 158, 170, 18);
        comboBoxes[(size_t) boxes[b]].setBounds (x, 180, 170, 30);
    }
    // x 549 puts the knob's centre at 590, the panel's centre.
    layoutKnob (fixedKnob (firstFilterModKnob), fixedKnobCaption (firstFilterModKnob), 549, 244);

    std::vector<KnobPair> row;
    // Collects every knob from firstFilterModKnob + 1 up to, but not including,
    // firstSequencerKnob. The row is therefore correct only while the sequencer knobs directly
    // follow the filter-mod knobs in the numbering.
    for (int i = firstFilterModKnob + 1; i < firstSequencerKnob; ++i)
        row.push_back ({ &fixedKnob (i), &fixedKnobCaption (i) });
    layoutKnobRow (row, 20, 1140, 544, 62);
}

void TarnwellAudioProcessorEditor::layoutRoutes (std::array<juce::ComboBox, 4>& boxes,
                                                 std::array<juce::Slider, 4>& amounts,
                                                 std::array<juce::Label, 4>& captions)
{
    for (size_t j = 0; j < 4; ++j)
    {
        // A 2 x 2 grid: j 0 and 1 fill the first row, j 2 and 3 the second. For example, j = 3
        // gives c = 1, r = 1, so its caption is at (607, 628).
        const int c = (int) j % 2, r = (int) j / 2;
        captions[j].setBounds (143 + 464 * c, 552 + 76 * r, 430, 16);
        boxes[j].setBounds (198 + 464 * c, 570 + 76 * r, 320, 26);
        amounts[j].setBounds (193 + 464 * c, 596 + 76 * r, 330, 22);
    }
}

namespace
{
/** The row of five buttons under an envelope's or LFO's curve editor. */
void layoutModulationButtons (const std::array<juce::Component*, 5>& buttons)
{
    // Buttons sit at x 290, 412, ..., 778 on a 122 pitch, at y 516 below the slider columns (y
    // 432..508).
    for (size_t b = 0; b < buttons.size(); ++b)
        buttons[b]->setBounds (290 + 122 * (int) b, 516, 112, 26);
}
} // namespace

void TarnwellAudioProcessorEditor::layoutEnvelopesPage()
{
    for (int k = 0; k < 5; ++k)
        envelopes[(size_t) k].selectButton.setBounds (tarnwell::layout::selectorButtonBounds (k));
    envelopeCurveEditor.setBounds (116, 190, 948, 210);

    // selectedEnvelope is used as an index without a clamp. Only the selected envelope's sliders
    // and route controls get bounds, while the captions are shared by all five envelopes.
    auto& env = envelopes[(size_t) selectedEnvelope];
    juce::Slider* columns[5] = { &env.attack, &env.decay, &env.sustain, &env.release, &env.curve };
    for (int k = 0; k < 5; ++k)
    {
        const int x = 324 + 92 * k;
        envelopeCaptions[(size_t) k].setBounds (x, 414, 72, 16);
        columns[k]->setBounds (x, 432, 72, 76);
    }
    // drawTime continues the 92 px pitch as a sixth column: 324 + 92 * 5 = 784.
    envelopeCaptions[5].setBounds (784, 414, 72, 16);
    env.drawTime.setBounds (784, 432, 72, 76);

    layoutModulationButtons ({ &env.retrigger, &env.drawMode, &env.drawLoop, &env.templateButton, &env.clearButton });
    layoutRoutes (env.routeBoxes, env.routeAmounts, envelopeRouteCaptions);
}

void TarnwellAudioProcessorEditor::layoutLfosPage()
{
    for (int k = 0; k < 5; ++k)
        lfos[(size_t) k].selectButton.setBounds (tarnwell::layout::selectorButtonBounds (k));
    lfoWaveEditor.setBounds (116, 190, 948, 210);

    // As with envelopes, only the selected LFO's controls are placed, and the captions are shared.
    // The three columns sit at x 300, 390 and 480.
    auto& lfo = lfos[(size_t) selectedLfo];
    juce::Slider* columns[3] = { &lfo.rate, &lfo.phase, &lfo.fade };
    for (int k = 0; k < 3; ++k)
    {
        const int x = 300 + 90 * k;
        lfoCaptions[(size_t) k].setBounds (x, 414, 72, 16);
        columns[k]->setBounds (x, 432, 72, 76);
    }
    // The two boxes are 146 wide on a 164 pitch, starting at x 570 and 734.
    lfoCaptions[3].setBounds (570, 414, 146, 16);
    lfo.divisionBox.setBounds (570, 442, 146, 28);
    lfoCaptions[4].setBounds (734, 414, 146, 16);
    lfo.shapeBox.setBounds (734, 442, 146, 28);

    layoutModulationButtons (
        { &lfo.hostSync, &lfo.retrigger, &lfo.sineTemplateButton, &lfo.invertButton, &lfo.clearButton });
    layoutRoutes (lfo.routeBoxes, lfo.routeAmounts, lfoRouteCaptions);
}

void TarnwellAudioProcessorEditor::layoutSequencerPage()
{
    // Lanes 1-2 sit in the clock panel (x 20..580), lanes 3-4 in the memories panel (x 600..1160);
    // the inner two are nudged off the outlines between the panels.
    static constexpr int seqOscNudge[4] = { 0, -5, 5, 0 };
    for (int n = 0; n < 4; ++n)
        seqOscButtons[(size_t) n].setBounds (272 + 162 * n + seqOscNudge[n], 136, 150, 28);

    for (int k = 0; k < 3; ++k)
        layoutKnob (fixedKnob (firstSequencerKnob + k), fixedKnobCaption (firstSequencerKnob + k), 40 + 92 * k, 192);
    layoutKnob (fixedKnob (firstSequencerKnob + 3), fixedKnobCaption (firstSequencerKnob + 3), 1024, 192);

    toggles[hostSyncToggle].setBounds (326, 206, 96, 28);
    // SEQ ON and PLAY MODE end a pixel above the bottom outline (y 286) of the upper panels.
    toggles[seqOnToggle].setBounds (834, 257, 92, 28);

    boxCaption (stepDivisionBox).setBounds (440, 176, 86, 18);
    comboBoxes[stepDivisionBox].setBounds (440, 198, 86, 28);
    boxCaption (playModeBox).setBounds (344, 235, 86, 18);
    comboBoxes[playModeBox].setBounds (344, 257, 86, 28);
    boxCaption (patternBox).setBounds (654, 176, 112, 18);
    comboBoxes[patternBox].setBounds (654, 198, 112, 28);
    boxCaption (variationBox).setBounds (776, 176, 112, 18);
    comboBoxes[variationBox].setBounds (776, 198, 112, 28);
    boxCaption (patternLengthBox).setBounds (898, 176, 112, 18);
    comboBoxes[patternLengthBox].setBounds (898, 198, 112, 28);

    // The step grid fills y 350..758 inside the lower panel (y 298..780).
    sequencerPanel.setBounds (42, 350, 1096, 408);
}

void TarnwellAudioProcessorEditor::layoutMultiFxPage()
{
    for (int k = 0; k < 4; ++k)
    {
        auto& fx = fxSlots[(size_t) k];
        // The four slots form a 2 x 2 grid. Slots 0..3 start at (0, 150), (550, 150), (0, 442) and
        // (550, 442).
        const int cx = 550 * (k % 2), cy = 150 + 292 * (k / 2);
        fx.title.setBounds (cx + 55, cy, 82, 24);
        fx.onToggle.setBounds (cx + 141, cy, 52, 26);
        fx.routeBox.setBounds (cx + 201, cy, 104, 28);
        fx.typeBox.setBounds (cx + 313, cy, 242, 28);
        for (size_t n = 0; n < 5; ++n)
        {
            // Knobs sit at cx + 74 .. cx + 556 on a 100 pitch, and their captions sit directly
            // above them.
            const int x = cx + 74 + 100 * (int) n;
            fx.captions[n].setBounds (x, cy + 58, 82, 18);
            fx.knobs[n].setBounds (x, cy + 76, 82, 92);
        }
    }
}

void TarnwellAudioProcessorEditor::layoutDistMasterPage()
{
    comboBoxes[distortionTypeBox].setBounds (243, 158, 190, 30);
    toggles[distOnToggle].setBounds (447, 159, 90, 28);

    std::vector<KnobPair> row;
    for (int i = firstDistortionKnob; i < firstDistortionKnob + 4; ++i)
        row.push_back ({ &fixedKnob (i), &fixedKnobCaption (i) });
    // Four knobs with a 52 gap take 484 px of the 740 px distortion span, so the first starts at x
    // 148.
    layoutKnobRow (row, 20, 740, 238, 52);
    // x 929 puts this knob's centre at 970, the master panel's centre.
    layoutKnob (fixedKnob (firstDistortionKnob + 4), fixedKnobCaption (firstDistortionKnob + 4), 929, 210);
    toggles[limitToggle].setBounds (920, 322, 100, 28);
}
