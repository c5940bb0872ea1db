// Pages, selections, the lane re-binding and the modulation display registry.

#include "editor/TarnwellAudioProcessorEditor.h"

#include "editor/EditorRefresh.h"

#include "engine/modulation/ModulationDestinations.h"
#include "views/ValueBoxInput.h"

using namespace tarnwell::catalog;

namespace
{
// The faces and texts below are packed ARGB values handed straight to juce::Colour. Page, envelope
// and lane buttons share selectedFace, LFO select buttons use selectedLfoFace, and lane buttons
// take selectedLaneText instead of selectedText.
constexpr juce::uint32 selectedFace = 0xffff983d;
constexpr juce::uint32 selectedLfoFace = 0xff55c8ff;
constexpr juce::uint32 selectedText = 0xff101419;
constexpr juce::uint32 selectedLaneText = 0xff11151a;
constexpr juce::uint32 idleFace = 0xff202832;
constexpr juce::uint32 idleText = 0xffd0d6dc;

// Only the face and the off-state text colour are set, so a button that loses its selection falls
// back to idleFace and idleText on the next call.
void colourButton (juce::TextButton& button, bool selected, juce::uint32 face, juce::uint32 text)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (selected ? face : idleFace));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (selected ? text : idleText));
}
} // namespace

//==============================================================================
void TarnwellAudioProcessorEditor::setPage (int page)
{
    // Every selection change in this file updates member visibility and button colours before
    // calling resized() and repaint(), so layout runs on the new set of shown controls.
    currentPage = clampPage (page);
    updatePageVisibility();
    resized();
    repaint();
}

void TarnwellAudioProcessorEditor::updatePageVisibility()
{
    // A member shows only on its own page. If it belongs to one envelope or LFO (index 0 or more),
    // it also shows only while that envelope or LFO is selected; a negative index means it does
    // not depend on that selection. For example, a route box registered with envelope 2 stays
    // hidden while envelope 0 is selected, even on the envelopes page.
    for (const auto& member : pageMembers)
    {
        const bool shown = member.page == currentPage && (member.envelope < 0 || member.envelope == selectedEnvelope)
                           && (member.lfo < 0 || member.lfo == selectedLfo);
        member.control->setVisible (shown);
    }

    // Each row of buttons is recoloured so that only the entry matching the current page, envelope
    // or LFO gets the selected face.
    for (int k = 0; k < numPages; ++k)
        colourButton (pageButtons[(size_t) k], k == currentPage, selectedFace, selectedText);
    for (int k = 0; k < 5; ++k)
    {
        colourButton (envelopes[(size_t) k].selectButton, k == selectedEnvelope, selectedFace, selectedText);
        colourButton (lfos[(size_t) k].selectButton, k == selectedLfo, selectedLfoFace, selectedText);
    }
}

void TarnwellAudioProcessorEditor::selectEnvelope (int index)
{
    // An out-of-range index is pinned to the five envelopes, so 7 selects envelope 4.
    // connectEnvelopeEditor runs only after selectedEnvelope holds the new value.
    selectedEnvelope = juce::jlimit (0, 4, index);
    connectEnvelopeEditor();
    updatePageVisibility();
    resized();
    repaint();
}

void TarnwellAudioProcessorEditor::selectLfo (int index)
{
    selectedLfo = juce::jlimit (0, 4, index);
    connectLfoEditor();
    // The LFO preview phase restarts at 0 whenever an LFO is chosen through here.
    lfoPreviewPhase = 0.0f;
    updatePageVisibility();
    resized();
    repaint();
}

void TarnwellAudioProcessorEditor::selectSequencerLane (int lane)
{
    // Lanes are pinned to 0..3. Rebinding and the lane button colours happen in
    // attachSequencerLaneControls, and updatePageVisibility then refreshes the page, envelope and
    // LFO buttons.
    selectedLane = juce::jlimit (0, 3, lane);
    attachSequencerLaneControls();
    updatePageVisibility();
}

//==============================================================================
void TarnwellAudioProcessorEditor::LaneAttachments::clear()
{
    // Resetting an attachment destroys it, which unbinds its control. All eleven lane bindings are
    // released here.
    tempo.reset();
    swing.reset();
    transpose.reset();
    slideTime.reset();
    seqOn.reset();
    hostSync.reset();
    division.reset();
    pattern.reset();
    variation.reset();
    playMode.reset();
    patternLength.reset();
}

void TarnwellAudioProcessorEditor::attachSequencerLaneControls()
{
    // The lane is clamped again because this can be reached without going through
    // selectSequencerLane. The same value feeds the parameter IDs and getPatternStore.
    const int lane = juce::jlimit (0, 3, selectedLane);
    // Maps a lane slot to that slot's parameter ID for the chosen lane, so one set of knobs,
    // toggles and boxes serves all four lanes.
    auto id = [lane] (int slot) { return laneParameterId (slot, lane); };
    auto& tree = processorRef.parameters;

    // The old lane's bindings go before any new one is made, so no control is
    // ever bound to two parameters at once.
    laneAttachments.clear();

    // The tempo, swing and transpose knobs sit at consecutive fixed-knob indices from
    // firstSequencerKnob, while slide time uses fixed knob 10.
    auto& tempoKnob = fixedKnob (firstSequencerKnob);
    auto& swingKnob = fixedKnob (firstSequencerKnob + 1);
    auto& transposeKnob = fixedKnob (firstSequencerKnob + 2);
    auto& slideTimeKnob = fixedKnob (10);

    // A JUCE attachment pulls the parameter's current value into its control when it is built, so
    // the controls show the new lane's values at once.
    laneAttachments.tempo = std::make_unique<SliderAttachment> (tree, id (laneTempo), tempoKnob);
    laneAttachments.swing = std::make_unique<SliderAttachment> (tree, id (laneSwing), swingKnob);
    laneAttachments.transpose = std::make_unique<SliderAttachment> (tree, id (laneTranspose), transposeKnob);
    laneAttachments.slideTime = std::make_unique<SliderAttachment> (tree, id (laneSlideTime), slideTimeKnob);
    // A JUCE SliderAttachment installs its own text conversion on the slider, so this step comes
    // after the attachments are made.
    for (auto* knob : { &tempoKnob, &swingKnob, &transposeKnob, &slideTimeKnob })
        tarnwell::ignoreTextWithoutNumber (*knob);
    laneAttachments.seqOn = std::make_unique<ButtonAttachment> (tree, id (laneSeqOn), toggles[seqOnToggle]);
    laneAttachments.hostSync = std::make_unique<ButtonAttachment> (tree, id (laneHostSync), toggles[hostSyncToggle]);
    laneAttachments.division =
        std::make_unique<ComboBoxAttachment> (tree, id (laneDivision), comboBoxes[stepDivisionBox]);
    laneAttachments.pattern = std::make_unique<ComboBoxAttachment> (tree, id (lanePattern), comboBoxes[patternBox]);
    laneAttachments.variation =
        std::make_unique<ComboBoxAttachment> (tree, id (laneVariation), comboBoxes[variationBox]);
    laneAttachments.playMode = std::make_unique<ComboBoxAttachment> (tree, id (lanePlayMode), comboBoxes[playModeBox]);
    laneAttachments.patternLength =
        std::make_unique<ComboBoxAttachment> (tree, id (lanePatternLength), comboBoxes[patternLengthBox]);

    // Each knob keeps exactly one registry entry, now holding this lane's ID.
    registerModulationTarget (&tempoKnob, id (laneTempo));
    registerModulationTarget (&swingKnob, id (laneSwing));
    registerModulationTarget (&transposeKnob, id (laneTranspose));
    registerModulationTarget (&slideTimeKnob, id (laneSlideTime));

    // Only the chosen lane's button gets the selected face. The other three are reset to the idle
    // colours.
    for (int n = 0; n < 4; ++n)
        colourButton (seqOscButtons[(size_t) n], n == lane, selectedFace, selectedLaneText);

    // The panel is switched to the new lane's pattern store before
    // followSelectedLaneInSequencerPanel aligns its memory and length with that lane.
    sequencerPanel.setPatternStore (processorRef.engine.getPatternStore (lane));
    followSelectedLaneInSequencerPanel();
}

void TarnwellAudioProcessorEditor::followSelectedLaneInSequencerPanel()
{
    // Without this the panel would keep the previous lane's memory and length
    // until the next refresh, and a step edit made meanwhile would land in the
    // wrong memory of the new lane.
    tarnwell::refresh::followLaneInPanel (sequencerPanel, processorRef.parameters, selectedLane);
}

void TarnwellAudioProcessorEditor::registerModulationTarget (juce::Component* control, const char* id)
{
    // Keep the destination table's own pointer: it lives as long as the process,
    // whatever storage the caller's string has.
    const int index = tarnwell::findModulationDestination (id);
    // An ID missing from the destination table gives a negative index and therefore a null
    // stableId.
    const char* stableId = index >= 0 ? tarnwell::modulationDestinations[index].parameterId : nullptr;

    // A control already in the registry is updated in place rather than added again, which is what
    // lets lane rebinding reuse the same four knobs. With a null stableId the existing entry's ID
    // becomes null.
    for (auto& target : modulationTargets)
        if (target.control == control)
        {
            target.parameterId = stableId;
            return;
        }

    // A new entry is added only with both a control and a known destination, so an unknown ID
    // never creates one.
    if (control != nullptr && stableId != nullptr)
        modulationTargets.push_back ({ control, stableId });
}

void TarnwellAudioProcessorEditor::updateFxSlotCaptions (int slot)
{
    // The slot is pinned to 0..3.
    auto& fx = fxSlots[(size_t) juce::jlimit (0, 3, slot)];
    // ComboBox::getSelectedItemIndex gives -1 when nothing is selected, and that value goes to
    // fxCategoryForItemIndex as is.
    const int category = fxCategoryForItemIndex (fx.typeBox.getSelectedItemIndex());
    for (size_t k = 0; k < 4; ++k)
        fx.captions[k].setText (fxParameterCaptions[category][k], juce::dontSendNotification);
    // Captions 0..3 follow the chosen effect's category row, while the fifth caption reads MIX for
    // every type.
    fx.captions[4].setText ("MIX", juce::dontSendNotification);
}

//==============================================================================
void TarnwellAudioProcessorEditor::addPageMember (juce::Component& control, int page, int envelope, int lfo)
{
    // Only a pointer to the control is kept, so the control must live as long as pageMembers.
    // Calls that pass just a page leave envelope and lfo at the declaration's defaults.
    pageMembers.push_back ({ &control, page, envelope, lfo });
}

void TarnwellAudioProcessorEditor::registerPageMembers()
{
    // Each member is tested on its own in updatePageVisibility, so the order of these groups does
    // not change what is shown.
    registerFixedPageMembers();
    registerDadorarMembers();
    registerEnvelopeMembers();
    registerLfoMembers();
    registerFxSlotMembers();
}

void TarnwellAudioProcessorEditor::registerFixedPageMembers()
{
    for (int i = 0; i < numFixedKnobs; ++i)
    {
        // A fixed knob and its caption take the same page from the fixedKnobs table, so they
        // always appear together.
        addPageMember (fixedKnob (i), fixedKnobs[i].page);
        addPageMember (fixedKnobCaption (i), fixedKnobs[i].page);
    }
    for (int b = 0; b < numFixedBoxes; ++b)
        addPageMember (comboBoxes[(size_t) b], fixedBoxes[b].page);
    for (int c = 0; c < numBoxCaptions; ++c)
        addPageMember (boxLabels[(size_t) c], fixedBoxes[captionedBoxes[c]].page);
    for (int t = 0; t < numFixedToggles; ++t)
        addPageMember (toggles[(size_t) t], fixedToggles[t].page);
    // The lane buttons and the sequencer panel live on the sequencer page. Displays A and B go on
    // osc12Page, and C and D on osc34Page.
    for (auto& button : seqOscButtons)
        addPageMember (button, sequencerPage);
    addPageMember (sequencerPanel, sequencerPage);
    addPageMember (wavetableDisplayA, osc12Page);
    addPageMember (wavetableDisplayB, osc12Page);
    addPageMember (wavetableDisplayC, osc34Page);
    addPageMember (wavetableDisplayD, osc34Page);
}

void TarnwellAudioProcessorEditor::registerDadorarMembers()
{
    for (int layer = 0; layer < 2; ++layer)
    {
        auto& d = dadorar[(size_t) layer];
        // Layer 0 goes on dadorar1Page and layer 1 on the page after it. The casts let the
        // conditional choose between the two displays as one Component reference.
        const int page = dadorar1Page + layer;
        addPageMember (layer == 0 ? (juce::Component&) dadorarDisplay1 : (juce::Component&) dadorarDisplay2, page);
        addPageMember (d.loadButton, page);
        for (auto& t : d.toggles)
            addPageMember (t, page);
        for (size_t k = 0; k < d.knobs.size(); ++k)
        {
            addPageMember (d.knobs[k], page);
            addPageMember (d.captions[k], page);
        }
    }
}

void TarnwellAudioProcessorEditor::registerEnvelopeMembers()
{
    for (auto& label : envelopeCaptions)
        addPageMember (label, envelopesPage);
    for (auto& label : envelopeRouteCaptions)
        addPageMember (label, envelopesPage);
    addPageMember (envelopeCurveEditor, envelopesPage);
    for (int k = 0; k < 5; ++k)
    {
        auto& env = envelopes[(size_t) k];
        // The select buttons are registered without an envelope index, so all five stay visible on
        // the page while only the selected envelope's controls show.
        addPageMember (env.selectButton, envelopesPage);
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &env.attack, &env.decay, &env.sustain, &env.release, &env.curve, &env.retrigger, &env.drawMode,
                 &env.drawLoop, &env.clearButton, &env.templateButton, &env.drawTime })
            addPageMember (*c, envelopesPage, k);
        for (size_t r = 0; r < 4; ++r)
        {
            // Each of the four route boxes and amounts is tagged with its envelope, like the other
            // per-envelope controls.
            addPageMember (env.routeBoxes[r], envelopesPage, k);
            addPageMember (env.routeAmounts[r], envelopesPage, k);
        }
    }
}

void TarnwellAudioProcessorEditor::registerLfoMembers()
{
    for (auto& label : lfoCaptions)
        addPageMember (label, lfosPage);
    for (auto& label : lfoRouteCaptions)
        addPageMember (label, lfosPage);
    addPageMember (lfoWaveEditor, lfosPage);
    for (int k = 0; k < 5; ++k)
    {
        auto& lfo = lfos[(size_t) k];
        addPageMember (lfo.selectButton, lfosPage);
        // LFO controls pass -1 for the envelope index and k for the LFO, so they depend only on
        // the LFO selection.
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &lfo.rate, &lfo.phase, &lfo.fade, &lfo.hostSync, &lfo.retrigger, &lfo.divisionBox, &lfo.shapeBox,
                 &lfo.clearButton, &lfo.sineTemplateButton, &lfo.invertButton })
            addPageMember (*c, lfosPage, -1, k);
        for (size_t r = 0; r < 4; ++r)
        {
            addPageMember (lfo.routeBoxes[r], lfosPage, -1, k);
            addPageMember (lfo.routeAmounts[r], lfosPage, -1, k);
        }
    }
}

void TarnwellAudioProcessorEditor::registerFxSlotMembers()
{
    for (auto& fx : fxSlots)
    {
        // Effect slots have no selection of their own, so all four slots' controls show together
        // on multiFxPage.
        for (juce::Component* c :
             std::initializer_list<juce::Component*>{ &fx.title, &fx.onToggle, &fx.typeBox, &fx.routeBox })
            addPageMember (*c, multiFxPage);
        for (size_t k = 0; k < 5; ++k)
        {
            addPageMember (fx.knobs[k], multiFxPage);
            addPageMember (fx.captions[k], multiFxPage);
        }
    }
}
