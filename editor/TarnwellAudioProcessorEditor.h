#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

#include "editor/EditorActions.h"
#include "editor/EditorControlCatalog.h"
#include "editor/EditorLookAndFeel.h"
#include "editor/KelstronSplashOverlay.h"
#include "engine/ParameterIds.h"
#include "processor/TarnwellAudioProcessor.h"
#include "views/DadorarDisplay.h"
#include "views/EnvelopeCurveEditor.h"
#include "views/LfoWaveEditor.h"
#include "views/SequencerPanel.h"
#include "views/WavetableDisplay.h"

namespace tarnwell
{
/** One entry of the editor's modulation display registry: a knob (not owned)
    and the parameter ID whose modulation it shows. The ID always points into
    the modulation destination table, so it lives as long as the process. */
struct ModulationDisplayTarget
{
    juce::Component* control = nullptr;
    const char* parameterId = nullptr;
};
} // namespace tarnwell

/** The plug-in's window: a top bar, twelve page buttons and the controls of
    twelve pages, every control bound to its parameter by string ID through the
    framework's parameter attachments. The pages are laid out on a 1180 x 820
    design canvas that one uniform transform scales to the window (0.75x to 1.5x).
    Message thread only; the host destroys the window before the processor.

    The member functions live with the idea they serve: construction and binding
    in TarnwellAudioProcessorEditor.cpp, pages and selections in EditorPages.cpp,
    scale, paint and layout in EditorLayout.cpp, the refresh tick in
    EditorRefresh.cpp, tooltips in HelpTexts.cpp, the controls' actions and file
    choosers in EditorActions.cpp. */
class TarnwellAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit TarnwellAudioProcessorEditor (TarnwellAudioProcessor& processor);
    ~TarnwellAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** The 30 Hz refresh tick. */
    void timerCallback() override;

    //==============================================================================
    /** Shows page (clamped to 0..11): visibility, layout and a repaint. */
    void setPage (int page);
    /** Shows the current page's controls, hides every other page's, colours the selector buttons. */
    void updatePageVisibility();
    /** Selects envelope index (clamped to 0..4) for the ENVELOPES page and its curve editor. */
    void selectEnvelope (int index);
    /** Selects LFO index (clamped to 0..4) for the LFOs page and its wave editor. */
    void selectLfo (int index);
    /** Selects sequencer lane (clamped to 0..3): rebinds the lane controls and the step editor. */
    void selectSequencerLane (int lane);
    /** Re-binds the eleven lane controls to the parameters of selectedLane. */
    void attachSequencerLaneControls();
    /** Replace-or-append: a control already in the registry gets the new ID; otherwise
        it is appended when id names a modulation destination. */
    void registerModulationTarget (juce::Component* control, const char* id);
    /** Sets the captions of one MULTI FX slot's knobs from its type box's effect category. */
    void updateFxSlotCaptions (int slot);

    int getCurrentPage() const noexcept { return currentPage; }
    int getSelectedEnvelope() const noexcept { return selectedEnvelope; }
    int getSelectedLfo() const noexcept { return selectedLfo; }
    int getSelectedLane() const noexcept { return selectedLane; }

private:
    friend struct TarnwellEditorTestAccess;

    //==============================================================================
    // Control families built per instance.
    struct DadorarControls
    {
        juce::TextButton loadButton;
        std::array<juce::ToggleButton, tarnwell::catalog::numDadorarToggles> toggles;
        std::array<juce::Slider, tarnwell::catalog::numDadorarKnobs> knobs;
        std::array<juce::Label, tarnwell::catalog::numDadorarKnobs> captions;
    };

    struct EnvelopeControls
    {
        juce::TextButton selectButton;
        juce::Slider attack, decay, sustain, release, curve;
        juce::ToggleButton retrigger, drawMode, drawLoop;
        juce::TextButton clearButton, templateButton;
        juce::Slider drawTime;
        std::array<juce::ComboBox, 4> routeBoxes;
        std::array<juce::Slider, 4> routeAmounts;
    };

    struct LfoControls
    {
        juce::TextButton selectButton;
        juce::Slider rate, phase, fade;
        juce::ToggleButton hostSync, retrigger;
        juce::ComboBox divisionBox, shapeBox;
        juce::TextButton clearButton, sineTemplateButton, invertButton;
        std::array<juce::ComboBox, 4> routeBoxes;
        std::array<juce::Slider, 4> routeAmounts;
    };

    struct FxSlotControls
    {
        juce::Label title;
        juce::ToggleButton onToggle;
        juce::ComboBox typeBox, routeBox;
        std::array<juce::Slider, 5> knobs;
        std::array<juce::Label, 5> captions;
    };

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    /** The selected lane's eleven bindings; members go in reverse order (PATTERN LENGTH first). */
    struct LaneAttachments
    {
        std::unique_ptr<SliderAttachment> tempo, swing, transpose, slideTime;
        std::unique_ptr<ButtonAttachment> seqOn, hostSync;
        std::unique_ptr<ComboBoxAttachment> division, pattern, variation, playMode, patternLength;

        /** Destroys the bindings in slot order, TEMPO first. */
        void clear();
    };

    /** A page control and where it is shown: its page, and for the envelope and
        LFO groups the instance that must be selected (-1: any). */
    struct PageMember
    {
        juce::Component* control;
        int page;
        int envelope;
        int lfo;
    };

    //==============================================================================
    // Construction steps, in the order the constructor runs them.
    void setupWindow();
    void buildTopBar();
    void buildFixedBoxesAndToggles();
    void buildSequencerLaneButtons();
    void buildFixedKnobs (int firstIndex, int endIndex);
    void buildBoxCaptions();
    void buildEnvelopes();
    void buildLfos();
    void attachFixedKnobs();
    void installValueTexts();
    void attachEnvelopesAndLfos();
    void attachFixedBoxesAndToggles();
    void buildDadorarLayers();
    void buildFxSlots();
    void buildPageButtons();
    void pointCurveEditorsAtFirstInstances();
    void connectEnvelopeEditor();
    void connectLfoEditor();
    void showSplash();
    /** Fills the visibility table: every page control with its page (and instance). */
    void registerPageMembers();
    void registerFixedPageMembers();
    void registerDadorarMembers();
    void registerEnvelopeMembers();
    void registerLfoMembers();
    void registerFxSlotMembers();
    void addPageMember (juce::Component& control, int page, int envelope = -1, int lfo = -1);
    void followSelectedLaneInSequencerPanel();

    //==============================================================================
    // The editor at work: the refresh tick's wavetable boxes (EditorRefresh.cpp),
    // tooltips (HelpTexts.cpp), the controls' actions and the file choosers
    // (EditorActions.cpp).
    void syncAllWavetableSelectors();
    void registerHelpTexts();
    void registerFamilyHelpTexts();
    void connectActions();
    void connectCurveButtons();
    void launchPresetLoad();
    void launchPresetSave();
    void launchDadorarLoad (int layer);
    void presetLoadChosen (const juce::File& file);
    void presetSaveChosen (const juce::File& file);
    void dadorarFileChosen (int layer, const juce::File& file);

    // Knob set-up and parameter binding.
    void setupKnob (juce::Slider& knob, juce::Label& caption, const juce::String& text);
    void setupModulationKnob (juce::Slider& knob);
    void setupRouteAmountSlider (juce::Slider& slider);
    void setupCaptionLabel (juce::Label& label, const juce::String& text);
    void attachSlider (juce::Slider& slider, const char* parameterId);
    void attachButton (juce::Button& button, const char* parameterId);
    void attachComboBox (juce::ComboBox& box, const char* parameterId);

    //==============================================================================
    // Layout of each page's controls in design pixels (EditorLayout.cpp).
    void layoutTopBar();
    void layoutPerformancePage();
    void layoutOscillatorPage (int firstOscillator);
    void layoutDadorarPage (int layer);
    void layoutFiltersPage();
    void layoutFilterModPage();
    void layoutEnvelopesPage();
    void layoutLfosPage();
    void layoutRoutes (std::array<juce::ComboBox, 4>& boxes, std::array<juce::Slider, 4>& amounts,
                       std::array<juce::Label, 4>& captions);
    void layoutSequencerPage();
    void layoutMultiFxPage();
    void layoutDistMasterPage();
    void applyScale();

    juce::Slider& fixedKnob (int catalogIndex);
    juce::Label& fixedKnobCaption (int catalogIndex);
    /** The caption label of a captioned box (a BoxIndex). */
    juce::Label& boxCaption (int boxIndex);

    //==============================================================================
    TarnwellAudioProcessor& processorRef;
    tarnwell::EditorLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow{ this, 1000 };
    tarnwell::SequencerPanel sequencerPanel{ processorRef.engine.getPatternStore (0) };
    tarnwell::WavetableDisplay wavetableDisplayA{ processorRef.parameters,
                                                  processorRef.engine.getOscillatorDisplayFifo (0),
                                                  processorRef.engine.getModulationMatrix(),
                                                  tarnwell::ids::oscSource[0],
                                                  tarnwell::ids::oscWavetable[0],
                                                  tarnwell::ids::oscMorph[0],
                                                  juce::Colour (0xffff983d) };
    tarnwell::WavetableDisplay wavetableDisplayB{ processorRef.parameters,
                                                  processorRef.engine.getOscillatorDisplayFifo (1),
                                                  processorRef.engine.getModulationMatrix(),
                                                  tarnwell::ids::oscSource[1],
                                                  tarnwell::ids::oscWavetable[1],
                                                  tarnwell::ids::oscMorph[1],
                                                  juce::Colour (0xff55c8ff) };
    tarnwell::WavetableDisplay wavetableDisplayC{ processorRef.parameters,
                                                  processorRef.engine.getOscillatorDisplayFifo (2),
                                                  processorRef.engine.getModulationMatrix(),
                                                  tarnwell::ids::oscSource[2],
                                                  tarnwell::ids::oscWavetable[2],
                                                  tarnwell::ids::oscMorph[2],
                                                  juce::Colour (0xff9b7cff) };
    tarnwell::WavetableDisplay wavetableDisplayD{ processorRef.parameters,
                                                  processorRef.engine.getOscillatorDisplayFifo (3),
                                                  processorRef.engine.getModulationMatrix(),
                                                  tarnwell::ids::oscSource[3],
                                                  tarnwell::ids::oscWavetable[3],
                                                  tarnwell::ids::oscMorph[3],
                                                  juce::Colour (0xff5be0a8) };
    tarnwell::DadorarDisplay dadorarDisplay1{ processorRef.engine.getDadorarSampler (false),
                                              juce::Colour (0xffbb7cff) };
    tarnwell::DadorarDisplay dadorarDisplay2{ processorRef.engine.getDadorarSampler (true), juce::Colour (0xff6ee7d8) };
    std::unique_ptr<KelstronSplashOverlay> splash;

    juce::Label titleLabel, subtitleLabel, versionLabel, clockLabel;
    juce::ComboBox presetBox;
    juce::TextButton saveButton, loadButton;
    std::array<juce::TextButton, tarnwell::catalog::numPages> pageButtons;

    std::array<juce::Slider, tarnwell::catalog::numPerformanceKnobs> performanceKnobs;
    std::array<juce::Label, tarnwell::catalog::numPerformanceKnobs> performanceLabels;
    std::array<juce::ComboBox, tarnwell::catalog::numFixedBoxes> comboBoxes;
    std::array<juce::ToggleButton, tarnwell::catalog::numFixedToggles> toggles;
    std::array<juce::TextButton, 4> seqOscButtons;
    static constexpr int numGroupKnobs = tarnwell::catalog::numFixedKnobs - tarnwell::catalog::numPerformanceKnobs;
    std::array<juce::Slider, numGroupKnobs> knobs;
    std::array<juce::Label, numGroupKnobs> knobLabels;
    std::array<juce::Label, tarnwell::catalog::numBoxCaptions> boxLabels;

    std::array<DadorarControls, 2> dadorar;
    std::array<EnvelopeControls, 5> envelopes;
    std::array<juce::Label, 6> envelopeCaptions;
    std::array<juce::Label, 4> envelopeRouteCaptions;
    tarnwell::EnvelopeCurveEditor envelopeCurveEditor;
    std::array<LfoControls, 5> lfos;
    std::array<juce::Label, 5> lfoCaptions;
    std::array<juce::Label, 4> lfoRouteCaptions;
    tarnwell::LfoWaveEditor lfoWaveEditor;
    std::array<FxSlotControls, 4> fxSlots;

    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<ComboBoxAttachment>> comboBoxAttachments;
    LaneAttachments laneAttachments;
    std::vector<tarnwell::ModulationDisplayTarget> modulationTargets;
    std::vector<PageMember> pageMembers;
    /** One open dialog each: a click while one is open is ignored. */
    tarnwell::actions::ChooserSlot presetChooser, dadorarChooser;

    bool updatingWavetableSelectors = false;
    int currentPage = 0, selectedEnvelope = 0, selectedLfo = 0, selectedLane = 0;
    float lfoPreviewPhase = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnwellAudioProcessorEditor)
};
