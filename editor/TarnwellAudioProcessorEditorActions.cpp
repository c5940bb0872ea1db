// The editor at work: the refresh tick, the button and box actions, the help
// texts and the splash. The logic lives in EditorRefresh, WavetableSelectors,
// EditorActions and HelpTexts; this file connects it to the window's controls.

#include "editor/TarnwellAudioProcessorEditor.h"

#include "editor/EditorRefresh.h"
#include "editor/HelpTexts.h"
#include "editor/KelstronSplashOverlay.h"
#include "editor/WavetableSelectors.h"
#include "engine/ParameterIds.h"

using namespace tarnwell::catalog;
namespace actions = tarnwell::actions;
namespace help = tarnwell::help;
namespace refresh = tarnwell::refresh;
namespace wavetables = tarnwell::wavetables;

//==============================================================================
void TarnwellAudioProcessorEditor::timerCallback()
{
    // The tempo is read once per tick with a relaxed atomic load, so the clock label and the LFO
    // preview below both use the same value.
    auto& parameters = processorRef.parameters;
    const auto hostBpm = processorRef.hostBpm.load (std::memory_order_relaxed);

    // The clock shown belongs to the selected lane, and dontSendNotification keeps this text
    // change from reaching any label listeners.
    clockLabel.setText (refresh::clockText (refresh::readLaneClock (parameters, selectedLane, hostBpm)),
                        juce::dontSendNotification);

    // All four: automation, a preset or INIT may change any oscillator's table.
    syncAllWavetableSelectors();
    refresh::followLaneInPanel (sequencerPanel, parameters, selectedLane);

    // Only the page on screen gets its curve editor refreshed, so hidden editors cost no drawing
    // work on each tick.
    if (currentPage == envelopesPage)
        envelopeCurveEditor.repaintIfChanged();

    // lfoPreviewPhase is kept between ticks and advances only inside this branch, so the preview
    // playhead stands still while another page is shown and resumes from there.
    if (currentPage == lfosPage)
    {
        // The LFOs run on the host tempo, never on the selected lane's clock.
        lfoPreviewPhase = refresh::advanceLfoPreviewPhase (
            lfoPreviewPhase, refresh::lfoPreviewRateHz (parameters, selectedLfo, hostBpm));
        // The tempo is handed over before the phase, and the repaint check comes last so it sees
        // both new values.
        lfoWaveEditor.setHostBpm (hostBpm);
        lfoWaveEditor.setPlayheadPhase (lfoPreviewPhase);
        lfoWaveEditor.repaintIfChanged();
    }

    // The matrix reference is taken once, and each modulation target's ring is refreshed against
    // it with that target's own parameter ID.
    const auto& matrix = processorRef.engine.getModulationMatrix();
    for (const auto& target : modulationTargets)
        refresh::refreshModulationRing (target.control, target.parameterId, parameters, matrix);

    // All four FX slot captions are updated on every tick, whatever page is shown.
    for (int slot = 0; slot < 4; ++slot)
        updateFxSlotCaptions (slot);
}

void TarnwellAudioProcessorEditor::syncAllWavetableSelectors()
{
    // Each oscillator pairs the bank box and the table box at the same offset from bankBoxA and
    // tableBoxA. The updatingWavetableSelectors flag passed here is the same one the bankChosen
    // and tableChosen handlers from connectActions receive.
    for (int osc = 0; osc < 4; ++osc)
        wavetables::syncWavetableSelectors (comboBoxes[(size_t) (bankBoxA + osc)],
                                            comboBoxes[(size_t) (tableBoxA + osc)], processorRef.parameters,
                                            tarnwell::ids::oscWavetable[osc], updatingWavetableSelectors);
}

//==============================================================================
void TarnwellAudioProcessorEditor::connectActions()
{
    presetBox.onChange = [this] { actions::factoryPresetChosen (processorRef, presetBox); };
    saveButton.onClick = [this] { launchPresetSave(); };
    loadButton.onClick = [this] { launchPresetLoad(); };
    // layer is captured by value, so each layer's button opens the chooser for its own layer and
    // not for the loop's last value.
    for (int layer = 0; layer < 2; ++layer)
        dadorar[(size_t) layer].loadButton.onClick = [this, layer] { launchDadorarLoad (layer); };

    for (int osc = 0; osc < 4; ++osc)
    {
        auto& bankBox = comboBoxes[(size_t) (bankBoxA + osc)];
        auto& tableBox = comboBoxes[(size_t) (tableBoxA + osc)];
        const auto* id = tarnwell::ids::oscWavetable[osc];
        // The boxes are captured by reference because they are elements of the editor's comboBoxes
        // array and live as long as the editor that owns these handlers. The bank handler also
        // gets the table box, while the table handler gets only its own box.
        bankBox.onChange = [this, &bankBox, &tableBox, id]
        { wavetables::bankChosen (bankBox, tableBox, processorRef.parameters, id, updatingWavetableSelectors); };
        tableBox.onChange = [this, &tableBox, id]
        { wavetables::tableChosen (tableBox, processorRef.parameters, id, updatingWavetableSelectors); };
    }

    connectCurveButtons();

    // Steps and curves are saved state outside the parameters.
    const auto stateEdited = [this] { actions::tellHostStateChanged (processorRef); };
    sequencerPanel.onPatternEdited = stateEdited;
    envelopeCurveEditor.onCurveEdited = stateEdited;
    lfoWaveEditor.onCurveEdited = stateEdited;
}

void TarnwellAudioProcessorEditor::connectCurveButtons()
{
    using EnvelopeEdit = actions::EnvelopeCurveEdit;
    using LfoEdit = actions::LfoCurveEdit;
    for (int k = 0; k < 5; ++k)
    {
        auto& env = envelopes[(size_t) k];
        // k is captured by value. The explicit repaint shows the edit at once instead of leaving
        // it to the timer's check.
        const auto editEnvelope = [this, k] (EnvelopeEdit edit)
        {
            actions::editEnvelopeCurve (processorRef, k, edit);
            envelopeCurveEditor.repaint();
        };
        // Each button lambda holds its own copy of editEnvelope.
        env.clearButton.onClick = [editEnvelope] { editEnvelope (EnvelopeEdit::clear); };
        env.templateButton.onClick = [editEnvelope] { editEnvelope (EnvelopeEdit::defaultShape); };

        auto& lfo = lfos[(size_t) k];
        // lfo is a reference into the lfos array, and its shape box goes along with every kind of
        // edit.
        const auto editLfo = [this, k, &lfo] (LfoEdit edit)
        {
            actions::editLfoCurve (processorRef, k, edit, lfo.shapeBox);
            lfoWaveEditor.repaint();
        };
        lfo.clearButton.onClick = [editLfo] { editLfo (LfoEdit::clear); };
        lfo.sineTemplateButton.onClick = [editLfo] { editLfo (LfoEdit::sine); };
        lfo.invertButton.onClick = [editLfo] { editLfo (LfoEdit::invert); };
    }
}

//==============================================================================
void TarnwellAudioProcessorEditor::launchPresetLoad()
{
    // Load and save share presetChooser, and the chosen file is forwarded to presetLoadChosen.
    presetChooser.launch (actions::presetLoadChooser (actions::documentsFolder()),
                          [this] (const juce::File& file) { presetLoadChosen (file); });
}

void TarnwellAudioProcessorEditor::launchPresetSave()
{
    presetChooser.launch (actions::presetSaveChooser (actions::documentsFolder()),
                          [this] (const juce::File& file) { presetSaveChosen (file); });
}

void TarnwellAudioProcessorEditor::launchDadorarLoad (int layer)
{
    // The layer is captured by value, so the callback loads into the layer whose button was
    // pressed.
    dadorarChooser.launch (actions::dadorarLoadChooser (layer, actions::documentsFolder()),
                           [this, layer] (const juce::File& file) { dadorarFileChosen (layer, file); });
}

void TarnwellAudioProcessorEditor::presetLoadChosen (const juce::File& file)
{
    const auto outcome = actions::presetLoadChosen (processorRef, file);
    // Only a done outcome updates the preset box and the sequencer panel. Setting the text without
    // notification keeps presetBox.onChange, and so factoryPresetChosen, from firing.
    if (outcome.kind == actions::Outcome::Kind::done)
    {
        presetBox.setText (outcome.presetBoxText, juce::dontSendNotification);
        sequencerPanel.repaint();
    }
    // showFailure is handed every outcome, done ones included.
    actions::showFailure (outcome);
}

void TarnwellAudioProcessorEditor::presetSaveChosen (const juce::File& file)
{
    const auto outcome = actions::presetSaveChosen (processorRef, file);
    // Every outcome other than confirmOverwrite ends here, so only confirmOverwrite leads on to
    // the question box below.
    if (outcome.kind != actions::Outcome::Kind::confirmOverwrite)
    {
        actions::showFailure (outcome);
        return;
    }

    // The target is copied so that the callback keeps it by value after this method returns.
    const auto target = outcome.target;
    juce::AlertWindow::showOkCancelBox (
        juce::MessageBoxIconType::QuestionIcon, actions::replacePresetTitle, actions::replacePresetQuestion (target),
        "Replace", "Cancel", nullptr,
        juce::ModalCallbackFunction::create (
            [safeThis = juce::Component::SafePointer<TarnwellAudioProcessorEditor> (this), target] (int result)
            {
                // The box is asynchronous, so the editor may already be deleted when the answer
                // comes; the SafePointer is null in that case. A result of 0 is Cancel, so only
                // Replace saves.
                if (result != 0 && safeThis != nullptr)
                    actions::showFailure (actions::savePresetTo (safeThis->processorRef, target));
            }));
}

void TarnwellAudioProcessorEditor::dadorarFileChosen (int layer, const juce::File& file)
{
    actions::showFailure (actions::dadorarFileChosen (processorRef, layer, file));
}

//==============================================================================
void TarnwellAudioProcessorEditor::showSplash()
{
    // The overlay covers the whole window and is raised above every child without taking keyboard
    // focus. applyScale keeps it unscaled on later resizes.
    splash = std::make_unique<KelstronSplashOverlay> (KelstronSplashOverlay::loadEmbeddedImage());
    addAndMakeVisible (*splash);
    splash->setBounds (getLocalBounds());
    splash->toFront (false);
}
