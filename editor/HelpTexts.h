#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/**
    The editor's help texts: the tooltip of each control, as data. A text is
    found by the control's page (EditorPage 0..11: PERFORMANCE, OSC 1-2, OSC 3-4,
    DADORAR 1, DADORAR 2, FILTERS, FILTER MOD, ENVELOPES, LFOs, SEQUENCER,
    MULTI FX, DIST / MASTER; or topBar), its caption, and where one page shows
    several controls under the same caption, its parameter ID.

    Controls without a caption of their own are named:
    - top bar: "title label", "preset box", "SAVE", "LOAD", "clock label";
    - page buttons: "page button" on the button's page;
    - oscillator X (A..D): "source box X", "bank box X", "table box X";
    - DIST / MASTER: "distortion type box";
    - ENVELOPES and LFOs: "envelope curve editor" / "LFO wave editor",
      "route box" and "route amount" (all four routes), the select buttons by
      their texts "ENV n" / "LFO n";
    - MULTI FX slot n: "FX n ON" and "FX n type box"; its knobs by their set-up
      captions "A", "B", "C", "D" and "MIX" (the texts stay when the captions
      follow the effect type).
    Captioned boxes use their captions ("FILTER MODEL", "ROUTING", "MOTION
    RATE", "STEP DIVISION", "PATTERN 1-8", "SHAPE", ...).

    A control with no entry keeps the tooltip it has (a knob's default text, a
    SEQ OSC button's or a route box's own) or has none: the subtitle and version
    labels, the DADORAR page buttons, the tuning knobs of oscillators 2..4,
    TRANSPOSE and twelve knobs per DADORAR layer. Any thread; the table is built
    on first use.
*/
namespace tarnwell::help
{
/** The page value of the top bar's controls, which belong to no page. */
static constexpr int topBar = -1;

struct Entry
{
    int page;
    juce::String control;
    /** Empty: every control of this page and caption; else only the one bound to this ID. */
    juce::String parameterId;
    juce::String text;
};

/** Every help text, each (page, control, parameterId) once. */
const std::vector<Entry>& table();

/** The text of a control, or an empty string when it has none here. An entry
    with a parameter ID matches only a control bound to that ID. */
juce::String find (int page, const juce::String& control, const juce::String& parameterId = {});

/** The page button of page (0..11); empty for the DADORAR pages and out of range. */
juce::String pageButton (int page);

/** Built texts of family member n (1-based). */
juce::String envelopeSelectButton (int n);
juce::String lfoSelectButton (int n);
juce::String fxSlotOnToggle (int n);
juce::String fxSlotTypeBox (int n);

} // namespace tarnwell::help
