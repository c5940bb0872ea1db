/*
 * Edits the step pattern of one memory in a PatternStore: painted cells show one bank of steps,
 * and a mouse click picks the selected step, whose fields are shown in boxes, toggles and sliders.
 * Each control's callback goes through writeSelectedStep, which writes that one field back into
 * the store and then calls patternEdited, which fires onPatternEdited. Changes made elsewhere are
 * picked up by setPatternLength on each refresh tick, which compares a captured ShownState with
 * lastShown and calls showCurrentState only when they differ. showCurrentState records the state,
 * then refills the controls with updatingControls set so that their callbacks do not write back,
 * then repaints.
 */
#include "views/SequencerPanel.h"

#include <algorithm>

#include "engine/tables/DozoDevuTables.h"
#include "views/SequencerPanelGeometry.h"
#include "views/ValueBoxInput.h"

namespace tarnwell
{
namespace
{
    namespace sp = sequencerPanel;

    // Lowest note the note box lists: item id = note - noteIdOffset.
    constexpr int noteIdOffset = 23;
    // With the offset of 23, note 24 gets item id 1 and note 96 gets id 73, so ids 1..73 cover the
    // listed notes.
    constexpr int lowestBoxNote = 24, highestBoxNote = 96;

    namespace colours
    {
        const juce::Colour background{ 0xff0c1015 };
        const juce::Colour cellPastLength{ 0xff0f1318 };
        const juce::Colour cellSelected{ 0xff283746 };
        const juce::Colour cellActive{ 0xff1a2530 };
        const juce::Colour cellInactive{ 0xff121820 };
        const juce::Colour highlight{ 0xffff983d }; // selected outline and caption
        const juce::Colour cellOutline{ 0xff303b47 };
        const juce::Colour stepNumber{ 0xff8c98a5 };
        const juce::Colour noteActive{ 0xffeef2f5 };
        const juce::Colour noteInactive{ 0xff65717d };
        const juce::Colour flags{ 0xffffb15e };
        const juce::Colour gateText{ 0xff687583 };
        const juce::Colour divider{ 0xff27313c };
        const juce::Colour caption{ 0xffaeb7c1 };
        const juce::Colour help{ 0xff82909d };
    } // namespace colours

    constexpr float cellCorner = 5.0f;

    juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }
    juce::Font plainFont (float height) { return juce::Font (height, juce::Font::plain); }

    void addItems (juce::ComboBox& box, const juce::StringArray& items) { box.addItemList (items, 1); }
} // namespace

//==============================================================================
SequencerPanel::SequencerPanel (PatternStore& store) : patternStore (&store)
{
    // addItemList starts the ids at 1, so bank n (0-based) has id n + 1, and setPatternLength
    // relies on that when it selects lastBank + 1.
    addItems (bankBox, { "STEPS 1-16", "STEPS 17-32", "STEPS 33-48", "STEPS 49-64" });
    // The handler runs once soon after construction with whatever bank the box
    // then shows; installing it afterwards keeps it out of this constructor.
    bankBox.setSelectedId (1, juce::sendNotificationAsync);
    bankBox.onChange = [this] { bankChanged(); };

    initialiseStepControls();
    initialiseGeneratorControls();

    for (auto* button : { &gateButton, &accentButton, &slideButton, &tieButton })
        addAndMakeVisible (button);
    gateButton.onClick = [this] { writeSelectedStep (StepField::active); };
    accentButton.onClick = [this] { writeSelectedStep (StepField::accent); };
    slideButton.onClick = [this] { writeSelectedStep (StepField::slide); };
    tieButton.onClick = [this] { writeSelectedStep (StepField::tie); };

    for (auto* slider : { &gateLengthSlider, &probabilitySlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 20);
        ignoreTextWithoutNumber (*slider);
    }
    // The sliders step by whole units, so the int casts in writeSelectedStep lose nothing; gate
    // length is 10..100 and probability is 0..100.
    gateLengthSlider.setRange (10.0, 100.0, 1.0);
    probabilitySlider.setRange (0.0, 100.0, 1.0);
    gateLengthSlider.onValueChange = [this] { writeSelectedStep (StepField::gate); };
    probabilitySlider.onValueChange = [this] { writeSelectedStep (StepField::probability); };

    initialiseLabels();

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &bankBox,          &noteBox,           &octaveBox,           &ratchetBox,        &keyBox,
             &scaleBox,         &styleBox,          &gateLengthSlider,    &probabilitySlider, &noteLabel,
             &octaveLabel,      &gateLengthLabel,   &probabilityLabel,    &ratchetLabel,      &keyLabel,
             &scaleLabel,       &styleLabel,        &helpLabel,           &clearButton,       &dozoDevuButton,
             &rotateLeftButton, &rotateRightButton, &transposeDownButton, &transposeUpButton })
        addAndMakeVisible (c);

    initialiseTools();
    initialiseTooltips();
    // Shows the initially selected step in the controls; lastShown is not recorded here and is
    // first taken by showCurrentState or writeSelectedStep.
    refreshStepControls();
}

void SequencerPanel::initialiseStepControls()
{
    // Item ids follow note - noteIdOffset, which is the mapping writeSelectedStep inverts with +
    // noteIdOffset.
    for (int note = lowestBoxNote; note <= highestBoxNote; ++note)
        noteBox.addItem (sp::noteName (note), note - noteIdOffset);
    // The octave items get ids 1..5 for -2..+2, so id = octave + 3: an octave of -2 is id 1 and +2
    // is id 5.
    addItems (octaveBox, { "-2", "-1", "0", "+1", "+2" });
    // The ratchet ids 1..4 equal the repeat counts, so refreshStepControls can select step.ratchet
    // directly as an id.
    addItems (ratchetBox, { "1x", "2x", "3x", "4x" });

    noteBox.onChange = [this] { writeSelectedStep (StepField::note); };
    octaveBox.onChange = [this] { writeSelectedStep (StepField::octave); };
    ratchetBox.onChange = [this] { writeSelectedStep (StepField::ratchet); };
}

void SequencerPanel::initialiseGeneratorControls()
{
    // Key ids are the root key + 1: C is id 1 and B is id 12.
    addItems (keyBox, { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" });
    addItems (scaleBox, juce::StringArray (dozoDevuScaleNames, numDozoDevuScales));
    addItems (styleBox, juce::StringArray (dozoDevuStyleNames, numDozoDevuStyles));

    // These are set without notification, and the handlers are installed only below, so building
    // the panel never writes to the store or fires onPatternEdited.
    keyBox.setSelectedId (patternStore->getRootKey() + 1, juce::dontSendNotification);
    scaleBox.setSelectedId (patternStore->getScale() + 1, juce::dontSendNotification);
    styleBox.setSelectedId (patternStore->getStyle() + 1, juce::dontSendNotification);

    // Generator settings only take effect at the next DOZO DEVU: no refresh, no repaint.
    keyBox.onChange = [this]
    {
        // An id of 0 means no item is selected, and it is ignored; the key is clamped to 0..11
        // before it is stored.
        if (const auto id = keyBox.getSelectedId(); id > 0)
        {
            patternStore->setRootKey (std::clamp (id - 1, 0, 11));
            patternEdited();
        }
    };
    scaleBox.onChange = [this]
    {
        if (const auto id = scaleBox.getSelectedId(); id > 0)
        {
            // The scale and style ids are stored as id - 1 with no clamp here.
            patternStore->setScale (id - 1);
            patternEdited();
        }
    };
    styleBox.onChange = [this]
    {
        if (const auto id = styleBox.getSelectedId(); id > 0)
        {
            patternStore->setStyle (id - 1);
            patternEdited();
        }
    };
}

void SequencerPanel::initialiseLabels()
{
    const std::pair<juce::Label*, const char*> captions[] = {
        { &noteLabel, "NOTE" },
        { &octaveLabel, "OCTAVE" },
        { &gateLengthLabel, "GATE LENGTH" },
        { &probabilityLabel, "PROBABILITY" },
        { &ratchetLabel, "RATCHET" },
        { &keyLabel, "KEY" },
        { &scaleLabel, "SCALE / MODE" },
        { &styleLabel, "ACID STYLE" },
    };
    // Each caption label gets the same colour and left-centred justification.
    for (const auto& [label, text] : captions)
    {
        label->setText (text, juce::dontSendNotification);
        label->setColour (juce::Label::textColourId, colours::caption);
        label->setJustificationType (juce::Justification::centredLeft);
    }

    helpLabel.setText ("DOZO DEVU generator: choose KEY + SCALE/MODE + STYLE, then generate. "
                       "Accents/slides are intentionally selective.",
                       juce::dontSendNotification);
    helpLabel.setColour (juce::Label::textColourId, colours::help);
    helpLabel.setJustificationType (juce::Justification::centredLeft);
}

void SequencerPanel::initialiseTools()
{
    clearButton.onClick = [this]
    {
        // All 64 steps, whatever the length: a cleared memory is a clean start.
        patternStore->clearMemory (patternMemory);
        afterTool();
    };
    dozoDevuButton.onClick = [this]
    {
        // The generator and the rotate and transpose tools act on the first patternLength steps of
        // the current memory, and afterTool then shows the result and reports the edit.
        patternStore->generateDozoDevu (patternMemory, patternLength);
        afterTool();
    };
    rotateLeftButton.onClick = [this]
    {
        // Rotation by -1 or +1 moves the pattern one step left or right.
        patternStore->rotate (patternMemory, patternLength, -1);
        afterTool();
    };
    rotateRightButton.onClick = [this]
    {
        patternStore->rotate (patternMemory, patternLength, 1);
        afterTool();
    };
    transposeDownButton.onClick = [this]
    {
        // Transposing by 12 semitones moves the pattern one octave down or up.
        patternStore->transpose (patternMemory, patternLength, -12);
        afterTool();
    };
    transposeUpButton.onClick = [this]
    {
        patternStore->transpose (patternMemory, patternLength, 12);
        afterTool();
    };
}

void SequencerPanel::initialiseTooltips()
{
    bankBox.setTooltip ("Choose which 16-step bank is visible in the editor.");
    noteBox.setTooltip ("MIDI note assigned to the selected sequencer step.");
    octaveBox.setTooltip ("Per-step octave offset.");
    ratchetBox.setTooltip ("Repeat the selected step multiple times inside its step duration.");
    keyBox.setTooltip ("Root key used by the Dozo Devu pattern generator.");
    scaleBox.setTooltip ("Scale or mode used by the Dozo Devu generator, including major, minor and modal choices.");
    styleBox.setTooltip ("Select the musical behaviour of the Dozo Devu generator.");
    gateButton.setTooltip ("Enable or mute the selected step.");
    accentButton.setTooltip ("Accent the selected step for stronger filter, drive and VCA response.");
    slideButton.setTooltip ("Glide into the following note without a hard envelope retrigger.");
    tieButton.setTooltip ("Tie the selected step into the next step.");
    gateLengthSlider.setTooltip ("Length of the selected step gate as a percentage of the step duration.");
    probabilitySlider.setTooltip ("Chance that the selected step will play each cycle.");
    clearButton.setTooltip ("Clear the current pattern.");
    dozoDevuButton.setTooltip (
        "Generate a scale-aware Dozo Devu pattern one octave above the original generator range.");
    rotateLeftButton.setTooltip ("Rotate the active pattern one step to the left.");
    rotateRightButton.setTooltip ("Rotate the active pattern one step to the right.");
    transposeDownButton.setTooltip ("Transpose the active pattern down one octave.");
    transposeUpButton.setTooltip ("Transpose the active pattern up one octave.");
}

//==============================================================================
void SequencerPanel::setPatternStore (PatternStore& store)
{
    // A new store may hold anything, so the panel redraws unconditionally instead of comparing
    // with lastShown; the selection is clamped to the current length first.
    patternStore = &store;
    selectedStep = sp::clampSelection (selectedStep, patternLength);
    showCurrentState();
}

void SequencerPanel::setPatternMemory (int memory)
{
    // The memory is clamped to 0..numMemories - 1, and choosing the memory already shown does
    // nothing, so no refresh or repaint happens.
    const auto m = std::clamp (memory, 0, PatternStore::numMemories - 1);
    if (m == patternMemory)
        return;
    patternMemory = m;
    showCurrentState();
}

void SequencerPanel::setPatternLength (int steps)
{
    // The length is clamped first, because the last usable bank and the selection are both derived
    // from it.
    patternLength = sp::clampPatternLength (steps);
    const auto lastBank = sp::lastBankFor (patternLength);
    // A bank left past the new length is replaced by the last bank that still holds steps; its box
    // is updated without notification so that bankChanged does not run again.
    if (lastBank < visibleBank)
    {
        visibleBank = lastBank;
        bankBox.setSelectedId (lastBank + 1, juce::dontSendNotification);
    }
    selectedStep = sp::clampSelection (selectedStep, patternLength);

    // Called on every refresh tick: an unchanged panel is neither refreshed nor repainted.
    if (captureShownState() != lastShown)
        showCurrentState();
}

SequencerPanel::ShownState SequencerPanel::captureShownState() const noexcept
{
    // The snapshot covers every stored word the panel draws (the visible bank's steps and the
    // selected step) and the generator settings, so an edit made through any other path shows up
    // as a difference.
    ShownState state;
    state.store = patternStore;
    state.memory = patternMemory;
    state.length = patternLength;
    state.bank = visibleBank;
    state.selected = selectedStep;
    // Column c of bank b reads step stepsPerBank * b + c; in bank 2, column 3 is step 2 *
    // stepsPerBank + 3.
    for (int column = 0; column < sp::stepsPerBank; ++column)
        state.visibleSteps[(size_t) column] =
            patternStore->getStepWord (patternMemory, sp::stepsPerBank * visibleBank + column);
    state.selectedWord = patternStore->getStepWord (patternMemory, selectedStep);
    state.rootKey = patternStore->getRootKey();
    state.scale = patternStore->getScale();
    state.style = patternStore->getStyle();
    return state;
}

void SequencerPanel::showCurrentState()
{
    // The state is recorded first; refreshStepControls cannot change the store, because
    // writeSelectedStep ignores callbacks while updatingControls is set.
    lastShown = captureShownState();
    refreshStepControls();
    repaint();
}

void SequencerPanel::refreshStepControls()
{
    // The setter raises updatingControls for this scope and restores it on return, so no control
    // written below can write back into the store.
    const juce::ScopedValueSetter<bool> updating (updatingControls, true);
    const auto word = patternStore->getStepWord (patternMemory, selectedStep);
    const auto step = unpackStepWord (word);

    // A stored note the box does not list is shown by name with no item
    // selected, so that the box never stands for a note the step does not hold.
    if (const auto id = sp::noteBoxIdFor (step.note); id > 0)
        noteBox.setSelectedId (id, juce::dontSendNotification);
    else
        noteBox.setText (sp::noteName (step.note), juce::dontSendNotification);

    // A stored octave outside -2..2 is shown clamped; for example, -3 displays as id 1, which is
    // -2.
    octaveBox.setSelectedId (std::clamp (step.octave, -2, 2) + 3, juce::dontSendNotification);
    gateButton.setToggleState (step.active, juce::dontSendNotification);
    accentButton.setToggleState (step.accent, juce::dontSendNotification);
    slideButton.setToggleState (step.slide, juce::dontSendNotification);
    tieButton.setToggleState (step.tie, juce::dontSendNotification);
    gateLengthSlider.setValue (step.gate, juce::dontSendNotification);
    probabilitySlider.setValue (step.probability, juce::dontSendNotification);
    // Ratchet counts of 1..4 are their own item ids.
    ratchetBox.setSelectedId (step.ratchet, juce::dontSendNotification);

    // The generator boxes also follow the store, so key, scale and style changes made elsewhere
    // (for example by a preset) appear here.
    keyBox.setSelectedId (patternStore->getRootKey() + 1, juce::dontSendNotification);
    scaleBox.setSelectedId (patternStore->getScale() + 1, juce::dontSendNotification);
    styleBox.setSelectedId (patternStore->getStyle() + 1, juce::dontSendNotification);
}

//==============================================================================
void SequencerPanel::writeSelectedStep (StepField field)
{
    // Control updates made by refreshStepControls end here, so showing a step never writes it
    // back.
    if (updatingControls)
        return;

    // Only the field this control owns changes; the others are written back as
    // stored (setStep keeps every field inside the range a step may hold).
    auto step = patternStore->getStep (patternMemory, selectedStep);
    switch (field)
    {
        case StepField::note:
            // An id of 0 means the box shows an unlisted note by name only; returning keeps the
            // stored note instead of overwriting it.
            if (noteBox.getSelectedId() <= 0)
                return;
            // Item id 1 becomes note 24 and id 73 becomes note 96.
            step.note = noteBox.getSelectedId() + noteIdOffset;
            break;
        case StepField::octave:
            if (octaveBox.getSelectedId() <= 0)
                return;
            // Item id 1 becomes octave -2 and id 5 becomes +2.
            step.octave = octaveBox.getSelectedId() - 3;
            break;
        case StepField::active:
            step.active = gateButton.getToggleState();
            break;
        case StepField::accent:
            step.accent = accentButton.getToggleState();
            break;
        case StepField::slide:
            step.slide = slideButton.getToggleState();
            break;
        case StepField::tie:
            step.tie = tieButton.getToggleState();
            break;
        case StepField::gate:
            step.gate = (int) gateLengthSlider.getValue();
            break;
        case StepField::probability:
            step.probability = (int) probabilitySlider.getValue();
            break;
        case StepField::ratchet:
            // An id of 0 (nothing selected) is stored as a single hit, and any id above 4 as 4.
            step.ratchet = std::clamp (ratchetBox.getSelectedId(), 1, 4);
            break;
    }
    // The whole step is written back, with the untouched fields as they were read.
    patternStore->setStep (patternMemory, selectedStep, step);
    // The controls already show the edit; refreshing them here would fight a drag.
    lastShown = captureShownState();
    repaint();
    // onPatternEdited is fired only after the store holds the new value and lastShown matches it.
    patternEdited();
}

void SequencerPanel::bankChanged()
{
    // getSelectedItemIndex is -1 when nothing is selected, and the clamp turns that into bank 0.
    visibleBank = std::clamp (bankBox.getSelectedItemIndex(), 0, sp::numBanks - 1);
    selectedStep = sp::selectionAfterBankChange (visibleBank, selectedStep, patternLength);
    showCurrentState();
}

void SequencerPanel::selectStep (int step)
{
    // The step comes from stepAtPosition in mouseDown and is stored as given.
    selectedStep = step;
    showCurrentState();
}

void SequencerPanel::afterTool()
{
    // The store is shown before the edit is reported, so the owner's handler sees the panel in its
    // new state.
    showCurrentState();
    patternEdited();
}

void SequencerPanel::patternEdited()
{
    // The callback is optional; a panel with no handler still edits the store.
    if (onPatternEdited != nullptr)
        onPatternEdited();
}

//==============================================================================
void SequencerPanel::mouseDown (const juce::MouseEvent& event)
{
    // Only a position that stepAtPosition turns into a step changes the selection; clicks anywhere
    // else are ignored.
    if (const auto step = sp::stepAtPosition (getWidth(), event.position, visibleBank, patternLength))
        selectStep (*step);
}

void SequencerPanel::paint (juce::Graphics& g)
{
    g.fillAll (colours::background);

    for (int column = 0; column < sp::stepsPerBank; ++column)
        paintCell (g, column);

    const auto width = getWidth();
    // The divider is drawn only when the panel is wider than 20 px, which keeps its width, width -
    // 20, positive.
    if (width - 10 > 10)
    {
        g.setColour (colours::divider);
        g.fillRect (10, 166, width - 20, 1);
    }

    g.setColour (colours::highlight);
    g.setFont (boldFont (12.0f));
    g.drawText (sp::selectedStepCaption (selectedStep), juce::Rectangle<int> (12, 174, 160, 20),
                juce::Justification::centredLeft, true);
}

void SequencerPanel::paintCell (juce::Graphics& g, int column)
{
    const auto r = sp::cellBounds (getWidth(), column);
    // A panel narrower than its margins has no room for cells.
    if (! (r.getWidth() > 0.0f))
        return;

    // s is the step's index in the memory: the visible bank's first step plus the column.
    const auto s = sp::stepsPerBank * visibleBank + column;
    const auto step = unpackStepWord (patternStore->getStepWord (patternMemory, s));
    // Cells past the length keep their outline and number but are drawn dim, with no note, flags
    // or gate text.
    const auto inPattern = s < patternLength;
    const auto selected = s == selectedStep;

    // The fill is chosen in order: past the length, then selected, then active, then inactive; so
    // a selected muted step still shows as selected.
    g.setColour (
        ! inPattern ? colours::cellPastLength
                    : (selected ? colours::cellSelected : (step.active ? colours::cellActive : colours::cellInactive)));
    g.fillRoundedRectangle (r, cellCorner);
    g.setColour (selected ? colours::highlight : colours::cellOutline);
    g.drawRoundedRectangle (r, cellCorner, selected ? 2.0f : 1.0f);

    g.setColour (colours::stepNumber);
    g.setFont (boldFont (11.0f));
    // Steps are numbered from 1 on screen, so step index 0 shows "1".
    g.drawText (juce::String (s + 1), r.withHeight (20.0f), juce::Justification::centred, true);

    if (! inPattern)
        return;

    // The y passed in is a panel coordinate rather than an offset inside the cell; only x and
    // width come from the cell.
    const auto textArea = [&r] (float y, float h) { return sp::roundedArea (r.getX(), y, r.getWidth(), h); };
    g.setColour (step.active ? colours::noteActive : colours::noteInactive);
    g.setFont (boldFont (13.0f));
    g.drawFittedText (sp::cellNoteText (step), textArea (32.0f, 34.0f), juce::Justification::centred, 2);

    g.setColour (colours::flags);
    g.setFont (plainFont (10.0f));
    g.drawFittedText (sp::cellFlagsText (step), textArea (66.0f, 24.0f), juce::Justification::centred, 1);

    g.setColour (colours::gateText);
    g.setFont (plainFont (9.5f));
    g.drawFittedText (sp::cellGateText (step), textArea (90.0f, 20.0f), juce::Justification::centred, 1);
}

void SequencerPanel::resized()
{
    // Two rows of controls start at x origins derived from the width; every control below is
    // placed at a fixed offset from its row's origin.
    const auto x0 = sp::firstRowX (getWidth());
    const auto x1 = sp::secondRowX (getWidth());

    bankBox.setBounds (x0, 204, 112, 28);
    noteLabel.setBounds (x0 + 118, 196, 94, 18);
    noteBox.setBounds (x0 + 118, 214, 94, 28);
    octaveLabel.setBounds (x0 + 218, 196, 66, 18);
    octaveBox.setBounds (x0 + 218, 214, 66, 28);
    gateButton.setBounds (x0 + 290, 212, 64, 28);
    accentButton.setBounds (x0 + 360, 212, 76, 28);
    slideButton.setBounds (x0 + 442, 212, 66, 28);
    tieButton.setBounds (x0 + 514, 212, 52, 28);
    keyLabel.setBounds (x0 + 572, 196, 58, 18);
    keyBox.setBounds (x0 + 572, 214, 58, 28);
    scaleLabel.setBounds (x0 + 636, 196, 132, 18);
    scaleBox.setBounds (x0 + 636, 214, 132, 28);
    styleLabel.setBounds (x0 + 774, 196, 108, 18);
    styleBox.setBounds (x0 + 774, 214, 108, 28);
    dozoDevuButton.setBounds (x0 + 888, 214, 92, 28);
    clearButton.setBounds (x0 + 986, 214, 52, 28);

    gateLengthLabel.setBounds (x1, 252, 120, 18);
    gateLengthSlider.setBounds (x1, 272, 214, 28);
    probabilityLabel.setBounds (x1 + 224, 252, 110, 18);
    probabilitySlider.setBounds (x1 + 224, 272, 214, 28);
    ratchetLabel.setBounds (x1 + 448, 252, 74, 18);
    ratchetBox.setBounds (x1 + 448, 272, 74, 28);
    rotateLeftButton.setBounds (x1 + 532, 272, 82, 28);
    rotateRightButton.setBounds (x1 + 624, 272, 82, 28);
    transposeDownButton.setBounds (x1 + 716, 272, 44, 28);
    transposeUpButton.setBounds (x1 + 770, 272, 44, 28);

    // The help label spans the width less 24 px margins on each side, with the width floored at 0
    // for a very narrow panel.
    helpLabel.setBounds (24, 312, std::max (getWidth() - 48, 0), 38);
}

} // namespace tarnwell
