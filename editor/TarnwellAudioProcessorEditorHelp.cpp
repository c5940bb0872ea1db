// The window's help texts: each control looks its text up in the help table by
// page and caption (and parameter ID where one page repeats a caption).

#include "editor/TarnwellAudioProcessorEditor.h"

#include "editor/HelpTexts.h"

using namespace tarnwell::catalog;
namespace help = tarnwell::help;

namespace
{
/** Sets text as the control's tooltip; an empty text keeps the tooltip it has
    (a knob's default text, or none). */
void applyHelp (juce::SettableTooltipClient& control, const juce::String& text)
{
    if (text.isNotEmpty())
        control.setTooltip (text);
}

/** Help-table name of a fixed box without a caption. */
juce::String uncaptionedBoxName (int box)
{
    // The letter is the box index modulo 4. For example, an index of 6 gives 6 % 4 = 2, which is
    // C. The letter follows the position within its group only where each group's first index is a
    // multiple of 4.
    const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + (box % 4)));
    if (box >= sourceBoxA && box <= sourceBoxD)
        return "source box " + letter;
    if (box >= bankBoxA && box <= bankBoxD)
        return "bank box " + letter;
    if (box >= tableBoxA && box <= tableBoxD)
        return "table box " + letter;
    // Any box outside the three ranges gets this one name.
    return "distortion type box";
}
} // namespace

void TarnwellAudioProcessorEditor::registerHelpTexts()
{
    // Top bar controls are looked up by fixed names in the topBar table, and none of these lookups
    // passes a parameter ID.
    applyHelp (titleLabel, help::find (help::topBar, "title label"));
    applyHelp (presetBox, help::find (help::topBar, "preset box"));
    applyHelp (saveButton, help::find (help::topBar, "SAVE"));
    applyHelp (loadButton, help::find (help::topBar, "LOAD"));
    applyHelp (clockLabel, help::find (help::topBar, "clock label"));
    // Page buttons take their text from the page index alone.
    for (int page = 0; page < numPages; ++page)
        applyHelp (pageButtons[(size_t) page], help::pageButton (page));

    // The knob's parameter ID goes along with the page and caption, which tells apart knobs that
    // share a caption on one page.
    for (int i = 0; i < numFixedKnobs; ++i)
        applyHelp (fixedKnob (i), help::find (fixedKnobs[i].page, fixedKnobs[i].caption, fixedKnobs[i].parameterId));
    for (int b = 0; b < numFixedBoxes; ++b)
    {
        const auto& spec = fixedBoxes[b];
        // A box with a caption is looked up by that caption; a null caption falls back to the name
        // built from the box index.
        const auto name = spec.caption != nullptr ? juce::String (spec.caption) : uncaptionedBoxName (b);
        applyHelp (comboBoxes[(size_t) b], help::find (spec.page, name, spec.parameterId));
    }
    for (int t = 0; t < numFixedToggles; ++t)
        applyHelp (toggles[(size_t) t],
                   help::find (fixedToggles[t].page, fixedToggles[t].caption, fixedToggles[t].parameterId));

    // The control families with one set of controls per instance are handled in
    // registerFamilyHelpTexts.
    registerFamilyHelpTexts();
}

void TarnwellAudioProcessorEditor::registerFamilyHelpTexts()
{
    for (int layer = 0; layer < 2; ++layer)
    {
        auto& d = dadorar[(size_t) layer];
        // The layer is added to dadorar1Page, so the second layer's page must directly follow the
        // first in the page numbering.
        const int page = dadorar1Page + layer;
        applyHelp (d.loadButton, help::find (page, "LOAD WAV"));
        // These controls are found by caption alone, so both layers get the same texts apart from
        // the page.
        for (int t = 0; t < numDadorarToggles; ++t)
            applyHelp (d.toggles[(size_t) t], help::find (page, dadorarToggleCaptions[t]));
        for (int k = 0; k < numDadorarKnobs; ++k)
            applyHelp (d.knobs[(size_t) k], help::find (page, dadorarKnobCaptions[k]));
    }

    applyHelp (envelopeCurveEditor, help::find (envelopesPage, "envelope curve editor"));
    for (int k = 0; k < 5; ++k)
    {
        auto& env = envelopes[(size_t) k];
        const auto text = [] (const char* control) { return help::find (envelopesPage, control); };
        // Select buttons are numbered from 1, so envelope index 0 asks for the text of envelope 1.
        applyHelp (env.selectButton, help::envelopeSelectButton (k + 1));
        // Each control is held as a pointer to its tooltip base, so sliders, buttons and toggles
        // can share one table and one loop.
        const std::pair<juce::SettableTooltipClient*, const char*> controls[] = { { &env.attack, "ATTACK" },
                                                                                  { &env.decay, "DECAY" },
                                                                                  { &env.sustain, "SUSTAIN" },
                                                                                  { &env.release, "RELEASE" },
                                                                                  { &env.curve, "CURVE" },
                                                                                  { &env.retrigger, "RETRIGGER" },
                                                                                  { &env.drawMode, "DRAW MODE" },
                                                                                  { &env.drawLoop, "LOOP DRAW" },
                                                                                  { &env.drawTime, "DRAW TIME" },
                                                                                  { &env.clearButton, "CLEAR" },
                                                                                  { &env.templateButton, "TEMPLATE" } };
        for (const auto& [control, caption] : controls)
            applyHelp (*control, text (caption));
        // All four route boxes share one text, and so do all four route amounts.
        for (size_t r = 0; r < 4; ++r)
        {
            applyHelp (env.routeBoxes[r], text ("route box"));
            applyHelp (env.routeAmounts[r], text ("route amount"));
        }
    }

    applyHelp (lfoWaveEditor, help::find (lfosPage, "LFO wave editor"));
    for (int k = 0; k < 5; ++k)
    {
        auto& lfo = lfos[(size_t) k];
        const auto text = [] (const char* control) { return help::find (lfosPage, control); };
        // The LFO select button is numbered from 1, like the envelope buttons.
        applyHelp (lfo.selectButton, help::lfoSelectButton (k + 1));
        const std::pair<juce::SettableTooltipClient*, const char*> controls[] = {
            { &lfo.rate, "RATE Hz" },
            { &lfo.phase, "PHASE" },
            { &lfo.fade, "FADE" },
            { &lfo.hostSync, "HOST SYNC" },
            { &lfo.retrigger, "RETRIGGER" },
            { &lfo.divisionBox, "SYNC DIVISION" },
            { &lfo.shapeBox, "SHAPE" },
            { &lfo.clearButton, "CLEAR" },
            { &lfo.sineTemplateButton, "SINE TEMPLATE" },
            { &lfo.invertButton, "INVERT" }
        };
        for (const auto& [control, caption] : controls)
            applyHelp (*control, text (caption));
        for (size_t r = 0; r < 4; ++r)
        {
            applyHelp (lfo.routeBoxes[r], text ("route box"));
            applyHelp (lfo.routeAmounts[r], text ("route amount"));
        }
    }

    // The five FX knobs use the same names in every slot, so all four slots show the same knob
    // texts. Only the on toggle and the type box get a text numbered by slot, counting from 1.
    static constexpr const char* fxKnobNames[5] = { "A", "B", "C", "D", "MIX" };
    for (int n = 0; n < 4; ++n)
    {
        auto& fx = fxSlots[(size_t) n];
        applyHelp (fx.onToggle, help::fxSlotOnToggle (n + 1));
        applyHelp (fx.typeBox, help::fxSlotTypeBox (n + 1));
        for (size_t k = 0; k < 5; ++k)
            applyHelp (fx.knobs[k], help::find (multiFxPage, fxKnobNames[k]));
    }
}
