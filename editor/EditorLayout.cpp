#include "editor/EditorLayout.h"

namespace tarnwell::layout
{
float scaleForWindow (int width, int height) noexcept
{
    return juce::jmin ((float) width / (float) designWidth, (float) height / (float) designHeight);
}

int knobRowFirstX (int count, int spanX, int spanWidth, int gap) noexcept
{
    // C++ integer division truncates toward zero, also for a row wider than its span.
    return spanX + (spanWidth - knobWidth * count - gap * (count - 1)) / 2;
}

void layoutKnobRow (const std::vector<KnobPair>& pairs, int spanX, int spanWidth, int knobY, int gap)
{
    if (pairs.empty())
        return;
    int x = knobRowFirstX ((int) pairs.size(), spanX, spanWidth, gap);
    for (const auto& pair : pairs)
    {
        layoutKnob (*pair.knob, *pair.caption, x, knobY);
        x += knobWidth + gap;
    }
}

void layoutKnob (juce::Component& knob, juce::Component& caption, int x, int y)
{
    caption.setBounds (x, y - captionHeight, knobWidth, captionHeight);
    knob.setBounds (x, y, knobWidth, knobHeight);
}

juce::Rectangle<int> selectorButtonBounds (int index) noexcept
{
    // Five 108-wide buttons 120 apart, centred: (1180 - 588) / 2 = 296.
    return { 296 + 120 * index, 145, 108, 30 };
}

juce::Rectangle<int> pageButtonBounds (int page) noexcept
{
    static constexpr int xs[12] = { 124, 211, 282, 353, 438, 523, 588, 669, 748, 799, 884, 955 };
    static constexpr int widths[12] = { 84, 68, 68, 82, 82, 62, 78, 76, 48, 82, 68, 100 };
    const int p = juce::jlimit (0, 11, page);
    return { xs[p], 62, widths[p], 32 };
}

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
    constexpr PanelSpec osc12Panels[] = {
        { 20, 112, 1140, 220, "OSCILLATOR A / WAVETABLE", orange },
        { 20, 344, 1140, 220, "OSCILLATOR B / WAVETABLE", blue },
        { 20, 576, 555, 204, "OSC 1 TUNING / UNISON 0-12 / MIDI GLIDE", orange },
        { 585, 576, 575, 204, "OSC 2 TUNING / UNISON 0-12 / MIDI GLIDE", blue } };
    constexpr PanelSpec osc34Panels[] = {
        { 20, 112, 1140, 220, "OSCILLATOR C / WAVETABLE", violet },
        { 20, 344, 1140, 220, "OSCILLATOR D / WAVETABLE", green },
        { 20, 576, 555, 204, "OSC 3 TUNING / UNISON 0-12 / MIDI GLIDE", violet },
        { 585, 576, 575, 204, "OSC 4 TUNING / UNISON 0-12 / MIDI GLIDE", green } };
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
    constexpr PanelSpec sequencerPanels[] = {
        { 20, 112, 560, 174, "CLOCK / HOST SYNC / PLAY MODE", orange },
        { 600, 112, 560, 174, "64 MEMORIES = 8 PATTERNS x 8 VARIATIONS", orange },
        { 20, 298, 1140, 482, "4/8/16/32/64 STEP KELSTRON SEQUENCER", orange } };
    constexpr PanelSpec multiFxPanels[] = {
        { 20, 112, 1140, 668, "4-SLOT MULTI FX RACK // 100 SELECTABLE EFFECT PROGRAMS", blue } };
    constexpr PanelSpec distMasterPanels[] = {
        { 20, 112, 740, 300, "DISTORTION / SATURATION", orange },
        { 780, 112, 380, 300, "MASTER OUTPUT / SAFETY", orange },
        { 20, 424, 1140, 356, "SIGNAL FLOW", orange } };
    // clang-format on

    void paintPageText (juce::Graphics& g, int page)
    {
        if (page == 0)
        {
            g.setColour (juce::Colour (0xff97a4b0));
            g.setFont (juce::Font (13.0f, juce::Font::plain));
            g.drawFittedText ("FOUR OSCILLATORS feed the KELSTRON engine with independent ON/OFF, tuning, unison and "
                              "MIDI glide. MULTI FX slots can target individual oscillators, pairs or ALL.",
                              { 54, 724, 1068, 40 }, juce::Justification::centred, 2);
        }
        else if (page == 7 || page == 8)
        {
            g.setColour (juce::Colour (0xff97a4b0));
            g.setFont (juce::Font (12.0f, juce::Font::plain));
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
            g.drawFittedText ("OSC A + B + C + D + DADORAR 1 + 2  >  PRE DRIVE  >  FILTER 1 / FILTER 2  >  VCA + "
                              "ACCENT  >  DISTORTION  >  FX 1-4  >  LIMITER  >  OUTPUT",
                              { 52, 500, 1076, 34 }, juce::Justification::centred, 1);
        }
    }
} // namespace

std::span<const PanelSpec> panelsForPage (int page) noexcept
{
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

void drawPanel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& title, juce::Colour accent)
{
    g.setColour (juce::Colour (panelFill));
    g.fillRoundedRectangle (r, 10.0f);
    g.setColour (juce::Colour (panelOutline));
    g.drawRoundedRectangle (r, 10.0f, 1.0f);

    g.setColour (accent);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    const auto ri = r.toNearestInt();
    g.drawText (title,
                juce::Rectangle<int> (ri.getX() + 12, ri.getY() + 4, juce::jmax (ri.getWidth() - 24, 0),
                                      juce::jmin (juce::jmax (ri.getHeight() - 8, 0), 18)),
                juce::Justification::centred, true);
}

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
