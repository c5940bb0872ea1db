/*
 * Builds every control of the plug-in window, binds each to its parameter and wires selections,
 * pages, tooltips, splash and refresh. The constructor runs the build and attach steps in a fixed
 * order, because some steps need the results of earlier ones. Item lists must exist before a box
 * is attached, and parameter texts before value texts replace them. Every control must exist
 * before page membership and help texts are registered. Attachments are kept in vectors owned by
 * the editor, so bindings live exactly as long as the window; lookups map catalog indices onto the
 * performance and group arrays.
 */
#include "editor/TarnwellAudioProcessorEditor.h"

#include "editor/EditorLayout.h"
#include "editor/EditorRefresh.h"
#include "editor/ValueTexts.h"
#include "engine/ParameterIds.h"
#include "engine/effects/EffectProgramNames.h"
#include "engine/modulation/ModulationDestinations.h"
#include "views/ValueBoxInput.h"

using namespace tarnwell::catalog;
namespace refresh = tarnwell::refresh;

namespace
{
constexpr juce::uint32 captionColour = 0xffadb5bf;
// Captions sit in 70 to 92 px cells: at the framework's 15 px, "ACCENT AMOUNT" and
// "STEREO SPREAD" do not fit even squeezed and end in an ellipsis.
constexpr float captionTextHeight = 13.0f;
// The plug-in's version, as the build gives it to the host.
constexpr const char* versionText = JucePlugin_VersionString;
} // namespace

//==============================================================================
TarnwellAudioProcessorEditor::TarnwellAudioProcessorEditor (TarnwellAudioProcessor& p) :
    juce::AudioProcessorEditor (p), processorRef (p)
{
    // Every child inherits the knob look-and-feel from the window.
    setLookAndFeel (&lookAndFeel);
    // Sizing comes first so the resize limits and aspect ratio are in place before any child is
    // laid out.
    setupWindow();

    buildTopBar();
    buildSequencerLaneButtons();
    buildFixedBoxesAndToggles();
    // Fixed knobs are built in two runs, so the sequencer knobs join the window after the envelope
    // and LFO controls. Later children are drawn above earlier ones.
    buildFixedKnobs (0, firstSequencerKnob);
    buildBoxCaptions();
    buildEnvelopes();
    buildLfos();
    buildFixedKnobs (firstSequencerKnob, numFixedKnobs);

    // Bindings: the knobs' value texts go in after their attachments, which
    // install the parameters' own texts.
    attachFixedKnobs();
    installValueTexts();
    attachEnvelopesAndLfos();
    attachFixedBoxesAndToggles();
    // Binds the lane controls to lane 0, the initial selectedLane.
    attachSequencerLaneControls();

    // The DADORAR and FX families build and attach in one step each, after the fixed controls.
    buildDadorarLayers();
    buildFxSlots();
    buildPageButtons();
    // Needs the envelopes and LFOs built and attached, since the editors are handed their
    // controls.
    pointCurveEditorsAtFirstInstances();
    // Runs once every control exists, because the visibility table takes their addresses.
    registerPageMembers();
    connectActions();
    syncAllWavetableSelectors();
    // Runs after every control is set up, so a help entry replaces the default tooltip setupKnob
    // gave a knob.
    registerHelpTexts();

    // Value boxes and combo-box texts were built before their controls had a
    // parent, in the framework's default colours, and the framework rebuilds
    // them only on a look-and-feel change: rebuild them in the window's colours.
    sendLookAndFeelChange();

    // Last but one: every control exists and is bound, so showing the first page
    // hides the other pages' controls; only overlays and the refresh come after.
    setPage (0);
    showSplash();
    // The tick starts last, so the first refresh sees a complete window.
    startTimerHz (refresh::ticksPerSecond);
}

TarnwellAudioProcessorEditor::~TarnwellAudioProcessorEditor()
{
    // No tick may run on a half-destroyed window, and the look-and-feel must
    // outlive every component that still points at it.
    stopTimer();
    setLookAndFeel (nullptr);
}

//==============================================================================
void TarnwellAudioProcessorEditor::setupWindow()
{
    setResizable (true, true);
    // 885 = 0.75 x 1180 and 1770 = 1.5 x 1180; likewise 615 and 1230 for the 820 px height.
    setResizeLimits (885, 615, 1770, 1230); // 0.75x to 1.5x the design canvas
    // A fixed design ratio (1180 / 820, about 1.44) keeps one uniform scale valid for both axes.
    if (auto* windowConstrainer = getConstrainer())
        windowConstrainer->setFixedAspectRatio ((double) tarnwell::layout::designWidth
                                                / (double) tarnwell::layout::designHeight);
    setSize (tarnwell::layout::designWidth, tarnwell::layout::designHeight);
}

void TarnwellAudioProcessorEditor::buildTopBar()
{
    // Shared set-up for the four top-bar labels: text, colour, centring and adding to the window.
    auto label = [this] (juce::Label& l, const juce::String& text, juce::uint32 colour)
    {
        l.setText (text, juce::dontSendNotification);
        l.setColour (juce::Label::textColourId, juce::Colour (colour));
        l.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (l);
    };
    titleLabel.setFont (juce::Font (22.0f, juce::Font::bold));
    label (titleLabel, "KELSTRON", 0xffffa34d);
    subtitleLabel.setFont (juce::Font (10.5f, juce::Font::plain));
    label (subtitleLabel, "Synth Design by ORX-58", 0xff8f98a3);
    label (versionLabel, juce::String ("v") + versionText, 0xff8f98a3);
    label (clockLabel, {}, 0xffc9d1da);

    // Preset IDs start at 1, so selecting ID 0 below leaves nothing selected and shows "CURRENT
    // STATE".
    presetBox.addItemList (tarnwell::PresetManager::getFactoryPresetNames(), 1);
    presetBox.setTextWhenNothingSelected ("CURRENT STATE");
    presetBox.setSelectedId (0, juce::dontSendNotification);
    addAndMakeVisible (presetBox);

    saveButton.setButtonText ("SAVE");
    loadButton.setButtonText ("LOAD");
    addAndMakeVisible (saveButton);
    addAndMakeVisible (loadButton);
}

void TarnwellAudioProcessorEditor::buildSequencerLaneButtons()
{
    for (int n = 0; n < 4; ++n)
    {
        auto& button = seqOscButtons[(size_t) n];
        button.setButtonText ("SEQ OSC " + juce::String (n + 1));
        // n is captured by value, so each button selects its own lane, 0..3.
        button.onClick = [this, n] { selectSequencerLane (n); };
        button.setTooltip ("Edit the independent sequencer assigned to oscillator " + juce::String (n + 1) + ".");
        addAndMakeVisible (button);
    }
}

void TarnwellAudioProcessorEditor::buildFixedBoxesAndToggles()
{
    // Item lists first: a combo-box attachment selects its box by item index.
    for (int b = 0; b < numFixedBoxes; ++b)
        if (fixedBoxes[b].items != nullptr)
            comboBoxes[(size_t) b].addItemList (fixedBoxes[b].items(), fixedBoxes[b].firstItemId);

    for (auto& box : comboBoxes)
        addAndMakeVisible (box);

    for (int t = 0; t < numFixedToggles; ++t)
    {
        toggles[(size_t) t].setButtonText (fixedToggles[t].caption);
        addAndMakeVisible (toggles[(size_t) t]);
    }

    for (auto* display : { &wavetableDisplayA, &wavetableDisplayB, &wavetableDisplayC, &wavetableDisplayD })
        addAndMakeVisible (*display);
    addAndMakeVisible (sequencerPanel);
}

void TarnwellAudioProcessorEditor::buildFixedKnobs (int firstIndex, int endIndex)
{
    // Half-open range: firstIndex is built, endIndex is not.
    for (int i = firstIndex; i < endIndex; ++i)
        setupKnob (fixedKnob (i), fixedKnobCaption (i), fixedKnobs[i].caption);
}

void TarnwellAudioProcessorEditor::buildBoxCaptions()
{
    for (int c = 0; c < numBoxCaptions; ++c)
    {
        auto& label = boxLabels[(size_t) c];
        // captionedBoxes maps a caption slot to the box index whose catalog caption it shows.
        label.setText (fixedBoxes[captionedBoxes[c]].caption, juce::dontSendNotification);
        label.setFont (juce::Font (captionTextHeight));
        label.setColour (juce::Label::textColourId, juce::Colour (captionColour));
        addAndMakeVisible (label);
    }
}

void TarnwellAudioProcessorEditor::buildEnvelopes()
{
    // The unqualified name is the member label array; the qualified one is the catalog's caption
    // texts.
    for (size_t c = 0; c < envelopeCaptions.size(); ++c)
        setupCaptionLabel (envelopeCaptions[c], tarnwell::catalog::envelopeCaptions[c]);

    // One list of destinations serves all twenty envelope route boxes. IDs start at 1, so choice i
    // has ID i + 1.
    const auto destinations = tarnwell::buildModDestinationChoices();
    for (int k = 0; k < 5; ++k)
    {
        auto& env = envelopes[(size_t) k];
        env.selectButton.setButtonText ("ENV " + juce::String (k + 1));
        env.selectButton.onClick = [this, k] { selectEnvelope (k); };
        addAndMakeVisible (env.selectButton);

        for (auto* knob : { &env.attack, &env.decay, &env.sustain, &env.release, &env.curve })
            setupModulationKnob (*knob);
        env.retrigger.setButtonText ("RETRIGGER");
        env.drawMode.setButtonText ("DRAW MODE");
        env.drawLoop.setButtonText ("LOOP DRAW");
        env.clearButton.setButtonText ("CLEAR");
        env.templateButton.setButtonText ("TEMPLATE");
        setupModulationKnob (env.drawTime);
        // The casts give the initializer list one element type, since the toggles and text buttons
        // differ in class.
        for (juce::Button* b :
             { (juce::Button*) &env.retrigger, (juce::Button*) &env.drawMode, (juce::Button*) &env.drawLoop,
               (juce::Button*) &env.clearButton, (juce::Button*) &env.templateButton })
            addAndMakeVisible (b);

        for (size_t r = 0; r < 4; ++r)
        {
            env.routeBoxes[r].addItemList (destinations, 1);
            addAndMakeVisible (env.routeBoxes[r]);
            setupRouteAmountSlider (env.routeAmounts[r]);
        }
    }
    // One set of four route captions serves all five envelopes; only the selected envelope's boxes
    // are shown.
    for (size_t r = 0; r < 4; ++r)
        setupCaptionLabel (envelopeRouteCaptions[r], "ROUTE " + juce::String ((int) r + 1));
    addAndMakeVisible (envelopeCurveEditor);
}

void TarnwellAudioProcessorEditor::buildLfos()
{
    for (size_t c = 0; c < lfoCaptions.size(); ++c)
        setupCaptionLabel (lfoCaptions[c], tarnwell::catalog::lfoCaptions[c]);

    const auto destinations = tarnwell::buildModDestinationChoices();
    const auto divisions = lfoDivisionItems();
    const auto shapes = lfoShapeItems();
    for (int k = 0; k < 5; ++k)
    {
        auto& lfo = lfos[(size_t) k];
        lfo.selectButton.setButtonText ("LFO " + juce::String (k + 1));
        lfo.selectButton.onClick = [this, k] { selectLfo (k); };
        addAndMakeVisible (lfo.selectButton);

        for (auto* knob : { &lfo.rate, &lfo.phase, &lfo.fade })
            setupModulationKnob (*knob);
        lfo.hostSync.setButtonText ("HOST SYNC");
        lfo.retrigger.setButtonText ("RETRIGGER");
        addAndMakeVisible (lfo.hostSync);
        addAndMakeVisible (lfo.retrigger);
        lfo.divisionBox.addItemList (divisions, 1);
        lfo.shapeBox.addItemList (shapes, 1);
        addAndMakeVisible (lfo.divisionBox);
        addAndMakeVisible (lfo.shapeBox);
        lfo.clearButton.setButtonText ("CLEAR");
        lfo.sineTemplateButton.setButtonText ("SINE TEMPLATE");
        lfo.invertButton.setButtonText ("INVERT");
        // All three are TextButtons, so the list deduces one pointer type without casts.
        for (auto* b : { &lfo.clearButton, &lfo.sineTemplateButton, &lfo.invertButton })
            addAndMakeVisible (b);

        for (size_t r = 0; r < 4; ++r)
        {
            lfo.routeBoxes[r].addItemList (destinations, 1);
            addAndMakeVisible (lfo.routeBoxes[r]);
            setupRouteAmountSlider (lfo.routeAmounts[r]);
        }
    }
    for (size_t r = 0; r < 4; ++r)
        setupCaptionLabel (lfoRouteCaptions[r], "ROUTE " + juce::String ((int) r + 1));
    addAndMakeVisible (lfoWaveEditor);
}

//==============================================================================
void TarnwellAudioProcessorEditor::attachFixedKnobs()
{
    // Lane knobs follow the selected lane and are bound by attachSequencerLaneControls.
    for (int i = 0; i < numFixedKnobs; ++i)
        if (fixedKnobs[i].laneSlot == notALaneControl)
            attachSlider (fixedKnob (i), fixedKnobs[i].parameterId);
}

void TarnwellAudioProcessorEditor::installValueTexts()
{
    // The attachment installed the parameter's own texts; the box is refreshed by
    // hand because replacing the function alone leaves the old text showing. Typed
    // text is read in the same unit ("3.00 kHz" is 3000 Hz, not 3); text without a
    // number leaves the knob as it is.
    auto install = [] (juce::Slider& knob, juce::String (*format) (double), double (*parse) (const juce::String&))
    {
        // The plain function pointers convert to the slider's std::function members.
        knob.textFromValueFunction = format;
        knob.valueFromTextFunction = parse;
        tarnwell::ignoreTextWithoutNumber (knob);
        knob.updateText();
    };
    install (fixedKnob (0), tarnwell::formatCents, tarnwell::parseCents);                            // MASTER TUNE
    install (fixedKnob (1), tarnwell::formatFrequency, tarnwell::parseFrequency);                    // CUTOFF
    install (fixedKnob (firstFilterKnob), tarnwell::formatFrequency, tarnwell::parseFrequency);      // CUTOFF
    install (fixedKnob (firstFilterKnob + 10), tarnwell::formatFrequency, tarnwell::parseFrequency); // F2 CUTOFF
}

void TarnwellAudioProcessorEditor::attachEnvelopesAndLfos()
{
    using namespace tarnwell;
    // k indexes the five-entry ID arrays, and r the second index of the per-route ones.
    for (size_t k = 0; k < 5; ++k)
    {
        auto& env = envelopes[k];
        attachSlider (env.attack, ids::envAttack[k]);
        attachSlider (env.decay, ids::envDecay[k]);
        attachSlider (env.sustain, ids::envSustain[k]);
        attachSlider (env.release, ids::envRelease[k]);
        attachSlider (env.curve, ids::envCurve[k]);
        attachSlider (env.drawTime, ids::envDrawTime[k]);
        attachButton (env.retrigger, ids::envRetrig[k]);
        attachButton (env.drawMode, ids::envDrawMode[k]);
        attachButton (env.drawLoop, ids::envDrawLoop[k]);
        for (size_t r = 0; r < 4; ++r)
        {
            attachComboBox (env.routeBoxes[r], ids::envDest[k][r]);
            attachSlider (env.routeAmounts[r], ids::envAmount[k][r]);
        }
    }
    for (size_t k = 0; k < 5; ++k)
    {
        auto& lfo = lfos[k];
        attachSlider (lfo.rate, ids::lfoRate[k]);
        attachSlider (lfo.phase, ids::lfoPhase[k]);
        attachSlider (lfo.fade, ids::lfoFade[k]);
        attachButton (lfo.hostSync, ids::lfoSync[k]);
        attachButton (lfo.retrigger, ids::lfoRetrig[k]);
        attachComboBox (lfo.divisionBox, ids::lfoDivision[k]);
        attachComboBox (lfo.shapeBox, ids::lfoShape[k]);
        for (size_t r = 0; r < 4; ++r)
        {
            attachComboBox (lfo.routeBoxes[r], ids::lfoDest[k][r]);
            attachSlider (lfo.routeAmounts[r], ids::lfoAmount[k][r]);
        }
    }
}

void TarnwellAudioProcessorEditor::attachFixedBoxesAndToggles()
{
    for (int b = 0; b < numFixedBoxes; ++b)
        if (fixedBoxes[b].parameterId != nullptr && fixedBoxes[b].laneSlot == notALaneControl)
            attachComboBox (comboBoxes[(size_t) b], fixedBoxes[b].parameterId);

    for (int t = 0; t < numFixedToggles; ++t)
        if (fixedToggles[t].laneSlot == notALaneControl)
            attachButton (toggles[(size_t) t], fixedToggles[t].parameterId);
}

//==============================================================================
void TarnwellAudioProcessorEditor::buildDadorarLayers()
{
    addAndMakeVisible (dadorarDisplay1);
    addAndMakeVisible (dadorarDisplay2);

    // Layer 0 and 1 are the two DADORAR pages. The ID tables are indexed knob first, then layer.
    for (size_t layer = 0; layer < 2; ++layer)
    {
        auto& d = dadorar[layer];
        d.loadButton.setButtonText ("LOAD WAV");
        addAndMakeVisible (d.loadButton);
        for (size_t t = 0; t < d.toggles.size(); ++t)
        {
            d.toggles[t].setButtonText (dadorarToggleCaptions[t]);
            addAndMakeVisible (d.toggles[t]);
        }
        for (size_t k = 0; k < d.knobs.size(); ++k)
            setupKnob (d.knobs[k], d.captions[k], dadorarKnobCaptions[k]);
        for (size_t k = 0; k < d.knobs.size(); ++k)
            attachSlider (d.knobs[k], dadorarKnobIds[k][layer]);
        for (size_t t = 0; t < d.toggles.size(); ++t)
            attachButton (d.toggles[t], dadorarToggleIds[t][layer]);
    }
}

void TarnwellAudioProcessorEditor::buildFxSlots()
{
    using namespace tarnwell;
    const auto programs = getEffectProgramNames();
    const auto routes = fxRouteItems();
    // Each entry is a per-slot ID array, so knobIds[k][n] is knob k of slot n.
    static constexpr const char* const* knobIds[5] = { ids::fxA, ids::fxB, ids::fxC, ids::fxD, ids::fxMix };
    // Starting captions only; updateFxSlotCaptions replaces them from the selected effect type.
    static constexpr const char* initialCaptions[5] = { "A", "B", "C", "D", "MIX" };

    for (int n = 0; n < 4; ++n)
    {
        auto& fx = fxSlots[(size_t) n];
        fx.title.setText ("FX SLOT " + juce::String (n + 1), juce::dontSendNotification);
        // Slot 1's title is orange, the other three blue.
        fx.title.setColour (juce::Label::textColourId, juce::Colour (n == 0 ? 0xffff983du : 0xff8bd6ffu));
        fx.title.setFont (juce::Font (13.0f, juce::Font::bold));
        addAndMakeVisible (fx.title);
        fx.onToggle.setButtonText ("ON");
        addAndMakeVisible (fx.onToggle);
        fx.typeBox.addItemList (programs, 1);
        addAndMakeVisible (fx.typeBox);
        fx.routeBox.addItemList (routes, 1);
        fx.routeBox.setTooltip ("Choose which oscillator source(s) this FX slot processes. ALL keeps the classic "
                                "post-filter/master FX path.");
        addAndMakeVisible (fx.routeBox);

        for (size_t k = 0; k < 5; ++k)
            setupKnob (fx.knobs[k], fx.captions[k], initialCaptions[k]);
        for (size_t k = 0; k < 5; ++k)
            attachSlider (fx.knobs[k], knobIds[k][n]);
        attachComboBox (fx.typeBox, ids::fxType[n]);
        attachComboBox (fx.routeBox, ids::fxRoute[n]);
        attachButton (fx.onToggle, ids::fxOn[n]);
        // Set after attaching. The direct call then applies captions for the type the attachment
        // already selected.
        fx.typeBox.onChange = [this, n] { updateFxSlotCaptions (n); };
        updateFxSlotCaptions (n);
    }
}

void TarnwellAudioProcessorEditor::buildPageButtons()
{
    for (int k = 0; k < numPages; ++k)
    {
        auto& button = pageButtons[(size_t) k];
        button.setButtonText (pageButtonTexts[k]);
        addAndMakeVisible (button);
    }
    // Click handlers go in a second pass; each captures its page index by value.
    for (int k = 0; k < numPages; ++k)
        pageButtons[(size_t) k].onClick = [this, k] { setPage (k); };
}

void TarnwellAudioProcessorEditor::pointCurveEditorsAtFirstInstances()
{
    connectEnvelopeEditor();
    connectLfoEditor();
}

void TarnwellAudioProcessorEditor::connectEnvelopeEditor()
{
    // The editor gets raw pointers to the selected envelope's controls. They stay valid because
    // envelopes is a fixed array member of the window.
    auto& env = envelopes[(size_t) selectedEnvelope];
    envelopeCurveEditor.setControls (&env.attack, &env.decay, &env.sustain, &env.release, &env.curve, &env.drawMode,
                                     &env.drawTime);
    // The matrix and index tell the editor which envelope's shape to draw.
    envelopeCurveEditor.setShapeSource (&processorRef.engine.getModulationMatrix(), selectedEnvelope);
}

void TarnwellAudioProcessorEditor::connectLfoEditor()
{
    auto& lfo = lfos[(size_t) selectedLfo];
    lfoWaveEditor.setControls (&lfo.rate, &lfo.phase, &lfo.fade, &lfo.shapeBox, &lfo.hostSync, &lfo.divisionBox);
    lfoWaveEditor.setShapeSource (&processorRef.engine.getModulationMatrix(), selectedLfo);
}

//==============================================================================
void TarnwellAudioProcessorEditor::setupKnob (juce::Slider& knob, juce::Label& caption, const juce::String& text)
{
    setupModulationKnob (knob);
    // The default text lowercases the caption: "CUTOFF" becomes "Adjust cutoff. Hover controls…".
    // A help entry may replace it later.
    knob.setTooltip ("Adjust " + text.toLowerCase() + ". Hover controls for one second to see contextual help.");
    setupCaptionLabel (caption, text);
}

void TarnwellAudioProcessorEditor::setupModulationKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // A 70 x 17 editable box under the dial; false means the box is not read-only.
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 17);
    addAndMakeVisible (knob);
}

void TarnwellAudioProcessorEditor::setupRouteAmountSlider (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 66, 18);
    addAndMakeVisible (slider);
}

void TarnwellAudioProcessorEditor::setupCaptionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (captionTextHeight));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colour (captionColour));
    addAndMakeVisible (label);
}

void TarnwellAudioProcessorEditor::attachSlider (juce::Slider& slider, const char* parameterId)
{
    // A null or unknown ID gives no parameter; a null entry is still appended and the knob stays
    // unbound.
    auto* parameter = parameterId != nullptr ? processorRef.parameters.getParameter (parameterId) : nullptr;
    // No undo manager is passed, so knob moves are not recorded for undo.
    sliderAttachments.push_back (parameter != nullptr
                                     ? std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, nullptr)
                                     : nullptr);
    // A typo must not move the knob: the attachment's reader would make 0 of it.
    tarnwell::ignoreTextWithoutNumber (slider);
    if (tarnwell::isModulationDestination (parameterId))
        registerModulationTarget (&slider, parameterId);
}

void TarnwellAudioProcessorEditor::attachButton (juce::Button& button, const char* parameterId)
{
    // The check works only in debug builds; the attachment is constructed in every build.
    jassert (processorRef.parameters.getParameter (parameterId) != nullptr);
    buttonAttachments.push_back (std::make_unique<ButtonAttachment> (processorRef.parameters, parameterId, button));
}

void TarnwellAudioProcessorEditor::attachComboBox (juce::ComboBox& box, const char* parameterId)
{
    jassert (processorRef.parameters.getParameter (parameterId) != nullptr);
    comboBoxAttachments.push_back (std::make_unique<ComboBoxAttachment> (processorRef.parameters, parameterId, box));
}

juce::Slider& TarnwellAudioProcessorEditor::fixedKnob (int catalogIndex)
{
    jassert (catalogIndex >= 0 && catalogIndex < numFixedKnobs);
    // Indices below numPerformanceKnobs name the performance knobs; the rest are offset into
    // knobs, so numPerformanceKnobs + 2 gives knobs[2].
    return catalogIndex < numPerformanceKnobs ? performanceKnobs[(size_t) catalogIndex]
                                              : knobs[(size_t) (catalogIndex - numPerformanceKnobs)];
}

juce::Label& TarnwellAudioProcessorEditor::fixedKnobCaption (int catalogIndex)
{
    jassert (catalogIndex >= 0 && catalogIndex < numFixedKnobs);
    return catalogIndex < numPerformanceKnobs ? performanceLabels[(size_t) catalogIndex]
                                              : knobLabels[(size_t) (catalogIndex - numPerformanceKnobs)];
}

juce::Label& TarnwellAudioProcessorEditor::boxCaption (int boxIndex)
{
    // Linear search over the caption slots, returning the first slot that shows this box.
    for (int c = 0; c < numBoxCaptions; ++c)
        if (captionedBoxes[c] == boxIndex)
            return boxLabels[(size_t) c];
    jassertfalse; // this box has no caption
    // In release builds an uncaptioned box falls back to the first caption label.
    return boxLabels[0];
}
