/*
 * Static forwarders that hand tests the editor's private controls, views, state and file handlers.
 * The editor declares this struct a friend, so each function only returns a member or calls a
 * private method. Indices pick zero-based positions in the editor's arrays. Nothing returned is
 * owned by the caller, and references last only as long as the editor.
 */
#pragma once

#include "editor/KelstronSplashOverlay.h"
#include "editor/TarnwellAudioProcessorEditor.h"

/** Reaches the editor's private controls for the tests (declared a friend there). */
struct TarnwellEditorTestAccess
{
    using Editor = TarnwellAudioProcessorEditor;

    // Goes through the editor's own catalog-index lookup, so the mapping from catalog index to
    // knob stays in the editor.
    static juce::Slider& fixedKnob (Editor& e, int catalogIndex) { return e.fixedKnob (catalogIndex); }
    static juce::Label& fixedKnobCaption (Editor& e, int catalogIndex) { return e.fixedKnobCaption (catalogIndex); }
    static juce::ComboBox& box (Editor& e, int boxIndex) { return e.comboBoxes[(size_t) boxIndex]; }
    static juce::ToggleButton& toggle (Editor& e, int toggleIndex) { return e.toggles[(size_t) toggleIndex]; }
    static juce::TextButton& seqOscButton (Editor& e, int n) { return e.seqOscButtons[(size_t) n]; }
    static juce::TextButton& pageButton (Editor& e, int page) { return e.pageButtons[(size_t) page]; }
    // auto& keeps the array's element type, so tests reach group fields such as attack or
    // routeBoxes directly.
    static auto& envelope (Editor& e, int k) { return e.envelopes[(size_t) k]; }
    static auto& lfo (Editor& e, int k) { return e.lfos[(size_t) k]; }
    static auto& dadorarLayer (Editor& e, int layer) { return e.dadorar[(size_t) layer]; }
    static auto& fxSlot (Editor& e, int slot) { return e.fxSlots[(size_t) slot]; }
    static juce::ComboBox& presetBox (Editor& e) { return e.presetBox; }
    static juce::TooltipWindow& tooltipWindow (Editor& e) { return e.tooltipWindow; }
    static const std::vector<tarnwell::ModulationDisplayTarget>& registry (Editor& e) { return e.modulationTargets; }
    static juce::Component* resizer (Editor& e) { return e.resizableCorner.get(); }
    static juce::Component& envelopeCurveEditor (Editor& e) { return e.envelopeCurveEditor; }
    static juce::Component& lfoWaveEditor (Editor& e) { return e.lfoWaveEditor; }
    static tarnwell::SequencerPanel& sequencerPanel (Editor& e) { return e.sequencerPanel; }

    // The editor at work.
    static juce::Label& clockLabel (Editor& e) { return e.clockLabel; }
    // Returns a copy of the phase as it is at the call.
    static float lfoPreviewPhase (Editor& e) { return e.lfoPreviewPhase; }
    // Calls the editor's file handlers directly with a file, so no chooser is opened.
    static void presetLoadChosen (Editor& e, const juce::File& f) { e.presetLoadChosen (f); }
    static void presetSaveChosen (Editor& e, const juce::File& f) { e.presetSaveChosen (f); }
    static void dadorarFileChosen (Editor& e, int layer, const juce::File& f) { e.dadorarFileChosen (layer, f); }
    static juce::Component* splash (Editor& e) { return e.splash.get(); }
    /** Dismisses the splash as a click would, for tests that look at the controls below it. */
    static void dismissSplash (Editor& e)
    {
        // dynamic_cast yields null when there is no splash or it is another kind of component, and
        // then nothing is dismissed.
        if (auto* overlay = dynamic_cast<KelstronSplashOverlay*> (e.splash.get()))
            overlay->dismiss();
    }
};
