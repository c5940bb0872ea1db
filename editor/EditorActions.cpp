// What the editor's buttons and boxes do: first the actions themselves, then
// the window's wiring of its controls to them and its file choosers.

#include "editor/EditorActions.h"

#include "editor/TarnwellAudioProcessorEditor.h"
#include "editor/WavetableSelectors.h"
#include "engine/ParameterIds.h"
#include "state/PresetManager.h"
#include "views/LfoWaveEditor.h"

namespace tarnwell::actions
{
namespace
{
    // Builds the failed outcome whose title and message showFailure() puts in a warning box.
    Outcome failure (const char* title, const juce::String& message)
    {
        Outcome outcome;
        outcome.kind = Outcome::Kind::failed;
        outcome.failureTitle = title;
        outcome.failureMessage = message;
        return outcome;
    }

    // The box text is empty unless given. Only a preset load or factory choice puts text into the
    // preset box.
    Outcome done (const juce::String& presetBoxText = {})
    {
        Outcome outcome;
        outcome.kind = Outcome::Kind::done;
        outcome.presetBoxText = presetBoxText;
        return outcome;
    }

    // A chooser that is dismissed yields a default File, so comparing against one detects the
    // cancel.
    bool isCancelled (const juce::File& file) { return file == juce::File(); }
} // namespace

void tellHostStateChanged (TarnwellAudioProcessor& processor)
{
    // Presets, samples, curves and steps live outside the parameters: without this
    // the host would not know that the project changed.
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails{}.withNonParameterStateChanged (true));
}

// Returns at once unless the outcome failed, so callers can pass every outcome through it. The
// async box does not block the caller.
void showFailure (const Outcome& outcome)
{
    if (outcome.kind != Outcome::Kind::failed)
        return;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, outcome.failureTitle,
                                            outcome.failureMessage, "OK", nullptr, nullptr);
}

//==============================================================================
juce::String factoryPresetBoxText (int itemIndex)
{
    const auto names = PresetManager::getFactoryPresetNames();
    // Clamping keeps an out-of-range index on the first or last name.
    const auto name = names[juce::jlimit (0, names.size() - 1, itemIndex)];
    // Items read "NNN  NAME": the number and its two spaces are dropped.
    return name.fromFirstOccurrenceOf ("  ", false, false).trim();
}

Outcome factoryPresetChosen (TarnwellAudioProcessor& processor, juce::ComboBox& presetBox)
{
    // The index is -1 while the box shows plain text with no item selected, as it does after the
    // setText below, and then nothing is applied.
    const auto index = presetBox.getSelectedItemIndex();
    if (index < 0)
        return {};

    // The preset is applied before the host is told, so the host sees the new state.
    processor.presetManager.applyFactoryPreset (index);
    tellHostStateChanged (processor);

    // A box sends no change for the item it already has selected, so the preset is
    // shown as text with no item selected: the same item can then be picked again.
    const auto text = factoryPresetBoxText (index);
    presetBox.setText (text, juce::dontSendNotification);
    return done (text);
}

//==============================================================================
Outcome presetLoadChosen (TarnwellAudioProcessor& processor, const juce::File& file)
{
    if (isCancelled (file))
        return {};

    juce::String error;
    if (! processor.presetManager.loadPresetFile (file, error))
        return failure (presetLoadFailedTitle, error);

    tellHostStateChanged (processor);
    // For example, "bass.tarnwell" shows as "USER: bass".
    return done ("USER: " + file.getFileNameWithoutExtension());
}

juce::File presetSaveTarget (const juce::File& chosen)
{
    // The extension check ignores case, so "Lead.TARNWELL" is kept as typed. "Lead" gains the
    // extension, and "lead.txt" has its extension replaced.
    if (chosen.getFileExtension().equalsIgnoreCase (PresetManager::fileExtension))
        return chosen;
    return chosen.withFileExtension (PresetManager::fileExtension);
}

Outcome presetSaveChosen (TarnwellAudioProcessor& processor, const juce::File& chosen)
{
    if (isCancelled (chosen))
        return {};

    // The dialog asked about the file the user typed; a different final name was
    // never shown to them, so replacing it needs its own answer.
    const auto target = presetSaveTarget (chosen);
    // A file picked with the right extension was already checked by the dialog's own overwrite
    // warning. Only a renamed target that exists needs the extra question.
    if (target != chosen && target.exists())
    {
        Outcome ask;
        ask.kind = Outcome::Kind::confirmOverwrite;
        ask.target = target;
        return ask;
    }
    return savePresetTo (processor, target);
}

// Also called from the editor's Replace answer, once the user has confirmed.
Outcome savePresetTo (TarnwellAudioProcessor& processor, const juce::File& target)
{
    juce::String error;
    if (! processor.presetManager.savePresetFile (target, error))
        return failure (presetSaveFailedTitle, error);
    return done();
}

juce::String replacePresetQuestion (const juce::File& target)
{
    return "\"" + target.getFileName() + "\" already exists in " + target.getParentDirectory().getFullPathName()
           + ". Replace it with the current state?";
}

//==============================================================================
Outcome dadorarFileChosen (TarnwellAudioProcessor& processor, int layer, const juce::File& file)
{
    if (isCancelled (file))
        return {};

    juce::String error;
    // The layer is clamped to 0..1, and true selects the second sampler.
    auto& sampler = processor.engine.getDadorarSampler (juce::jlimit (0, 1, layer) == 1);
    if (! sampler.loadSample (file.getFullPathName(), error))
        return failure (dadorarLoadFailedTitle, error);

    tellHostStateChanged (processor);
    return done();
}

//==============================================================================
void editEnvelopeCurve (TarnwellAudioProcessor& processor, int envelope, EnvelopeCurveEdit edit)
{
    auto& matrix = processor.engine.getModulationMatrix();
    // Out-of-range envelope numbers are clamped to the first or last envelope.
    const auto e = juce::jlimit (0, ModulationMatrix::numEnvelopes - 1, envelope);
    if (edit == EnvelopeCurveEdit::clear)
        matrix.clearEnvelopeCurve (e);
    else
        matrix.setDefaultEnvelopeCurve (e);
    tellHostStateChanged (processor);
}

void editLfoCurve (TarnwellAudioProcessor& processor, int lfo, LfoCurveEdit edit, juce::ComboBox& shapeBox)
{
    auto& matrix = processor.engine.getModulationMatrix();
    const auto l = juce::jlimit (0, ModulationMatrix::numLfos - 1, lfo);
    switch (edit)
    {
        case LfoCurveEdit::clear:
            matrix.clearLfoCurve (l);
            break;
        case LfoCurveEdit::sine:
            matrix.setDefaultLfoCurve (l);
            break;
        // Each point is read and written at the same index, so the order of the loop does not
        // matter.
        case LfoCurveEdit::invert:
            // The matrix clamps every written point to -1..1.
            for (int p = 0; p < ModulationMatrix::numCurvePoints; ++p)
                matrix.setLfoCurvePoint (l, p, -matrix.getLfoCurvePoint (l, p));
            break;
    }

    // The edited curve is only heard when the LFO plays it.
    shapeBox.setSelectedItemIndex (lfoDrawShapeIndex, juce::sendNotificationSync);
    // The host is told after the shape change, so the saved state includes both the curve and the
    // shape.
    tellHostStateChanged (processor);
}

//==============================================================================
juce::File documentsFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // Falls back to the home folder when no documents folder exists.
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

ChooserSpec presetLoadChooser (const juce::File& documents)
{
    return { "Load complete KELSTRON preset", documents, "*.tarnwell",
             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
}

ChooserSpec presetSaveChooser (const juce::File& documents)
{
    // The save dialog starts on the default file name inside the start folder. It warns about
    // overwriting only the name the user typed; presetSaveChosen() covers the renamed case.
    return { "Save complete KELSTRON preset", documents.getChildFile (defaultPresetFileName), "*.tarnwell",
             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                 | juce::FileBrowserComponent::warnAboutOverwriting };
}

ChooserSpec dadorarLoadChooser (int layer, const juce::File& documents)
{
    // The title counts from 1, so layer 0 reads "DADORAR 1". The layer is clamped just as it is
    // when loading.
    return { "Load audio into DADORAR " + juce::String (juce::jlimit (0, 1, layer) + 1), documents,
             "*.wav;*.aif;*.aiff", juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
}

//==============================================================================
ChooserSlot::ChooserSlot() :
    ChooserSlot (
        [] (juce::FileChooser& fileChooser, int flags, ResultCallback onResult)
        { fileChooser.launchAsync (flags, [onResult] (const juce::FileChooser& fc) { onResult (fc.getResult()); }); })
{
}

// The launcher decides how a chooser is shown and how its result comes back. The default one
// launches the chooser asynchronously and passes on getResult().
ChooserSlot::ChooserSlot (Launcher customLauncher) : launcher (std::move (customLauncher)) {}

// Returns false without opening anything while this slot's dialog is still open, so each slot
// shows one dialog at a time. The chooser is kept as a member so it outlives the async call.
bool ChooserSlot::launch (const ChooserSpec& spec, ResultCallback onResult)
{
    if (open)
        return false;

    // Native dialog, packages not browsed as folders, no parent component.
    chooser = std::make_unique<juce::FileChooser> (spec.title, spec.start, spec.pattern, true, false, nullptr);
    // The flag is set before launching because a launcher may call back at once, and that callback
    // clears it.
    open = true;
    launcher (*chooser, spec.flags,
              [this, weakAlive = std::weak_ptr<bool> (alive), onResult = std::move (onResult)] (const juce::File& file)
              {
                  // Once the slot is gone, its alive pointer has expired and the result is dropped
                  // without touching this.
                  if (weakAlive.expired())
                      return;
                  // The flag is cleared before onResult runs, so onResult may open another dialog
                  // from the same slot.
                  open = false;
                  onResult (file);
              });
    return true;
}

} // namespace tarnwell::actions

//==============================================================================
// The window

using namespace tarnwell::catalog;
namespace actions = tarnwell::actions;
namespace wavetables = tarnwell::wavetables;

void TarnwellAudioProcessorEditor::connectActions()
{
    // The outcome is not used here because factoryPresetChosen() already sets the box text itself.
    presetBox.onChange = [this] { actions::factoryPresetChosen (processorRef, presetBox); };
    saveButton.onClick = [this] { launchPresetSave(); };
    loadButton.onClick = [this] { launchPresetLoad(); };
    for (int layer = 0; layer < 2; ++layer)
        dadorar[(size_t) layer].loadButton.onClick = [this, layer] { launchDadorarLoad (layer); };

    for (int osc = 0; osc < 4; ++osc)
    {
        // These references point into the editor's own box array. The lambdas below capture them,
        // so they stay valid as long as the editor does.
        auto& bankBox = comboBoxes[(size_t) (bankBoxA + osc)];
        auto& tableBox = comboBoxes[(size_t) (tableBoxA + osc)];
        const auto* id = tarnwell::ids::oscWavetable[osc];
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
    // Envelope k and LFO k are wired in the same pass, one index for each pair.
    for (int k = 0; k < 5; ++k)
    {
        auto& env = envelopes[(size_t) k];
        const auto editEnvelope = [this, k] (EnvelopeEdit edit)
        {
            actions::editEnvelopeCurve (processorRef, k, edit);
            // Redrawing is needed because the curve changed in the matrix, not in the editor.
            envelopeCurveEditor.repaint();
        };
        env.clearButton.onClick = [editEnvelope] { editEnvelope (EnvelopeEdit::clear); };
        env.templateButton.onClick = [editEnvelope] { editEnvelope (EnvelopeEdit::defaultShape); };

        auto& lfo = lfos[(size_t) k];
        // The LFO's shape box is captured by reference so the edit can switch it to the drawn
        // shape.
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
    // Load and save share one slot, so while either dialog is open a click on the other button
    // does nothing.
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
    // DADORAR loads use their own slot, so they can be open alongside a preset dialog.
    dadorarChooser.launch (actions::dadorarLoadChooser (layer, actions::documentsFolder()),
                           [this, layer] (const juce::File& file) { dadorarFileChosen (layer, file); });
}

void TarnwellAudioProcessorEditor::presetLoadChosen (const juce::File& file)
{
    const auto outcome = actions::presetLoadChosen (processorRef, file);
    // Only a finished load touches the box. The sequencer is redrawn because a preset carries its
    // steps.
    if (outcome.kind == actions::Outcome::Kind::done)
    {
        presetBox.setText (outcome.presetBoxText, juce::dontSendNotification);
        sequencerPanel.repaint();
    }
    actions::showFailure (outcome);
}

void TarnwellAudioProcessorEditor::presetSaveChosen (const juce::File& file)
{
    const auto outcome = actions::presetSaveChosen (processorRef, file);
    // Every other outcome goes through showFailure(), which ignores anything that did not fail.
    if (outcome.kind != actions::Outcome::Kind::confirmOverwrite)
    {
        actions::showFailure (outcome);
        return;
    }

    const auto target = outcome.target;
    // A non-zero result is Replace. The SafePointer drops the answer if the editor closed while
    // the box was open, and the target is copied into the callback.
    juce::AlertWindow::showOkCancelBox (
        juce::MessageBoxIconType::QuestionIcon, actions::replacePresetTitle, actions::replacePresetQuestion (target),
        "Replace", "Cancel", nullptr,
        juce::ModalCallbackFunction::create (
            [safeThis = juce::Component::SafePointer<TarnwellAudioProcessorEditor> (this), target] (int result)
            {
                if (result != 0 && safeThis != nullptr)
                    actions::showFailure (actions::savePresetTo (safeThis->processorRef, target));
            }));
}

void TarnwellAudioProcessorEditor::dadorarFileChosen (int layer, const juce::File& file)
{
    // A cancelled or successful load shows nothing here.
    actions::showFailure (actions::dadorarFileChosen (processorRef, layer, file));
}
